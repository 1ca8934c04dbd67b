#pragma once

// The small pop-up menu of the chat screens (the document and project
// pickers, the thread menu): rows 36 high of an icon, a label cut with an
// ellipsis and, on the current choice, a check mark; dividers between groups.
// It paints itself from the theme tokens. Choosing a row closes the menu,
// then runs the row; closing it otherwise runs nothing.
//
//   auto* menu = new ChoiceMenu({{.icon = icons::folder, .label = name, .checked = true, .onChoose = pick}}, 14, this);
//   menu->popupBelow(button);

#include "ui/common/color_role.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillory {

struct ChoiceRow {
    char32_t icon = 0;
    Tint iconTint = ColorRole::muted;
    QString label;
    bool checked = false;
    bool divider = false;
    std::function<void()> onChoose;
    // What tests and outside checks know the row by ("rename", a document id…).
    QString value;

    static ChoiceRow separator() { return ChoiceRow{.divider = true}; }
};

class ChoiceMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    static constexpr int dividerHeight = 9;
    static constexpr int padding = 4;
    static constexpr int minWidth = 200;
    static constexpr int maxWidth = 340;

    ChoiceMenu(QList<ChoiceRow> rows, int iconSize, QWidget* parent = nullptr);

    const QList<ChoiceRow>& rows() const { return rows_; }
    // The row's area in the menu.
    QRect rowRect(int index) const;
    // The index of the row with this value, or -1.
    int indexOf(const QString& value) const;
    std::optional<int> current() const { return current_; }

    // Opens under the anchor, its left edges aligned (moved inside the screen).
    void popupBelow(QWidget* anchor);
    // Opens over the anchor, growing upwards from its top when there is no room below.
    void popupOver(QWidget* anchor);
    // Closes the menu and runs the row (nothing for a divider).
    void choose(int index);

    QSize sizeHint() const override;

    // The menu open now, if any (tests).
    static ChoiceMenu* open();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<int> rowAt(QPoint point) const;
    void step(int direction);
    void placeAt(QPoint topLeft);

    QList<ChoiceRow> rows_;
    int iconSize_;
    std::optional<int> current_;
};

} // namespace quillory
