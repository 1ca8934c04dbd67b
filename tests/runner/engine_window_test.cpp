#include "engine/method_channel.h"
#include "engine/window_channel.h"
#include "engine_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillory::engine;
using quillory::runner::EngineWindow;

namespace {

// An in-process application: a label as root view; it keeps the window open
// while `keepOpen` is set.
bool keepOpen = false;
int exitQuestions = 0;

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

int failingEntry(AppHost*, int, const char* const*) { return 1; }

EngineProject project(AppEntry entry)
{
    EngineProject p = EngineProject::fromDataFolder(QStringLiteral("/nonexistent/data"));
    p.entry = entry;
    return p;
}

} // namespace

TEST(EngineWindow, StaysHiddenUntilTheFirstFrameThenShowsTheApplicationAsItsOnlyChild)
{
    QElapsedTimer clock;
    clock.start();
    EngineWindow window(project(testEntry), clock);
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
    QTest::qWait(0);
    EXPECT_EQ(children.front()->size(), QSize(900, 700)) << "the view follows the window";
}

TEST(EngineWindow, ClosingAsksTheApplicationFirst)
{
    QElapsedTimer clock;
    clock.start();
    EngineWindow window(project(testEntry), clock);
    QString error;
    ASSERT_TRUE(window.start(&error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));

    exitQuestions = 0;
    keepOpen = true;
    window.close();
    QTest::qWait(20);
    EXPECT_EQ(exitQuestions, 1);
    EXPECT_TRUE(window.isVisible()) << "the application said stay";

    keepOpen = false;
    window.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_EQ(exitQuestions, 2);
}

TEST(EngineWindow, FailedEntryFailsTheStart)
{
    QElapsedTimer clock;
    clock.start();
    EngineWindow window(project(failingEntry), clock);
    QString error;
    EXPECT_FALSE(window.start(&error));
    EXPECT_TRUE(error.contains("code 1")) << error.toStdString();
    EXPECT_FALSE(window.isVisible());
}

TEST(EngineWindow, ClosedBeforeItsFirstFrameItNeverShowsAndEndsTheEventLoop)
{
    QElapsedTimer clock;
    clock.start();
    EngineWindow window(project(testEntry), clock);
    QString error;
    ASSERT_TRUE(window.start(&error)) << error.toStdString();
    ASSERT_FALSE(window.isVisible());

    keepOpen = false;
    window.close(); // as a stop signal does before anything was drawn
    bool fellBack = false;
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&fellBack] {
        fellBack = true;
        QCoreApplication::quit();
    });
    fallback.start(5000);
    QCoreApplication::exec();
    EXPECT_FALSE(fellBack) << "the event loop went on after the window closed";
    QTest::qWait(50);
    EXPECT_FALSE(window.isVisible()) << "the first frame must not bring a closed window back";
}
