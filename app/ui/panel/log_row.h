#pragma once

// One row of the log tab: the time, the kind's label in its colour, the
// message wrapping in the rest of the width, and for an entry with data a
// chevron and, while open, the button that copies the data. Its height
// comes from `heightFor`, so the list knows every row's height without
// building it.

#include "core/state/provider_container.h"
#include "features/agent/session/session_state.h"
#include "ui/common/tappable.h"

#include <QFont>
#include <QSize>

#include <functional>
#include <memory>

class QPushButton;

namespace quillory {

class AppLocalizations;
class IconGlyph;
class LogText;
class LogTextLayout;

class LogRow : public Tappable {
    Q_OBJECT
public:
    static constexpr int kindColumn = 78;
    static constexpr int sideMargin = 12;
    static constexpr int verticalMargin = 3;
    static constexpr int timeGap = 10;
    static constexpr int chevronGap = 6;
    static constexpr int chevronSize = 13;
    static constexpr int copyGap = 2;

    // What every row measures with: the face, the width of a time, the
    // height of one line and the size of the copy button.
    struct Metrics {
        QFont font;
        int timeWidth = 0;
        int lineHeight = 0;
        QSize copyButton;
        static Metrics of(const AppLocalizations& l10n);
    };

    LogRow(Ptr<AppLocalizations> l10n, QWidget* parent = nullptr);

    // `message` is the entry's message laid out (shared with the list that
    // measured it).
    void setEntry(const AgentLogEntry& entry, std::shared_ptr<LogTextLayout> message, bool expanded,
                  std::function<void()> onToggle, std::function<void()> onCopy);
    void setMetrics(const Metrics& metrics);

    static int messageWidth(const Metrics& metrics, bool hasData, int width);
    // The row's height at `width`; breaks the message for its width.
    static int heightFor(const Metrics& metrics, LogTextLayout& message, bool hasData, bool expanded, int width);

    bool hasData() const { return hasData_; }
    bool isExpanded() const { return expanded_; }
    QPushButton* copyDetails() const { return copy_; }
    LogText* messageText() const { return message_; }
    QString message() const;
    QString kindLabel() const;
    QString timeText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    Ptr<AppLocalizations> l10n_;
    Metrics metrics_;
    LogText* time_;
    LogText* kind_;
    LogText* message_;
    IconGlyph* chevron_;
    QPushButton* copy_;
    std::shared_ptr<LogTextLayout> messageLayout_;
    std::function<void()> onCopy_;
    bool hasData_ = false;
    bool expanded_ = false;
};

} // namespace quillory
