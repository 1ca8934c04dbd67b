// The application's entry, called once by the engine (engine/app_host.h):
// the single-instance lock, the credentials, the state container and the
// root view, in that order.

#include "app.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/platform/file_system_exception.h"
#include "core/platform/frame_recovery.h"
#include "core/platform/instance_lock.h"
#include "core/platform/user_folders.h"
#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "core/theme/font_probe_filter.h"
#include "engine/app_host.h"
#include "engine/method_channel.h"
#include "engine/window_channel.h"
#include "features/access/desktop_credentials.h"
#include "features/access/engine_credential_channel.h"
#include "features/access/service_status_provider.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/storage/local_store_provider.h"
#include "features/update/app_exit.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/app_messenger.h"
#include "ui/common/global_key.h"
#include "ui/shell/access_gate.h"
#include "ui/shell/shell_preload.h"

#include "../tivex/src/tivex.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <utility>

namespace quillory {
namespace {

// The application's one container; it lives until the engine ends.
ProviderContainer* appContainer = nullptr;
// The engine has ended: the host is gone and nothing may start any more.
bool applicationEnded = false;

// How long the end of the program waits at most for its work to end.
constexpr std::int64_t kEndBoundMs = 1500;

// The engine ends (the window closed, the loop over, the widgets gone): the
// container ends every provider, which stops what they have under way
// (turns, requests, what their builds await on their tokens); then that, and
// what was still to come (a render's result), runs to its end, so that no
// frame is left suspended with what it holds, and no late resume finds the
// application object or the container gone.
void endApplication()
{
    applicationEnded = true;
    delete std::exchange(appContainer, nullptr);
    if (!settleRemainingWork(kEndBoundMs))
        debugLine(QStringLiteral("the end of the program left %1 awaits suspended").arg(suspendedAwaits()));
}

FrameActions frameActions(ProviderContainer& container)
{
    ProviderContainer* c = &container;
    FrameActions actions;
    actions.saveNow = [c] {
        // Before the shell has read the workspace nothing of it can be
        // unsaved; reading it only to flush it would load it all.
        if (!c->exists(workspaceProvider)) {
            const std::shared_ptr<LocalStore> store = c->read(localStoreProvider);
            return !store || !store->hasUnsavedWrites();
        }
        return AppActions(*c).saveNow();
    };
    actions.undo = [c] { AppActions(*c).undo(); };
    actions.redo = [c] { AppActions(*c).redo(); };
    actions.desktopShell = [c](QWidget* content) -> QWidget* {
        return new tivex::Tivex(content, AppActions(*c).shortcutMap(), AppActions(*c).contextMenuItems());
    };
    return actions;
}

Task<> startApplication(engine::AppHost* host)
{
    // The first screen's reads run beside the wait for the vault; the shell
    // takes them once access is granted. The folders are the defaults of the
    // store and asset root providers.
    const QString dataRoot = dataDir();
    const QString assetRoot = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    Task<ShellPreload> early = preloadShell(dataRoot, assetRoot);
    // The access gate always starts with the vault already read; this never fails.
    co_await DesktopCredentials::instance().initialize();
    if (applicationEnded)
        co_return; // the program ended meanwhile: its host is gone

    std::vector<Override> overrides = agentServiceOverrides();
    overrides.push_back(desktopAccessEnabledProvider.overrideWithValue(true));
    appContainer = new ProviderContainer({.overrides = std::move(overrides)});
    ProviderContainer& container = *appContainer;
    const std::shared_ptr<ShellPreloadSlot> preload = container.read(shellPreloadProvider);
    preload->hold(dataRoot, assetRoot, std::move(early));
    // The host outlives the container and every view that holds a frame.
    preload->setFirstFrameHold([host] {
        host->deferFirstFrame();
        return std::function<void()>([host] { host->allowFirstFrame(); });
    });

    static const FontProbeFilter fontProbeFilter;
    loadInterFonts(host->assetsPath());
    loadIconFont(host->assetsPath());
    // The access gate is the home: the sign-in form, or the shell once a key is accepted.
    QWidget* home = new AccessGate(container);
    auto* app = new QuilloryApp(container, home, frameActions(container));
    // Dialogs open over the application; short notices lie over it.
    navigatorKey().attach(app);
    messengerKey().attach(new AppMessenger(app));

    // The runner's window events go to frame recovery; every call is answered at once.
    auto channel = std::make_shared<engine::MethodChannel>(host->messenger(),
                                                           QString::fromLatin1(engine::window_channel::name));
    QPointer<FrameRecovery> recovery(app->frameRecovery());
    channel->setMethodCallHandler([recovery, channel](const engine::MethodCall& call, const engine::MethodResult& result) {
        std::optional<QString> argument;
        if (call.arguments.isString())
            argument = call.arguments.toQString();
        if (recovery)
            recovery->onRunnerCall(QString::fromStdString(call.method), argument);
        result.success();
    });
    QObject::connect(app, &QObject::destroyed, [channel] { channel->setMethodCallHandler({}); });

    QPointer<SaveOnExit> saveOnExit(app->saveOnExit());
    host->setExitRequestHandler([saveOnExit](engine::AppHost::ExitAnswer answer) {
        if (!saveOnExit) {
            answer(true);
            return;
        }
        saveOnExit->onExitRequest(std::move(answer));
    });
    // The updater asks the same question once its installer runs, then ends the program with code 0.
    AppExit::setCurrent(AppExit::make(
        [saveOnExit](AppExit::Answer answer) {
            if (saveOnExit)
                saveOnExit->onExitRequest(std::move(answer));
            else
                answer(true);
        },
        [host](int) { host->exitApplication(false); }));
    host->setRootView(app);
}

} // namespace
} // namespace quillory

QUILLORY_APP_ENTRY int quillory_app_main(quillory::engine::AppHost* host, int /*argc*/, const char* const* /*argv*/)
{
    using namespace quillory;
    // The command-line arguments are not used.
    if (!InstanceLock::heldForProcess()) {
        try {
            InstanceLock::holdForProcess(InstanceLock::foldersToLock());
        } catch (const FileSystemException&) {
            // Another copy runs, or the data folder is out of reach: only this view, nothing else starts.
            host->setRootView(makeLockFailureView(*lookupAppLocalizations(QStringLiteral("it"))));
            return 0;
        }
    }
    // The background work (renders, decoding, reads) ends with the event
    // loop, while the application and its windows are still whole.
    settleBackgroundWorkAtQuit();
    host->onShutdown(endApplication);
    setCredentialChannel(std::make_shared<EngineCredentialChannel>(host->messenger()));
    spawn(startApplication(host), [](std::exception_ptr error) {
        debugLine(QStringLiteral("start-up failed: ") + errorText(error));
    });
    return 0;
}
