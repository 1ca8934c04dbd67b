/*
 * Ties a widget tree to a FrameRecoveryState, which receives this widget as its FrameHost. An
 * event filter on the application reports frames and input to it, a connection reports lifecycle
 * changes, and onRunnerCall passes calls on unchanged. In the other direction, the methods at the
 * end read or announce the lifecycle and request repaints of the top-level window. The application
 * object must exist when this widget is made and when it is destroyed.
 */
#include "core/platform/frame_recovery.h"

#include "core/platform/diagnostic_log.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace quillory {

FrameRecovery::FrameRecovery(QWidget* child, QWidget* parent) : FrameRecovery(child, Options{}, parent) {}

FrameRecovery::FrameRecovery(QWidget* child, Options options, QWidget* parent) : QWidget(parent), child_(child)
{
    setObjectName(QStringLiteral("FrameRecovery"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes this widget the parent of the child, which is then deleted with it; without
    // a child the frame stays empty.
    if (child)
        layout->addWidget(child);

    // Options left empty fall back to the shared lifecycle, the window log, the steady clock and a
    // Qt timer.
    lifecycle_ = options.lifecycle ? options.lifecycle : &AppLifecycle::instance();
    auto log = options.log ? std::move(options.log) : FrameRecoveryState::Log([](const QString& line) {
        DiagnosticLog::window().add(line);
    });
    state_ = std::make_unique<FrameRecoveryState>(static_cast<FrameHost&>(*this), std::move(log),
                                                  options.clock ? std::move(options.clock) : steadyClock(),
                                                  options.timer ? std::move(options.timer) : makeQtOneShotTimer());

    // Started before the connection and the filter are in place, so no event reaches a state
    // object that has not started.
    state_->start();
    connect(lifecycle_, &AppLifecycle::changed, this, [this](LifecycleState next) { state_->lifecycleChanged(next); });
    qApp->installEventFilter(this);
}

FrameRecovery::~FrameRecovery()
{
    // The filter goes first, so that no event is reported after stop.
    qApp->removeEventFilter(this);
    state_->stop();
}

void FrameRecovery::onRunnerCall(const QString& method, const std::optional<QString>& argument)
{
    state_->runnerCall(method, argument);
}

bool FrameRecovery::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest) {
        // Widgets repaint when their top-level widget handles this request
        // (some platforms send it to the window instead); the backing store
        // is flushed while it is handled, so a frame reached the screen when
        // the window is still exposed after it.
        QWidget* top = window();
        // A hidden top-level widget paints nothing when it handles one.
        if (top && top->isVisible() && (watched == top || watched == top->windowHandle())) {
            // A filter sees the request before the window handles it, so the frame is only being
            // built here. The zero timer runs once control is back in the event loop, after the
            // handling, and framesEnabled is asked again because the window may have been hidden
            // meanwhile. With this widget as its context, the timer does nothing once the widget
            // is gone.
            state_->frameBuilt();
            QTimer::singleShot(0, this, [this] {
                if (framesEnabled())
                    state_->frameShown();
            });
        }
        return false;
    }
    // Input reaches the top-level window first and is then passed to widgets:
    // looking at windows only counts every event once.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        handleInput(event);
        break;
    default:
        break;
    }
    return false; // never consumed
}

void FrameRecovery::handleInput(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Repeats of a held key count as key activity but not as a new press: holding a key
        // reports true once, then false for each repeat and for the release.
        state_->keyEvent(!static_cast<QKeyEvent*>(event)->isAutoRepeat());
        break;
    case QEvent::KeyRelease:
        state_->keyEvent(false);
        break;
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double click as this type in place of a press, so it must
    // count as one.
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        state_->pointerEvent(true);
        break;
    // The filter passes on input only, so what lands here is mouse releases and moves, the wheel,
    // and touch or tablet updates and ends.
    default:
        state_->pointerEvent(false);
        break;
    }
}

std::optional<LifecycleState> FrameRecovery::lifecycleState() const
{
    return lifecycle_ ? lifecycle_->state() : std::nullopt;
}

void FrameRecovery::announceResumed()
{
    if (lifecycle_)
        lifecycle_->announceResumed();
}

void FrameRecovery::scheduleFrame(bool forced)
{
    QWidget* top = window();
    if (!top)
        return;
    // Asks the native window for an update request even when no widget needs painting; the update
    // below then marks the top-level widget, so that the request has something to paint.
    if (forced && top->windowHandle())
        top->windowHandle()->requestUpdate();
    top->update();
}

bool FrameRecovery::framesEnabled() const
{
    const QWidget* top = window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    // The native window handle is null until the window has been created, so no frames are
    // expected before that. Being exposed is asked as well, since a widget can count as visible
    // while its window is not on the screen.
    return handle && top->isVisible() && !top->isMinimized() && handle->isExposed();
}

} // namespace quillory
