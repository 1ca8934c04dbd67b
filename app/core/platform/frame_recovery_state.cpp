#include "core/platform/frame_recovery_state.h"

#include <QElapsedTimer>
#include <QSysInfo>
#include <QTimer>

namespace quillory {

namespace {

class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer() { timer_.setSingleShot(true); }

    void start(int milliseconds, std::function<void()> fire) override
    {
        QObject::disconnect(connection_);
        connection_ = QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fire));
        timer_.start(milliseconds);
    }

    void cancel() override
    {
        timer_.stop();
        QObject::disconnect(connection_);
    }

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
};

} // namespace

std::unique_ptr<OneShotTimer> makeQtOneShotTimer()
{
    return std::make_unique<QtOneShotTimer>();
}

MonotonicClock steadyClock()
{
    return [] {
        static const QElapsedTimer started = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return static_cast<std::int64_t>(started.elapsed());
    };
}

QString operatingSystemName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QSysInfo::kernelType();
#endif
}

QString operatingSystemVersion()
{
    return QSysInfo::kernelVersion();
}

FrameRecoveryState::FrameRecoveryState(FrameHost& host, Log log, MonotonicClock clock,
                                       std::unique_ptr<OneShotTimer> timer)
    : host_(host), log_(std::move(log)), clock_(std::move(clock)), timer_(std::move(timer))
{
}

FrameRecoveryState::~FrameRecoveryState()
{
    stop();
}

void FrameRecoveryState::start()
{
    log_(QStringLiteral("start: ") + operatingSystemName() + QLatin1Char(' ') + operatingSystemVersion());
}

void FrameRecoveryState::lifecycleChanged(LifecycleState state)
{
    log_(QStringLiteral("lifecycle: ") + lifecycleName(state));
}

void FrameRecoveryState::runnerCall(const QString& method, const std::optional<QString>& argument)
{
    if (method != QStringLiteral("visible"))
        return;
    const QString reason = argument.value_or(QStringLiteral("runner"));
    log_(QStringLiteral("window: ") + reason);
    recover(reason);
    watchFrames(reason, true);
}

void FrameRecoveryState::keyEvent(bool press)
{
    recover(QStringLiteral("keyboard"));
    if (press)
        watchFrames(QStringLiteral("key"), false);
}

void FrameRecoveryState::pointerEvent(bool press)
{
    recover(QStringLiteral("mouse"));
    if (press)
        watchFrames(QStringLiteral("click"), false);
}

void FrameRecoveryState::recover(const QString& reason)
{
    const auto state = host_.lifecycleState();
    if (state != LifecycleState::hidden && state != LifecycleState::paused)
        return;
    log_(QStringLiteral("recovered from ") + lifecycleName(*state) + QStringLiteral(": ") + reason);
    host_.announceResumed();
    host_.scheduleFrame(true);
}

void FrameRecoveryState::watchFrames(const QString& reason, bool forced)
{
    const std::int64_t now = clock_();
    if (watch_)
        return;
    if (!forced && lastWatchStart_ && now - *lastWatchStart_ < inputWatchSpacingMilliseconds)
        return;
    lastWatchStart_ = now;
    watch_ = Watch{reason};
    timer_->start(watchMilliseconds, [this] { watchEnded(); });
    host_.scheduleFrame(false);
}

void FrameRecoveryState::frameBuilt()
{
    if (watch_)
        watch_->built = true;
}

void FrameRecoveryState::frameShown()
{
    if (watch_)
        watch_->shown = true;
}

void FrameRecoveryState::watchEnded()
{
    if (!watch_)
        return;
    const Watch ended = *watch_;
    watch_.reset();
    if (ended.built && ended.shown)
        return;
    const auto state = host_.lifecycleState();
    log_(QStringLiteral("no frame ") + (ended.built ? QStringLiteral("shown") : QStringLiteral("built")) +
         QLatin1Char(' ') + QString::number(watchMilliseconds / 1000) + QStringLiteral(" s after ") + ended.reason + QStringLiteral(" (lifecycle ") +
         (state ? lifecycleName(*state) : QStringLiteral("null")) + QStringLiteral(", frames ") +
         (host_.framesEnabled() ? QStringLiteral("on") : QStringLiteral("off")) + QLatin1Char(')'));
}

void FrameRecoveryState::stop()
{
    if (timer_)
        timer_->cancel();
    watch_.reset();
}

} // namespace quillory
