/*
 * Runs EngineWindow inside the test process with small entry functions in place of the
 * application, and checks when the window shows, how a close or stop is decided and when the event
 * loop ends. An entry gets the AppHost and may set a root view and an exit handler, whose answer
 * decides the close. Entries and tests share the variables at the top of the namespace, so a test
 * sets those it relies on before it closes its window.
 */
#include "engine/method_channel.h"
#include "engine/window_channel.h"
#include "engine_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace quillory::engine;
using quillory::runner::EngineWindow;

namespace {

// An in-process application: a label as root view; it keeps the window open
// while `keepOpen` is set.
bool keepOpen = false;
// Counts over all windows of the process, so a test that checks it sets it to 0 first.
int exitQuestions = 0;

// The handler reads keepOpen when it is asked, not when it is set, so a test can change the answer
// between two closes of the same window.
int testEntry(AppHost* host, int, const char* const*)
{
    auto* root = new QLabel(QStringLiteral("in-process application"));
    root->setObjectName(QStringLiteral("InProcessRoot"));
    host->setRootView(root);
    host->setExitRequestHandler([](AppHost::ExitAnswer answer) {
        ++exitQuestions;
        answer(!keepOpen);
    });
    return 0;
}

// Sets no view; its code must come back in the error text of the failed start.
int failingEntry(AppHost*, int, const char* const*) { return 1; }

// As the lock failure view: a root view and no exit handler at all.
int viewOnlyEntry(AppHost* host, int, const char* const*)
{
    host->setRootView(new QLabel(QStringLiteral("already open")));
    return 0;
}

// Agrees to close while a top-level window of its own is still shown.
QPointer<QWidget> strayWindow;
// A second visible top-level window keeps Qt from quitting on the last window closed, so the loop
// ends only if the engine window ends it itself.
int strayWindowEntry(AppHost* host, int, const char* const*)
{
    host->setRootView(new QLabel(QStringLiteral("with a stray window")));
    strayWindow = new QWidget;
    strayWindow->setAttribute(Qt::WA_DeleteOnClose);
    strayWindow->show();
    host->setExitRequestHandler([](AppHost::ExitAnswer answer) { answer(true); });
    return 0;
}

// Asks the user and never hears back, as an open question of unsaved work.
std::vector<AppHost::ExitAnswer> unanswered;
int askingEntry(AppHost* host, int, const char* const*)
{
    host->setRootView(new QLabel(QStringLiteral("asking")));
    // The answer callback is kept, not called, so the question stays open for as long as the test
    // wants.
    host->setExitRequestHandler([](AppHost::ExitAnswer answer) { unanswered.push_back(std::move(answer)); });
    return 0;
}

// Runs the event loop until it ends by itself, or fails after `ms`.
bool loopEndsWithin(int ms)
{
    // Tells the two ways out of exec() apart: only the timer sets it, just before it quits the
    // loop itself.
    bool fellBack = false;
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&fellBack] {
        fellBack = true;
        QCoreApplication::quit();
    });
    fallback.start(ms);
    QCoreApplication::exec();
    return !fellBack;
}

EngineProject project(AppEntry entry)
{
    // The folder does not exist; with an entry set in the project, the starts here succeed without
    // its files.
    EngineProject p = EngineProject::fromDataFolder(QStringLiteral("/nonexistent/data"));
    p.entry = entry;
    return p;
}

// A clock started now, as the program's since its start.
QElapsedTimer startedClock()
{
    QElapsedTimer clock;
    clock.start();
    return clock;
}

// Starts the window and waits for its first frame to show it.
::testing::AssertionResult startsAndShows(EngineWindow& window)
{
    QString error;
    if (!window.start(&error))
        return ::testing::AssertionFailure() << "the start failed: " << error.toStdString();
    if (!QTest::qWaitFor([&] { return window.isVisible(); }, 5000))
        return ::testing::AssertionFailure() << "not shown within 5 s of its start";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(EngineWindow, StaysHiddenUntilTheFirstFrameThenShowsTheApplicationAsItsOnlyChild)
{
    EngineWindow window(project(testEntry), startedClock());
    QString error;
    ASSERT_TRUE(window.start(&error)) << error.toStdString();
    EXPECT_FALSE(window.isVisible()) << "hidden until the first frame";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));

    EXPECT_EQ(window.windowTitle(), "Quillory");
    EXPECT_EQ(window.size(), QSize(1480, 900));
    EXPECT_EQ(window.pos(), QPoint(60, 40));
    EXPECT_EQ(window.minimumSize(), QSize(640, 560));
    const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.front()->geometry(), window.rect());
    auto* root = window.findChild<QWidget*>("InProcessRoot");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->size(), window.size());

    window.resize(900, 700);
    // Runs the pending events once, so that the resize has reached the view before it is measured.
    QTest::qWait(0);
    EXPECT_EQ(children.front()->size(), QSize(900, 700)) << "the view follows the window";
}

TEST(EngineWindow, ClosingAsksTheApplicationFirst)
{
    EngineWindow window(project(testEntry), startedClock());
    ASSERT_TRUE(startsAndShows(window));

    exitQuestions = 0;
    keepOpen = true;
    window.close();
    // Gives a late hide or a second question the time to happen, so the checks below would see it.
    QTest::qWait(20);
    EXPECT_EQ(exitQuestions, 1);
    EXPECT_TRUE(window.isVisible()) << "the application said stay";

    keepOpen = false;
    // The earlier refusal must not be remembered: this close asks anew, which makes the count 2.
    window.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_EQ(exitQuestions, 2);
}

TEST(EngineWindow, FailedEntryFailsTheStart)
{
    EngineWindow window(project(failingEntry), startedClock());
    QString error;
    EXPECT_FALSE(window.start(&error));
    EXPECT_TRUE(error.contains("code 1")) << error.toStdString();
    EXPECT_FALSE(window.isVisible());
}

TEST(EngineWindow, ClosedBeforeItsFirstFrameItNeverShowsAndEndsTheEventLoop)
{
    EngineWindow window(project(testEntry), startedClock());
    QString error;
    ASSERT_TRUE(window.start(&error)) << error.toStdString();
    ASSERT_FALSE(window.isVisible());

    // The variable is shared with the other tests, so it is set here and not taken as left.
    keepOpen = false;
    window.close(); // as a stop signal does before anything was drawn
    // The close came before exec(), and a quit() called while no loop runs is lost, so the window
    // must still be able to end a loop that starts later.
    EXPECT_TRUE(loopEndsWithin(5000)) << "the event loop went on after the window closed";
    // Time for a frame that was still under way when the window closed.
    QTest::qWait(50);
    EXPECT_FALSE(window.isVisible()) << "the first frame must not bring a closed window back";
}

TEST(EngineWindow, AnApplicationWithNothingToAskClosesAtTheFirstCloseAndEndsTheLoop)
{
    EngineWindow window(project(viewOnlyEntry), startedClock());
    ASSERT_TRUE(startsAndShows(window));

    window.close();
    EXPECT_TRUE(loopEndsWithin(5000)) << "one close must end it";
    EXPECT_FALSE(window.isVisible());
}

TEST(EngineWindow, OnceTheApplicationAgreesTheLoopEndsThoughAnotherWindowIsUp)
{
    EngineWindow window(project(strayWindowEntry), startedClock());
    ASSERT_TRUE(startsAndShows(window));
    ASSERT_TRUE(strayWindow && strayWindow->isVisible());

    window.stop();
    // Half the grace shows that the application's answer ended the loop: a stop that waited out
    // its grace would take the full stopGraceMs and fail here.
    EXPECT_TRUE(loopEndsWithin(EngineWindow::stopGraceMs / 2)) << "the stray window kept the program running";
    EXPECT_FALSE(window.isVisible());
    // The QPointer is null if the window has deleted itself on close, and deleting null does
    // nothing.
    delete strayWindow.data();
}

TEST(EngineWindow, AStopEndsTheProgramWithinItsGraceWhileTheApplicationStillAsks)
{
    EngineWindow window(project(askingEntry), startedClock());
    ASSERT_TRUE(startsAndShows(window));

    unanswered.clear();
    QElapsedTimer stopping;
    stopping.start();
    window.stop();
    // A wide upper bound for slow machines; with the check below, the stop must take between
    // stopGraceMs - 50 and four times stopGraceMs, the 50 ms being tolerance for the timer.
    EXPECT_TRUE(loopEndsWithin(EngineWindow::stopGraceMs * 4));
    EXPECT_GE(stopping.elapsed(), EngineWindow::stopGraceMs - 50) << "the application had its time to save";
    EXPECT_EQ(unanswered.size(), 1u) << "it was asked first";
    EXPECT_FALSE(window.isVisible());
    // The vector outlives the window, so the callback is dropped before the window is destroyed.
    unanswered.clear();
}
