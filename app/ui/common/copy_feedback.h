#pragma once

// The state behind a copy button: after a copy, `copied` is true for
// 1500 ms (a new copy restarts the full period), then false again; each
// change calls the host's rebuild. It lives as a child of its host, so the
// host's destruction ends it and its timer.
//
//   copy_ = new CopyFeedback(this, [this] { button_->setProps(propsFor(copy_->copied())); });
//   spawn(copy_->copy(text), sink);

#include "core/async/async.h"
#include "core/async/scheduler.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace quillory {

class CopyFeedback : public QObject {
    Q_OBJECT
public:
    static constexpr int resetMs = 1500;
    // Puts a text on the clipboard; completes when it is there.
    using ClipboardWriter = std::function<Task<>(QString)>;

    CopyFeedback(QWidget* host, std::function<void()> rebuild, Scheduler& scheduler = Scheduler::system());

    bool copied() const { return copied_; }
    bool resetPending() const { return timer_.isActive(); }

    // Completes once the text is on the clipboard and the feedback started.
    // A host that went away meanwhile sees nothing change and no timer start.
    Task<> copy(QString text);
    // Stops the reset timer (the host's disposal).
    void dispose();

    // How every CopyFeedback writes the clipboard; none: the system clipboard.
    static void setClipboardWriter(ClipboardWriter writer);

private:
    std::function<void()> rebuild_;
    Scheduler& scheduler_;
    TimerHandle timer_;
    bool copied_ = false;
};

} // namespace quillory
