// links: q_agent test_support
// One agent turn that streams 20,000 text deltas from the service double over
// loopback HTTP into a thread's transcript through the controller: the total
// handling time, and the longest stall of the event loop while it streams
// (the largest gap between two ticks of a 1 ms timer; beside it the most CPU
// time the interface thread spent between two ticks). The double runs on a
// thread of its own, as the real service is elsewhere: its writing must not
// count as the application's stall.
#include "support/memory_vault.h"
#include "features/access/credential_vault.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/session_workspace.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/service_double.h"
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <ctime>

using namespace quillory;
using namespace quillory::testing;

namespace {

constexpr int kDeltas = 20000;

// CPU time of the calling thread: between two ticks it is the loop's own
// work, where the wall-clock gap also holds the time a loaded machine gave
// to other processes.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

using Vault = quillory::testing::MemoryVault;

class OneThread : public SessionWorkspace {
public:
    QStringList threadIds() const override { return {"t1"}; }
    bool hasThread(const QString& id) const override { return id == "t1"; }
    DocumentPtr document(const QString&) const override { return nullptr; }
    std::optional<QString> activeThreadId() const override { return QStringLiteral("t1"); }
    DocumentPtr activeDocument() const override { return nullptr; }
    std::optional<int> viewerPage() const override { return std::nullopt; }
    void touchThread(const QString&) override {}
    QString createThread(const QString&, const std::optional<QString>&, const std::optional<QString>&) override
    {
        return QStringLiteral("t1");
    }
    void openThread(const QString&) override {}
    void deleteThread(const QString&) override {}
    void restore(const DocumentPtr&, const QString&) override {}
    void openPreviewTab(const QString&, const QString&) override {}
    void revealFor(const QString&, int) override {}
    void showPreviewPanel() override {}
};

void BM_StreamTwentyThousandDeltas(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QThread serviceThread;
    serviceThread.start();
    QObject inThread;
    inThread.moveToThread(&serviceThread);
    std::unique_ptr<ServiceDouble> service;
    Json script = Json::array();
    for (int i = 0; i < kDeltas; ++i) {
        script.push_back(Json{{"type", "text"}, {"text", "parola " + std::to_string(i) + " "}});
        if (i % 500 == 499)
            script.push_back(Json{{"pause", 1}});
    }
    script.push_back(Json{{"type", "done"}});
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            service = std::make_unique<ServiceDouble>();
            service->listen();
            installAgentRoutes(*service);
            service->reply("POST", "/v1/agent/runs", runReply(script));
        },
        Qt::BlockingQueuedConnection);
    DesktopCredentials credentials(std::make_shared<Vault>());
    awaitTask(credentials.initialize());
    awaitTask(credentials.save(QStringLiteral("key-1"), true, true));
    auto client = std::make_shared<HttpAgentClient>(AgentServerConfig(service->baseUrl(), QStringLiteral("key-1")),
        credentials, []() -> const AppLocalizations& { return currentL10n(); });

    double worstStallMs = 0;
    double worstBusyMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_shared<LocalStore>(home.filePath("data"));
        ProviderContainer container({.overrides = {
                                         localStoreProvider.overrideWithValue(store),
                                         agentClientProvider.overrideWithValue(std::shared_ptr<AgentClient>(client)),
                                         sessionWorkspaceProvider.overrideWithValue(std::make_shared<OneThread>()),
                                     }});
        auto controller = container.notifier(agentProvider);
        controller->clearConversation("t1");
        // A workspace just read saves itself a moment later; that first save
        // (a synced write) belongs to opening it, not to the turn.
        container.notifier(workspaceProvider)->flush();
        QElapsedTimer gap;
        double stall = 0;
        double busy = 0;
        qint64 cpuAtTick = threadCpuNs();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            stall = std::max(stall, gap.nsecsElapsed() / 1e6);
            gap.restart();
            const qint64 cpu = threadCpuNs();
            busy = std::max(busy, (cpu - cpuAtTick) / 1e6);
            cpuAtTick = cpu;
        });
        state.ResumeTiming();
        gap.start();
        cpuAtTick = threadCpuNs();
        tick.start();
        // The application's own loop, as in the program: exec() until the turn ends.
        QEventLoop loop;
        auto sending = [](std::shared_ptr<AgentController> c, QEventLoop* l) -> Task<> {
            Task<> turn = c->send("t1", "Scrivi");
            co_await std::move(turn);
            l->quit();
        };
        spawn(sending(controller, &loop), [&loop](std::exception_ptr) { loop.quit(); });
        loop.exec();
        tick.stop();
        state.PauseTiming();
        worstStallMs = std::max(worstStallMs, stall);
        worstBusyMs = std::max(worstBusyMs, busy);
        if (controller->chatFor("t1")->messages().size() != 3)
            state.SkipWithError("the reply did not arrive whole");
        state.ResumeTiming();
    }
    client.reset();
    QMetaObject::invokeMethod(&inThread, [&] { service.reset(); inThread.moveToThread(qApp->thread()); },
        Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    state.counters["longest_stall_ms"] = worstStallMs;
    state.counters["longest_busy_ms"] = worstBusyMs;
    state.counters["deltas"] = kDeltas;
}
BENCHMARK(BM_StreamTwentyThousandDeltas)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runAskedBenchmarks(argc, argv);
}
