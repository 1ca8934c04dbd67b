/*
 * Runs an Engine against a small application and checks its start, frames, channels, plugins,
 * closing and teardown. The application is either the shared library at testAppPath, questioned
 * over the "test/app" channel, or an entry function in this test that reports through globals.
 * Each engine is first created and then run, and its view is placed in a window where a test needs
 * a size. Replies, frames and closes arrive through the event loop, so the tests wait with
 * qWaitFor. Where nothing must happen, they check the counter at once or after a short fixed wait.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace quillory::engine;

namespace {

// The macro is joined to the path while compiling, so it has to be defined as a string literal.
const QString testAppPath = QStringLiteral(QUILLORY_BINARY_DIR "/tests/engine/libengine_test_app.so");

// The first-frame test reads the assets path back through "state", so the literal there has to
// follow a change here.
EngineProject testProject(std::vector<std::string> args = {})
{
    EngineProject p;
    p.assetsPath = QStringLiteral("/somewhere/data/assets");
    p.icuDataPath = QStringLiteral("/somewhere/data/icudtl.dat");
    p.appLibraryPath = testAppPath;
    p.entryArguments = std::move(args);
    return p;
}

// Turns an asynchronous call into a blocking one by running the event loop until the reply lands
// in the local optional. On a timeout the failure is recorded with the method's name and an error
// reply is returned, so callers never read an empty optional.
MethodReply callApp(Engine& engine, const std::string& method, const Value& args = {})
{
    MethodChannel channel(engine.messenger(), "test/app");
    std::optional<MethodReply> reply;
    channel.invokeMethod(method, args, [&](const MethodReply& r) { reply = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000)) << method;
    return reply.value_or(MethodReply::error("test", "no reply"));
}

// ASSERT macros need a function that returns void, so failures here are only recorded. The result
// is null when creation failed but not when run failed, which is why callers assert the pointer
// before using it.
std::unique_ptr<Engine> startedEngine(std::vector<std::string> args = {})
{
    QString error;
    auto engine = Engine::create(testProject(std::move(args)), &error);
    EXPECT_TRUE(engine) << error.toStdString();
    if (engine) {
        EXPECT_TRUE(engine->run(&error)) << error.toStdString();
    }
    return engine;
}

// The engine on an application in the test itself, started.
std::unique_ptr<Engine> startedEngineWith(AppEntry entry)
{
    EngineProject project = testProject();
    // The library path from testProject stays set; the tests that use this helper depend on the
    // given function being the one that runs.
    project.entry = entry;
    QString error;
    auto engine = Engine::create(project, &error);
    EXPECT_TRUE(engine) << error.toStdString();
    if (engine) {
        EXPECT_TRUE(engine->run(&error)) << error.toStdString();
    }
    return engine;
}

// An application in the test itself that notes what its shutdown callback
// finds: whether its widgets were gone, and the application object still there.
struct ShutdownNotes {
    // A QPointer turns null when its widget is deleted, so the shutdown callback can test it
    // without touching a dead object.
    QPointer<QWidget> root;
    int calls = 0;
    bool widgetsGone = false;
    bool applicationThere = false;
};
// Global because the callback writes here while the engine is being destroyed and the test reads
// it afterwards.
ShutdownNotes shutdownNotes;

int noteShutdown(AppHost* host, int, const char* const*)
{
    auto* root = new QWidget();
    shutdownNotes.root = root;
    host->setRootView(root);
    // Captures nothing and writes only to the global notes, so it depends on no local of the entry
    // function, which returned long before.
    host->onShutdown([] {
        ++shutdownNotes.calls;
        shutdownNotes.widgetsGone = shutdownNotes.root.isNull();
        shutdownNotes.applicationThere = QCoreApplication::instance() != nullptr;
    });
    return 0;
}

// An application in the test itself that holds its first frame twice.
AppHost* holdingHost = nullptr;
int holdFirstFrameTwice(AppHost* host, int, const char* const*)
{
    // Kept so that the test can release the holds after this function has returned; the test uses
    // it only while its engine is alive.
    holdingHost = host;
    host->setRootView(new QWidget());
    host->deferFirstFrame();
    host->deferFirstFrame();
    return 0;
}

} // namespace

// Checks plain path building: the folder is only a name here, and the fixed file names under it
// are what the engine is later given.
TEST(EngineProject, DataFolderLayout)
{
    EngineProject p = EngineProject::fromDataFolder("/opt/quillory/data", {"x"});
    EXPECT_EQ(p.assetsPath, "/opt/quillory/data/assets");
    EXPECT_EQ(p.icuDataPath, "/opt/quillory/data/icudtl.dat");
    EXPECT_EQ(p.appLibraryPath, "/opt/quillory/data/libapp.so");
    EXPECT_EQ(p.entryArguments, std::vector<std::string>{"x"});
}

TEST(Engine, LoadsTheLibraryAndPassesTheArgumentsInOrderAsUtf8)
{
    // The empty last argument must arrive as an entry of its own and not be dropped, and the
    // middle one covers characters of two and four UTF-8 bytes.
    auto engine = startedEngine({"first", "è ü 😀", ""});
    ASSERT_TRUE(engine);
    MethodReply reply = callApp(*engine, "arguments");
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value, Value(ValueList{"first", "è ü 😀", ""}));

    // Started while the first engine still lives, so two engines share the process. Its empty list
    // also shows that no program name is put in front.
    auto none = startedEngine();
    ASSERT_TRUE(none);
    EXPECT_EQ(callApp(*none, "arguments").value, Value(ValueList{}));
}

TEST(Engine, ReportsWhyItCannotStart)
{
    QString error;
    EngineProject missing = testProject();
    missing.appLibraryPath = QStringLiteral("/nonexistent/libapp.so");
    EXPECT_FALSE(Engine::create(missing, &error));
    EXPECT_TRUE(error.contains("/nonexistent/libapp.so")) << error.toStdString();

    EngineProject noEntry = testProject();
    // Qt's own core library is a real file that loads but lacks the entry, so this reaches a later
    // failure than the missing file above.
    noEntry.appLibraryPath = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    EXPECT_FALSE(Engine::create(noEntry, &error));
    EXPECT_TRUE(error.contains("has no entry quillory_app_main")) << error.toStdString();

    // Creation succeeds here: the "fail" argument takes effect only when the entry runs, so the
    // error with its code comes from run.
    auto failing = Engine::create(testProject({"fail"}), &error);
    ASSERT_TRUE(failing);
    EXPECT_FALSE(failing->run(&error));
    EXPECT_TRUE(error.contains("code 3")) << error.toStdString();
    // A failed run uses up the engine just as a successful one would; trying again needs a new
    // engine.
    EXPECT_FALSE(failing->run(&error)) << "the entry runs once";
}

TEST(Engine, FirstFrameIsDrawnWhileHiddenAndTheRootViewFillsTheView)
{
    auto engine = startedEngine();
    ASSERT_TRUE(engine);
    QWidget window;
    window.resize(800, 600);
    engine->view()->setParent(&window);
    engine->view()->setGeometry(window.rect());

    bool revealed = false;
    // Set before the redraw is asked for, so the frame cannot pass unnoticed.
    engine->setNextFrameCallback([&] { revealed = true; });
    engine->forceRedraw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return revealed; }, 5000));
    // The window was never shown, so the frame that has just been reported was drawn offscreen.
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(engine->firstFrameDrawn());

    auto* root = engine->view()->findChild<QWidget*>("TestRoot");
    ASSERT_TRUE(root);
    // The application handed over a root without knowing the view; the engine has to reparent it
    // and stretch it to the view's full size.
    EXPECT_EQ(root->parentWidget(), engine->view());
    EXPECT_EQ(root->geometry(), QRect(0, 0, 800, 600));

    MethodReply state = callApp(*engine, "state");
    EXPECT_EQ(*state.value.find("firstFrameDrawn"), Value(true));
    EXPECT_EQ(*state.value.find("firstFrameHeard"), Value(true));
    EXPECT_EQ(*state.value.find("assets"), Value("/somewhere/data/assets"));

    // A hidden widget takes a new size at its next frame.
    window.resize(1000, 700);
    engine->view()->setGeometry(window.rect());
    bool next = false;
    engine->setNextFrameCallback([&] { next = true; });
    engine->forceRedraw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return next; }, 5000));
    EXPECT_EQ(root->size(), QSize(1000, 700));
}

TEST(Engine, AHeldFirstFrameWaitsForEveryHoldAndLaterHoldsChangeNothing)
{
    auto engine = startedEngineWith(holdFirstFrameTwice);
    ASSERT_TRUE(engine);
    QWidget window;
    window.resize(400, 300);
    engine->view()->setParent(&window);
    engine->view()->setGeometry(window.rect());
    int frames = 0;
    engine->setNextFrameCallback([&] { ++frames; });
    engine->forceRedraw();

    // A fixed wait, because the absence of a frame has no event to wait for.
    QTest::qWait(100);
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(engine->firstFrameDrawn());
    // Holds are counted: this takes the count from two to one, so the frame requested earlier must
    // still not come, and the next release brings it.
    holdingHost->allowFirstFrame();
    QTest::qWait(100);
    EXPECT_EQ(frames, 0) << "one hold is still taken";
    holdingHost->allowFirstFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames == 1; }, 5000));
    EXPECT_TRUE(engine->firstFrameDrawn());

    // Once drawn, a hold and an extra release change nothing.
    holdingHost->allowFirstFrame();
    holdingHost->deferFirstFrame();
    engine->setNextFrameCallback([&] { ++frames; });
    engine->forceRedraw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames == 2; }, 5000));
}

TEST(Engine, FramesOnScreenReachTheApplication)
{
    auto engine = startedEngine();
    ASSERT_TRUE(engine);
    QWidget window;
    window.resize(400, 300);
    engine->view()->setParent(&window);
    engine->view()->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Each poll makes a whole call to the application, which runs the event loop itself, so frames
    // can also be drawn while the question is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return callApp(*engine, "state").value.find("frames")->toInt32() > 0; }, 5000));
    const int before = callApp(*engine, "state").value.find("frames")->toInt32();

    bool next = false;
    engine->setNextFrameCallback([&] { next = true; });
    engine->forceRedraw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return next; }, 5000));
    // Only growth is checked and not an exact step, since a visible window may paint more often
    // than the test asks.
    EXPECT_GT(callApp(*engine, "state").value.find("frames")->toInt32(), before);
}

TEST(Engine, ChannelsWorkBothWaysThroughTheLibrary)
{
    auto engine = startedEngine();
    ASSERT_TRUE(engine);
    MethodChannel hostSide(engine->messenger(), "test/host");
    hostSide.setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
        result.success(ValueList{Value(call.method), call.arguments});
    });
    // The argument makes a full circle: the application calls "ping" with 42 on "test/host", the
    // handler above returns ["ping", 42], and the application wraps that behind "host said".
    MethodReply reply = callApp(*engine, "askHost", 42);
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value, Value(ValueList{"host said", ValueList{"ping", 42}}));
    EXPECT_TRUE(callApp(*engine, "unknown").isNotImplemented());
}

TEST(Engine, PluginsAreRegisteredOnceByName)
{
    auto engine = startedEngine();
    ASSERT_TRUE(engine);
    int setUps = 0;
    EXPECT_TRUE(engine->plugins().registerPlugin(plugin_names::fileDrop, [&](const PluginRegistrar& r) {
        ++setUps;
        EXPECT_EQ(r.name, "FileDropPlugin");
        EXPECT_TRUE(r.messenger);
    }));
    // The name is taken, so registration must return false and leave this set-up function
    // uncalled; setUps staying at 1 proves it.
    EXPECT_FALSE(engine->plugins().registerPlugin(plugin_names::fileDrop, [&](const PluginRegistrar&) { ++setUps; }));
    EXPECT_TRUE(engine->plugins().registerPlugin(plugin_names::pdfView));
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(engine->plugins().names(), QStringList({"FileDropPlugin", "PdfViewPlugin"}));
    // Asks from the application's side, which shows that a plugin registered after the start is
    // visible there too.
    EXPECT_EQ(*callApp(*engine, "state").value.find("hasFileDrop"), Value(true));
}

TEST(Engine, CloseRequestsAskTheApplicationWhenItHandlesThem)
{
    auto engine = startedEngine();
    ASSERT_TRUE(engine);
    int closes = 0;
    engine->setCloseHandler([&] { ++closes; });

    // Without a handler the window closes all the same, on the next turn:
    // never from inside the close event that asked.
    engine->requestClose();
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 5000));

    // From here on the application answers exit requests itself, so a close depends on its reply.
    ASSERT_TRUE(callApp(*engine, "guardExit").isSuccess());
    engine->requestClose();
    engine->requestClose(); // a second press while the question is open asks nothing more
    // Both presses came before this answer, yet the count must be 1: a request made while a
    // question is open joins it.
    Value answer = callApp(*engine, "allowExit", false).value;
    EXPECT_EQ(*answer.find("wasOpen"), Value(true));
    EXPECT_EQ(*answer.find("questions"), Value(1));
    // Gives a wrongly queued close the chance to arrive before the counter is read.
    QTest::qWait(10);
    EXPECT_EQ(closes, 1) << "the application said stay";

    // A refusal settles only its own question, so this press has to open a new one, and this time
    // the answer lets the window go.
    engine->requestClose();
    EXPECT_EQ(*callApp(*engine, "allowExit", true).value.find("wasOpen"), Value(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 2; }, 5000));
}

TEST(Engine, DroppedExitAnswerKeepsTheWindowOpenAndAllowsAskingAgain)
{
    auto engine = startedEngine();
    ASSERT_TRUE(engine);
    int closes = 0;
    engine->setCloseHandler([&] { ++closes; });
    ASSERT_TRUE(callApp(*engine, "guardExit").isSuccess());
    engine->requestClose();
    // The application lets go of the question without replying. The engine must treat it as
    // closed, or the next press would be taken for a repeat and the window could never be closed.
    ASSERT_TRUE(callApp(*engine, "dropExitAnswer").isSuccess());
    engine->requestClose();
    Value answer = callApp(*engine, "allowExit", true).value;
    EXPECT_EQ(*answer.find("questions"), Value(2)) << "the second press asked again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 5000));
}

TEST(Engine, ApplicationCanEndItselfWithOrWithoutAsking)
{
    auto engine = startedEngine();
    ASSERT_TRUE(engine);
    int closes = 0;
    engine->setCloseHandler([&] { ++closes; });
    ASSERT_TRUE(callApp(*engine, "guardExit").isSuccess());

    // With true the exit goes through the same question as a close request, so nothing closes
    // until allowExit replies.
    ASSERT_TRUE(callApp(*engine, "exit", true).isSuccess());
    Value answer = callApp(*engine, "allowExit", true).value;
    EXPECT_EQ(*answer.find("questions"), Value(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 5000));

    ASSERT_TRUE(callApp(*engine, "exit", false).isSuccess());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 2; }, 5000));
    // The count is still the 1 from the first exit, which shows that the second one bypassed the
    // question.
    EXPECT_EQ(*callApp(*engine, "allowExit", true).value.find("questions"), Value(1)) << "a required exit asks nothing";
}

TEST(Engine, DestroyingTheEngineDeletesTheApplicationsWidgets)
{
    auto engine = startedEngine();
    ASSERT_TRUE(engine);
    // Turns the event loop once so that work queued by the start is done before the widgets are
    // looked up.
    QTest::qWait(0);
    QPointer<QWidget> root = engine->view()->findChild<QWidget*>("TestRoot");
    ASSERT_TRUE(root);
    // This view was given no parent window, so nothing but the engine can be the one that deletes
    // it.
    QPointer<QWidget> view = engine->view();
    engine.reset();
    EXPECT_FALSE(root);
    EXPECT_FALSE(view);
}

TEST(Engine, TheApplicationEndsWhatItOwnsOnceItsWidgetsAreGone)
{
    auto engine = startedEngineWith(noteShutdown);
    ASSERT_TRUE(engine);
    // Shows that the entry function ran; otherwise a root that was never set would pass for one
    // already deleted.
    ASSERT_TRUE(shutdownNotes.root);
    EXPECT_EQ(shutdownNotes.calls, 0);
    engine.reset();
    // Checked straight after the reset with no event loop turn, so the callback has to run within
    // the destructor.
    EXPECT_EQ(shutdownNotes.calls, 1);
    EXPECT_TRUE(shutdownNotes.widgetsGone) << "the container must outlive the views that watch it";
    EXPECT_TRUE(shutdownNotes.applicationThere);
}
