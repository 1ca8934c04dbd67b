// A small application library for the engine's tests: it sets a root view,
// answers calls on "test/app" and calls the host back on "test/host".

#include "engine/app_host.h"
#include "engine/method_channel.h"

#include <QLabel>

#include <memory>

using namespace quillory::engine;

namespace {

// State shared by the entry function and the callbacks it registers. The one instance outlives an
// engine, so a new field also needs a reset in quillory_app_main().
struct TestApp {
    AppHost* host = nullptr;
    ValueList arguments;
    int frames = 0;
    bool firstFrameHeard = false;
    std::unique_ptr<MethodChannel> channel;
    std::unique_ptr<MethodChannel> hostChannel;
    AppHost::ExitAnswer pendingExit;
    int exitQuestions = 0;
};

TestApp& app()
{
    static TestApp instance;
    return instance;
}

} // namespace

QUILLORY_APP_ENTRY int quillory_app_main(AppHost* host, int argc, const char* const* argv)
{
    TestApp& a = app();
    // The library stays loaded between the engines of one test program.
    a.channel.reset();
    a.hostChannel.reset();
    a.arguments.clear();
    a.frames = 0;
    a.firstFrameHeard = false;
    a.pendingExit = {};
    a.exitQuestions = 0;
    a.host = host;
    for (int i = 0; i < argc; ++i)
        a.arguments.emplace_back(argv[i]);
    // Stops with code 3 before any view or channel exists, which gives the tests an application
    // that fails to start.
    if (argc > 0 && std::string(argv[0]) == "fail")
        return 3;

    auto* root = new QLabel(QStringLiteral("test application"));
    root->setObjectName(QStringLiteral("TestRoot"));
    host->setRootView(root);
    // The callbacks capture nothing and reach the state through app(), so they do not depend on
    // this function's locals.
    host->onFirstFrame([] { app().firstFrameHeard = true; });
    host->addFrameListener([] { ++app().frames; });

    a.hostChannel = std::make_unique<MethodChannel>(host->messenger(), "test/host");
    a.channel = std::make_unique<MethodChannel>(host->messenger(), "test/app");
    a.channel->setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
        TestApp& a = app();
        // Each branch must answer result once. All do so before returning except "askHost", which
        // leaves it to the reply callback.
        if (call.method == "arguments") {
            result.success(a.arguments);
        } else if (call.method == "state") {
            result.success(ValueMap{{"firstFrameDrawn", a.host->firstFrameDrawn()},
                                    {"firstFrameHeard", a.firstFrameHeard},
                                    {"frames", a.frames},
                                    {"assets", a.host->assetsPath()},
                                    {"hasFileDrop", a.host->hasPlugin("FileDropPlugin")}});
        } else if (call.method == "askHost") {
            // Calls the host, then answers with the host's reply.
            a.hostChannel->invokeMethod("ping", call.arguments, [result](const MethodReply& reply) {
                // result is captured by value because the host's reply may arrive after this
                // handler has returned.
                result.success(ValueList{"host said", reply.value});
            });
        } else if (call.method == "exit") {
            // isBool() is tested first, so a call with no argument or one of another type counts
            // as false.
            a.host->exitApplication(call.arguments.isBool() && call.arguments.toBool());
            result.success();
        } else if (call.method == "guardExit") {
            // From now on a close request waits until "allowExit" answers it.
            a.host->setExitRequestHandler([](AppHost::ExitAnswer answer) {
                ++app().exitQuestions;
                // Keeping the answer without calling it is what holds the close request open.
                app().pendingExit = std::move(answer);
            });
            result.success();
        } else if (call.method == "dropExitAnswer") {
            // Lets go of the stored answer uncalled, so the question ends without a yes or no from
            // here.
            a.pendingExit = {};
            result.success();
        } else if (call.method == "allowExit") {
            // Read before the answer is moved away, because the reply below reports it as
            // "wasOpen".
            const bool open = static_cast<bool>(a.pendingExit);
            if (open) {
                AppHost::ExitAnswer answer = std::move(a.pendingExit);
                // Emptied before the call, so a question that arrives while answer() runs can
                // store its own answer without losing it, and a second "allowExit" finds nothing
                // open.
                a.pendingExit = {};
                answer(call.arguments.toBool());
            }
            result.success(ValueMap{{"wasOpen", open}, {"questions", a.exitQuestions}});
        } else {
            result.notImplemented();
        }
    });
    return 0;
}
