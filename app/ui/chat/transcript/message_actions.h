#pragma once

// Under each message bubble of the transcript: the time stamp and a Copy
// button, shown while the pointer is over the message (or its text has just
// been copied) and only when the message is copyable. For the agent the row
// reads Copy, then the stamp, at the left; for the user the stamp, then
// Copy, at the right. The row fades in and out over 120 ms and always keeps
// its 26 px, so a hover never moves the messages below.

#include "core/async/scheduler.h"
#include "core/time/date_time.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QVariantAnimation;

namespace quillory {

class AppLocalizations;
class CopyFeedback;
class HoverBuilder;

class MessageActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 26;
    static constexpr int buttonSize = 26;
    static constexpr int iconSize = 13;
    static constexpr int gap = 4;
    static constexpr int fadeMs = 120;

    struct Props {
        QString copyText;
        DateTime createdAt;
        bool isUser = false;
        bool copyable = false;
        // Gives the text to copy when Copy is pressed, in place of copyText.
        std::function<QString()> copyTextOf;
    };

    MessageActions(QWidget* bubble, Props props, std::shared_ptr<const AppLocalizations> l10n,
                   QWidget* parent = nullptr, Scheduler& scheduler = Scheduler::system());
    ~MessageActions() override;

    void setProps(Props props);
    const Props& props() const { return props_; }
    QWidget* bubble() const { return bubble_; }

    // Whether the row is shown (or fading in): copyable and hovered or just copied.
    bool actionsShown() const { return shown_; }
    double actionsOpacity() const { return opacity_; }
    bool copied() const;
    QString stamp() const { return stamp_; }
    QString stampTooltip() const;
    QAbstractButton* copyButton() const;
    HoverBuilder* hoverRegion() const { return hover_; }
    // Copies the text, as the button does.
    void copy();

private:
    class Row;
    class CopyButton;
    class Stamp;

    void refresh();
    void fadeTo(double opacity);

    QWidget* bubble_;
    Props props_;
    std::shared_ptr<const AppLocalizations> l10n_;
    HoverBuilder* hover_;
    Row* row_;
    CopyButton* copyButton_;
    Stamp* stampLabel_;
    CopyFeedback* feedback_;
    QVariantAnimation* fade_;
    QString stamp_;
    bool hovered_ = false;
    bool shown_ = false;
    double opacity_ = 0;
};

} // namespace quillory
