#pragma once

// What an agent turn changed in the documents of a thread: the turn picker
// with the turn's word totals and "Undo turn", the list of changed pages and,
// for the selected page, the before and after pictures and the line diff.

#include "core/state/provider_container.h"
#include "features/agent/session/session_state.h"
#include "ui/common/binding.h"
#include "ui/panel/review_rows.h"

#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QStackedLayout;

namespace quillory {

class ElidedLabel;
class PanelToolbar;

class ReviewTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 620;
    static constexpr int listWidth = 220;
    static constexpr int stackedListHeight = 150;
    static constexpr int maxImagesWidth = 620;
    static constexpr int columnGap = 14;
    static constexpr int menuEntryWidth = 300;
    static constexpr int menuEntryHeight = 40;
    // Below this the prompt in the toolbar would say nothing: the prompt and
    // the undo button take a second row.
    static constexpr int leastPromptWidth = 60;

    ReviewTab(ProviderContainer& container, QString threadId, QWidget* parent = nullptr);
    ~ReviewTab() override;

    const std::vector<ReviewRow>& rows() const { return rows_; }
    std::optional<int> selectedRow() const;
    void selectRow(int index);
    // The turn menu's choice: back to the first row, and the chosen turn id.
    void pickTurn(const QString& turnId);
    void undoTurn();
    // Whether the body shows the list beside the diff.
    bool isSideBySide() const;

    QWidget* turnPicker() const;
    QString turnLabel() const;
    QWidget* changeList() const;
    QWidget* pageDiff() const;
    // The turn menu's entries, newest first (icon, text, time).
    struct MenuEntry {
        QString turnId;
        char32_t icon;
        QString text;
        QString time;
    };
    QList<MenuEntry> menuEntries() const;
    void openTurnMenu();

private:
    struct Parts;
    void buildToolbar();
    void rebuild();
    void showSelected();

    ProviderContainer& container_;
    QString threadId_;
    int selected_ = 0;
    std::vector<ReviewRow> rows_;
    QList<TurnRecord> underReview_;
    std::optional<int> chosen_;
    std::unique_ptr<Parts> d_;
    Binding<Ptr<SessionState>> session_;
    Binding<std::optional<QString>> chosenId_;
};

} // namespace quillory
