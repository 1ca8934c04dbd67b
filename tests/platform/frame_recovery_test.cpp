/*
 * Exercises the recovery logic at two levels: FrameRecoveryState with a fake host, clock and
 * timer, and the FrameRecovery widget with real Qt events. Input or a "visible" call from the
 * runner can start a 5 s watch; built and shown frames are noted while it runs, and its expiry
 * logs whichever was missing. Input while paused or hidden also announces resumed and forces a
 * frame. Tests move the clock and fire the timer separately, so no test waits 5 s. Two smaller
 * tests cover the real one-shot timer and the lifecycle object's change signal.
 */
#include "core/platform/frame_recovery.h"
#include "core/platform/frame_recovery_state.h"

#include <QLabel>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Records what the recovery logic asks for. Announcing resumed also changes the reported state, so
// later input in the same test finds the host resumed.
class FakeHost : public FrameHost {
public:
    std::optional<LifecycleState> lifecycleState() const override { return state; }
    void announceResumed() override
    {
        ++resumedAnnouncements;
        state = LifecycleState::resumed;
    }
    // The conditional picks which counter to increase, keeping forced and ordinary requests apart.
    void scheduleFrame(bool forced) override { ++(forced ? forcedFrames : frames); }
    bool framesEnabled() const override { return framesOn; }

    std::optional<LifecycleState> state = LifecycleState::resumed;
    bool framesOn = true;
    int resumedAnnouncements = 0;
    int forcedFrames = 0;
    int frames = 0;
};

// Fired by hand; remembers how often and how long it was started.
class FakeTimer : public OneShotTimer {
public:
    // The recovery object takes ownership of the timer, so the test keeps hold of this shared
    // record to inspect and fire it.
    struct Shared {
        std::function<void()> pending;
        int starts = 0;
        int lastMilliseconds = 0;
    };
    explicit FakeTimer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    // A new start replaces the pending callback, as a restart must; the count still goes up, so
    // restarts can be seen.
    void start(int milliseconds, std::function<void()> fire) override
    {
        ++shared_->starts;
        shared_->lastMilliseconds = milliseconds;
        shared_->pending = std::move(fire);
    }
    void cancel() override { shared_->pending = nullptr; }

private:
    std::shared_ptr<Shared> shared_;
};

// The recovery object is declared last because its constructor copies the timer record and takes
// the host, and members are initialised in declaration order. It is also destroyed first, while
// everything its callbacks use still exists.
class FrameRecoveryStateTest : public ::testing::Test {
protected:
    FrameRecoveryStateTest()
        : state(host, [this](const QString& line) { lines << line; }, [this] { return now; },
                std::make_unique<FakeTimer>(timer))
    {
    }

    // The 5 s of the running watch pass.
    void watchExpires()
    {
        ASSERT_TRUE(timer->pending);
        // The callback is taken out before it runs, as with a timer that fires once, so a start
        // made from within it would not be wiped.
        auto fire = std::exchange(timer->pending, nullptr);
        fire();
    }

    // Moves only the clock, which is in milliseconds. It does not fire the timer; watchExpires
    // does that.
    void seconds(int s) { now += s * 1000; }

    FakeHost host;
    std::shared_ptr<FakeTimer::Shared> timer = std::make_shared<FakeTimer::Shared>();
    std::int64_t now = 1000000;
    QStringList lines;
    FrameRecoveryState state;
};

TEST_F(FrameRecoveryStateTest, startAndLifecycleLines)
{
    state.start();
    state.lifecycleChanged(LifecycleState::paused);
    state.lifecycleChanged(LifecycleState::resumed);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("start: ") + operatingSystemName() + QLatin1Char(' ') + operatingSystemVersion());
    EXPECT_EQ(lines[1], QStringLiteral("lifecycle: paused"));
    EXPECT_EQ(lines[2], QStringLiteral("lifecycle: resumed"));
}

TEST_F(FrameRecoveryStateTest, visibleWhileResumedLogsOnlyTheWindowLineWhenFramesFollow)
{
    state.runnerCall(QStringLiteral("visible"), QStringLiteral("unlock"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("window: unlock")});
    EXPECT_TRUE(state.watchRunning());
    EXPECT_EQ(timer->lastMilliseconds, 5000);
    // The runner's call asks for one ordinary frame even though the app is already resumed, so
    // that the watch has something to observe.
    EXPECT_EQ(host.frames, 1);
    EXPECT_EQ(host.resumedAnnouncements, 0);
    // Both notices are needed for the watch to end silently; with only one, the expiry logs a
    // line.
    state.frameBuilt();
    state.frameShown();
    watchExpires();
    EXPECT_EQ(lines.size(), 1);
    EXPECT_FALSE(state.watchRunning());
}

TEST_F(FrameRecoveryStateTest, visibleWithoutArgumentIsTheRunnerReason)
{
    state.runnerCall(QStringLiteral("visible"), std::nullopt);
    EXPECT_EQ(lines, QStringList{QStringLiteral("window: runner")});
    // No frame was reported, so the expiry line shows that the substitute reason "runner" is also
    // the one remembered by the watch.
    watchExpires();
    EXPECT_EQ(lines.last(), QStringLiteral("no frame built 5 s after runner (lifecycle resumed, frames on)"));
}

TEST_F(FrameRecoveryStateTest, otherRunnerMethodsChangeNothing)
{
    state.runnerCall(QStringLiteral("readCredential"), QStringLiteral("x"));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(state.watchRunning());
}

TEST_F(FrameRecoveryStateTest, inputWhileHiddenOrPausedRecovers)
{
    // Any key or pointer event recovers, but only a press also starts a watch. Here press is false
    // for moves, releases and repeats.
    struct Case {
        LifecycleState from;
        bool key;
        bool press;
        const char* line;
        bool watches;
    };
    const Case cases[] = {
        {LifecycleState::paused, false, false, "recovered from paused: mouse", false},
        {LifecycleState::hidden, true, false, "recovered from hidden: keyboard", false},
        {LifecycleState::paused, true, true, "recovered from paused: keyboard", true},
        {LifecycleState::hidden, false, true, "recovered from hidden: mouse", true},
    };
    for (const Case& c : cases) {
        FakeHost caseHost;
        caseHost.state = c.from;
        QStringList caseLines;
        auto caseTimer = std::make_shared<FakeTimer::Shared>();
        // A new object per case keeps the 60 s spacing of one case from blocking the next. Its
        // clock stays at 0, so a first watch must be allowed even at time zero.
        FrameRecoveryState recovery(caseHost, [&](const QString& line) { caseLines << line; }, [] { return 0; },
                                    std::make_unique<FakeTimer>(caseTimer));
        c.key ? recovery.keyEvent(c.press) : recovery.pointerEvent(c.press);
        EXPECT_EQ(caseLines, QStringList{QString::fromUtf8(c.line)}) << c.line;
        EXPECT_EQ(caseHost.state, LifecycleState::resumed) << c.line;
        EXPECT_EQ(caseHost.forcedFrames, 1) << c.line;
        EXPECT_EQ(recovery.watchRunning(), c.watches) << c.line;
    }
}

TEST_F(FrameRecoveryStateTest, inputWhileResumedInactiveDetachedOrUnknownDoesNotRecover)
{
    // The loop variable hides the fixture's member of the same name, hence this->state below. The
    // empty optional stands for a lifecycle not yet known.
    for (auto state : {std::optional<LifecycleState>(LifecycleState::resumed),
                       std::optional<LifecycleState>(LifecycleState::inactive),
                       std::optional<LifecycleState>(LifecycleState::detached), std::optional<LifecycleState>()}) {
        host.state = state;
        this->state.pointerEvent(false);
        this->state.keyEvent(false);
    }
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(host.resumedAnnouncements, 0);
    EXPECT_EQ(host.forcedFrames, 0);
}

TEST_F(FrameRecoveryStateTest, inputWatchesAreAtLeastSixtySecondsApart)
{
    state.keyEvent(true);
    EXPECT_EQ(timer->starts, 1);
    // Ends the first watch, so that the refusals below come from the spacing and not from a watch
    // still running.
    watchExpires();
    seconds(30);
    state.keyEvent(true);
    state.pointerEvent(true);
    // Keys and pointer share one limit, measured from the start of the last watch: 1030000 -
    // 1000000 is 30000 ms, too soon for either.
    EXPECT_EQ(timer->starts, 1);
    seconds(31); // 61 s after the first watch's start
    state.keyEvent(true);
    EXPECT_EQ(timer->starts, 2);
}

TEST_F(FrameRecoveryStateTest, exactlySixtySecondsLaterAnotherInputWatchStarts)
{
    state.pointerEvent(true);
    watchExpires();
    seconds(60);
    state.pointerEvent(true);
    // The limit itself is enough: 1060000 - 1000000 is exactly 60000 ms, and the watch starts.
    EXPECT_EQ(timer->starts, 2);
}

TEST_F(FrameRecoveryStateTest, repeatsAndReleasesStartNoWatch)
{
    state.keyEvent(false);
    state.pointerEvent(false);
    EXPECT_FALSE(state.watchRunning());
    // Checked as well as watchRunning, because a watch that was started and cancelled would
    // otherwise go unnoticed.
    EXPECT_EQ(timer->starts, 0);
}

TEST_F(FrameRecoveryStateTest, visibleAfterAnEndedInputWatchStartsOneButNotWhileOneRuns)
{
    state.keyEvent(true);
    state.runnerCall(QStringLiteral("visible"), QStringLiteral("resume"));
    EXPECT_EQ(timer->starts, 1); // a watch is running
    // Satisfies the watch begun by the key, so its expiry adds no line and the final list holds
    // just the two window lines.
    state.frameBuilt();
    state.frameShown();
    watchExpires();
    seconds(10);
    state.runnerCall(QStringLiteral("visible"), QStringLiteral("display on"));
    EXPECT_EQ(timer->starts, 2); // forced: the 60 s rule does not apply
    EXPECT_EQ(lines, (QStringList{QStringLiteral("window: resume"), QStringLiteral("window: display on")}));
}

TEST_F(FrameRecoveryStateTest, aWatchWithoutFramesLogsWhatWasMissing)
{
    struct Case {
        bool built;
        bool shown;
        std::optional<LifecycleState> lifecycle;
        bool framesOn;
        const char* reasonKind;
        const char* line;
    };
    // A missing build is reported before a missing show, so the third case says "built" although a
    // frame was shown. With both present there is no line, whatever the lifecycle and frame flags
    // say.
    const Case cases[] = {
        {false, false, LifecycleState::resumed, true, "key", "no frame built 5 s after key (lifecycle resumed, frames on)"},
        {true, false, LifecycleState::inactive, false, "click",
         "no frame shown 5 s after click (lifecycle inactive, frames off)"},
        {false, true, std::nullopt, false, "key", "no frame built 5 s after key (lifecycle null, frames off)"},
        {true, true, LifecycleState::hidden, false, "click", nullptr},
    };
    for (const Case& c : cases) {
        lines.clear();
        // More than the 60 s spacing, so each case can start its own watch on the shared object.
        seconds(120);
        // Set before the input, because a state left hidden by an earlier case would cause a
        // recovery and an extra line.
        host.state = LifecycleState::resumed;
        QString::fromUtf8(c.reasonKind) == QStringLiteral("key") ? state.keyEvent(true) : state.pointerEvent(true);
        if (c.built)
            state.frameBuilt();
        if (c.shown)
            state.frameShown();
        // Changed only after the watch has started: the log line must show lifecycle and frame
        // flags as they are at expiry, not at the start.
        host.state = c.lifecycle;
        host.framesOn = c.framesOn;
        watchExpires();
        if (c.line)
            EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.line)});
        else
            EXPECT_TRUE(lines.isEmpty());
    }
}

TEST_F(FrameRecoveryStateTest, framesOutsideAWatchDoNotCountForTheNextOne)
{
    // These notices arrive with no watch running. If they were remembered, the expiry below would
    // stay silent instead of reporting a missing build.
    state.frameBuilt();
    state.frameShown();
    state.keyEvent(true);
    watchExpires();
    EXPECT_EQ(lines, QStringList{QStringLiteral("no frame built 5 s after key (lifecycle resumed, frames on)")});
}

TEST_F(FrameRecoveryStateTest, stopCancelsTheRunningWatch)
{
    state.keyEvent(true);
    // Stopping drops the callback without running the expiry check, so no missing frame is logged.
    state.stop();
    EXPECT_FALSE(timer->pending);
    EXPECT_FALSE(state.watchRunning());
    EXPECT_TRUE(lines.isEmpty());
}

TEST(QtOneShotTimer, aRestartReplacesTheCallbackAndCancelStopsIt)
{
    auto timer = makeQtOneShotTimer();
    QStringList fired;
    timer->start(0, [&] { fired << QStringLiteral("first"); });
    // A delay of 0 still fires from the event loop and not inside start, so the second start comes
    // in time to replace the first callback.
    timer->start(0, [&] { fired << QStringLiteral("second"); });
    // Allows up to ten rounds but stops as soon as something has fired.
    for (int i = 0; i < 10 && fired.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, QStringList{QStringLiteral("second")});

    timer->start(0, [&] { fired << QStringLiteral("cancelled"); });
    timer->cancel();
    // Runs a fixed number of rounds, because the expected result is that nothing happens and there
    // is no event to wait for.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, QStringList{QStringLiteral("second")});
}

TEST(AppLifecycle, observersHearOnlyRealChangesAndNamesAreTheLogNames)
{
    // Starts with no known state, so the first set to inactive counts as a change. The repeated
    // inactive and the second announceResumed do not, leaving five names from seven calls.
    AppLifecycle lifecycle(std::nullopt);
    QStringList heard;
    // Signal and receiver share a thread, so the lambda runs during each set and the list needs no
    // event loop.
    QObject::connect(&lifecycle, &AppLifecycle::changed, &lifecycle,
                     [&](LifecycleState state) { heard << lifecycleName(state); });
    lifecycle.set(LifecycleState::inactive);
    lifecycle.set(LifecycleState::inactive);
    lifecycle.set(LifecycleState::hidden);
    lifecycle.set(LifecycleState::paused);
    lifecycle.set(LifecycleState::detached);
    lifecycle.announceResumed();
    lifecycle.announceResumed();
    EXPECT_EQ(heard, (QStringList{"inactive", "hidden", "paused", "detached", "resumed"}));
}

// The view wired to real Qt events under the offscreen platform.
class FrameRecoveryViewTest : public ::testing::Test {
protected:
    FrameRecoveryViewTest()
    {
        FrameRecovery::Options options;
        options.log = [this](const QString& line) { lines << line; };
        options.lifecycle = &lifecycle;
        options.clock = [this] { return now; };
        options.timer = std::make_unique<FakeTimer>(timer);
        child = new QLabel(QStringLiteral("app"));
        // The frame becomes the label's parent and owns it from here on, so the raw pointer must
        // not be deleted. The options are moved because they hold the timer in a unique_ptr.
        frame = std::make_unique<FrameRecovery>(child, std::move(options));
        frame->resize(300, 200);
        frame->show();
        // Tests send input to the native window, which must exist and be exposed first. EXPECT is
        // used because a fatal assertion cannot stand in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    AppLifecycle lifecycle{LifecycleState::resumed};
    std::shared_ptr<FakeTimer::Shared> timer = std::make_shared<FakeTimer::Shared>();
    std::int64_t now = 0;
    QStringList lines;
    QLabel* child = nullptr;
    // Declared last so that it is destroyed first, while the lifecycle, timer record, clock value
    // and log list it refers to are still alive.
    std::unique_ptr<FrameRecovery> frame;
};

TEST_F(FrameRecoveryViewTest, drawsItsChildAndLogsStartAndLifecycle)
{
    EXPECT_EQ(child->parentWidget(), frame.get());
    EXPECT_TRUE(child->isVisible());
    // Guards lines[0] and lines.last(), which need a list that is not empty.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("start: ")));
    lifecycle.set(LifecycleState::inactive);
    EXPECT_EQ(lines.last(), QStringLiteral("lifecycle: inactive"));
}

TEST_F(FrameRecoveryViewTest, aKeyPressStartsAWatchThatAFrameSatisfies)
{
    // Drops the line logged at start, so that the empty list at the end speaks for the watch
    // alone.
    lines.clear();
    // Sends a press and a release to the window; the count of 1 shows that the release starts
    // nothing.
    QTest::keyClick(frame->windowHandle(), Qt::Key_A);
    EXPECT_EQ(timer->starts, 1);
    // Let the requested frame be painted and flushed.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto fire = std::exchange(timer->pending, nullptr);
    ASSERT_TRUE(fire);
    // Expires the watch by hand. Silence means that the real paint and flush were noticed as a
    // built and a shown frame.
    fire();
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('|')).toStdString();
}

TEST_F(FrameRecoveryViewTest, aHiddenWindowBuildsNoFrameAndSaysFramesAreOff)
{
    // Handles paint events left from showing the window before it is hidden, so they cannot count
    // for the watch started below.
    QCoreApplication::processEvents();
    frame->hide();
    lines.clear();
    frame->onRunnerCall(QStringLiteral("visible"), QStringLiteral("unlock"));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto fire = std::exchange(timer->pending, nullptr);
    ASSERT_TRUE(fire);
    fire();
    // Hiding the widget turns frames off but leaves the lifecycle object at resumed; the line
    // reports the two independently.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("window: unlock"),
                                  QStringLiteral("no frame built 5 s after unlock (lifecycle resumed, frames off)")}));
}

TEST_F(FrameRecoveryViewTest, aMouseMoveWhilePausedRecoversWithoutAWatch)
{
    lifecycle.set(LifecycleState::paused);
    // Removes the start line and the line for pausing, leaving only what the mouse causes.
    lines.clear();
    QTest::mouseMove(frame->windowHandle(), QPoint(10, 10));
    QTest::mouseMove(frame->windowHandle(), QPoint(20, 20));
    // The recovery is logged before resumed is announced, and that announcement brings the
    // lifecycle line. The second move finds the app resumed and adds nothing.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("recovered from paused: mouse"), QStringLiteral("lifecycle: resumed")}));
    EXPECT_EQ(lifecycle.state(), LifecycleState::resumed);
    EXPECT_EQ(timer->starts, 0);
}

TEST_F(FrameRecoveryViewTest, aClickStartsAWatchAndEveryEventPassesOn)
{
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    // A click is a press and a release, and only the press counts.
    EXPECT_EQ(timer->starts, 1);
}

TEST_F(FrameRecoveryViewTest, runnerCallsReachTheState)
{
    lines.clear();
    frame->onRunnerCall(QStringLiteral("visible"), QStringLiteral("display changed"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("window: display changed")});
    // Checks the inner state too, so the call is shown to start a watch and not just to log.
    EXPECT_TRUE(frame->state().watchRunning());
}

TEST_F(FrameRecoveryViewTest, disposingTheFrameStopsListening)
{
    // Destroys the label along with the frame, so child must not be used after this. The lifecycle
    // object and timer record belong to the fixture and outlive it.
    frame.reset();
    lines.clear();
    lifecycle.set(LifecycleState::hidden);
    // The lifecycle still changes and signals, but the destroyed frame no longer receives it, so
    // nothing is logged.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(timer->pending);
}

} // namespace
} // namespace quillory
