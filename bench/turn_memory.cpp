// links: q_frame test_support runner_core
// A long day of turns on one document: the real shell (chat transcript,
// side panel with the preview) over a data folder holding one thread bound
// to a document of 300 pages (and of 30), against the service double on
// 127.0.0.1 on a thread of its own. Every turn streams a reply of 120 deltas,
// makes one update_block edit through the tool runner and ends with its
// change summary; the program renders, reviews and saves as it does for the
// user. Reported: the resident memory once the work of the turn has ended
// (renders, reviews, page images, saves), at turns 0 (the shell shown, no
// turn yet), 1, 10 and 100, and beside it the bytes the allocator holds in
// use at the same moments; turn 100 against turn 10 is the figure to watch.
#include "core/async/async.h"
#include "core/theme/app_theme.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/agent_controller.h"
#include "features/storage/local_store.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/workspace_notifier.h"
#include "features/workspace/workspace_repository.h"
#include "storage/workspace_builders.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/memory_vault.h"
#include "support/service_double.h"
#include "ui/pdf/pdf_preview.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/shell/app_shell.h"
#include "linux/heap_tuning.h"
#include "offscreen_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <map>
#include <memory>

using namespace quillory;
using namespace quillory::testing;

namespace {

constexpr int kTurns = 100;
constexpr int kDeltas = 120;
const QString accessKey = QStringLiteral("jlv_") + QString(43, QLatin1Char('A'));
const QString threadId = QStringLiteral("t1");

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// What the program's objects hold: the allocator's bytes in use, small
// blocks and large ones alike (the resident set also keeps freed pages the
// allocator has not given back).
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

// The run of one turn: a status, the reply's first half, one update_block
// on a page of its own (the pages taken in turn), the rest once the tool
// result is in, done.
Json turnScript(int turn, int pages, const QString& callId)
{
    Json script = Json::array();
    script.push_back(Json{{"type", "status"}, {"label", "Scrivo la risposta"}, {"kind", "writing"}});
    const auto say = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            script.push_back(Json{{"type", "text"}, {"text", "parola " + std::to_string(i) + " "}});
    };
    say(0, kDeltas / 2);
    script.push_back(Json{{"type", "tool_call"},
                          {"id", json::toStd(callId)},
                          {"name", "update_block"},
                          {"arguments",
                           {{"page", turn % pages + 1},
                            {"block", 2},
                            {"content",
                             {{"type", "paragraph"},
                              {"text", "Clausola riscritta al giro " + std::to_string(turn)
                                           + ": il fornitore risponde dei ritardi a lui imputabili."}}}}}});
    script.push_back(Json{{"waitFor", json::toStd(toolResultKey(threadId, callId))}});
    say(kDeltas / 2, kDeltas);
    script.push_back(Json{{"type", "done"}});
    return script;
}

// The service on a thread of its own, as the real one is elsewhere.
class Service {
public:
    explicit Service(int pages)
    {
        thread_.start();
        inThread_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &inThread_,
            [this, pages] {
                double_ = std::make_unique<ServiceDouble>();
                double_->listen();
                installAllRoutes(*double_, accessKey);
                double_->on("POST", QStringLiteral("/v1/agent/runs"), [this, pages](const RecordedRequest&) {
                    const int turn = turns_++;
                    return runReply(turnScript(turn, pages, QStringLiteral("call-%1").arg(turn)));
                });
                url_ = double_->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~Service()
    {
        QMetaObject::invokeMethod(&inThread_, [this] { double_.reset(); inThread_.moveToThread(qApp->thread()); },
                                  Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QUrl url() const { return url_; }
    // The double records every request with its body (the document's JSON,
    // the reviews' PDFs): that is the double's memory, not the program's.
    void forgetRequests()
    {
        QMetaObject::invokeMethod(&inThread_, [this] { double_->clearRequests(); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread thread_;
    QObject inThread_;
    std::unique_ptr<ServiceDouble> double_;
    std::atomic<int> turns_{0};
    QUrl url_;
};

// Spins the event loop until the work a turn starts has ended: no worker
// busy (renders, page images, version files), the previews painted, and
// that for a quiet stretch.
void settle(AppShell* shell)
{
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer total;
    total.start();
    while (quiet.elapsed() < 400 && total.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        bool busy = backgroundPool()->activeThreadCount() > 0 || QThreadPool::globalInstance()->activeThreadCount() > 0;
        for (PdfPreview* p : shell->findChildren<PdfPreview*>())
            if (p->isVisible() && !(p->pageView() && p->pageView()->isSettled()))
                busy = true;
        if (busy)
            quiet.restart();
    }
}

void runTurn(AgentController& controller, int turn)
{
    QEventLoop loop;
    auto sending = [](AgentController* c, QString prompt, QEventLoop* l) -> Task<> {
        co_await c->send(threadId, std::move(prompt));
        l->quit();
    };
    spawn(sending(&controller, QStringLiteral("Riscrivi la clausola %1").arg(turn), &loop),
          [&loop](std::exception_ptr) { loop.quit(); });
    loop.exec();
}

void turnsOn(benchmark::State& state, int pages)
{
    std::map<int, double> resident;
    std::map<int, double> heap;
    for (auto _ : state) {
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        Service service(pages);
        qputenv("QUILLORY_URL", service.url().toString().toUtf8());
        auto vault = std::make_shared<MemoryVault>();
        DesktopCredentials::instance().setVault(vault);
        awaitTask(DesktopCredentials::instance().initialize());
        awaitTask(DesktopCredentials::instance().save(accessKey, true, true));

        const QString data = home.filePath(QStringLiteral("data"));
        {
            StoredWorkspace workspace;
            workspace.projects = {std::make_shared<const Project>(QStringLiteral("p"), QStringLiteral("Studio"))};
            const DocumentPtr document = makeDocument(QStringLiteral("d1"), QStringLiteral("p"), pages, 4);
            workspace.documents.append({document->id(), document});
            workspace.threads.append(
                {threadId, makeThread(threadId, QStringLiteral("p"), QStringLiteral("Contratto"), document->id())});
            workspace.activeThreadId = threadId;
            WorkspaceRepository(std::make_shared<LocalStore>(data)).save(workspace);
        }
        {
            auto container = std::make_unique<ProviderContainer>(ContainerOptions{
                .overrides = {localStoreProvider.overrideWithValue(std::make_shared<LocalStore>(data))}});
            QWidget window;
            window.resize(1480, 900);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* shell = new AppShell(*container);
            layout->addWidget(shell);
            window.show();
            QElapsedTimer loading;
            loading.start();
            while (!shell->isLoaded() && loading.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            settle(shell);
            auto controller = container->notifier(agentProvider);
            const auto record = [&](int turn) {
                service.forgetRequests();
                settle(shell);
                resident[turn] = residentMb();
                heap[turn] = heapInUseMb();
            };
            record(0);
            for (int turn = 1; turn <= kTurns; ++turn) {
                runTurn(*controller, turn);
                if (turn == 1 || turn == 10 || turn == kTurns)
                    record(turn);
                else
                    settle(shell);
            }
            const std::size_t messages = controller->chatFor(threadId)->messages().size();
            if (messages < std::size_t(kTurns) * 3)
                state.SkipWithError("the turns did not all arrive");
            state.counters["messages"] = double(messages);
            delete shell;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        qunsetenv("QUILLORY_URL");
    }
    for (const auto& [turn, mb] : resident)
        state.counters["rss_mb_turn_" + std::to_string(turn)] = mb;
    for (const auto& [turn, mb] : heap)
        state.counters["heap_mb_turn_" + std::to_string(turn)] = mb;
    state.counters["turn_100_over_10"] = resident[kTurns] / resident[10];
}

void BM_HundredTurnsOnThreeHundredPages(benchmark::State& state) { turnsOn(state, 300); }
BENCHMARK(BM_HundredTurnsOnThreeHundredPages)->Unit(benchmark::kSecond)->Iterations(1);

void BM_HundredTurnsOnThirtyPages(benchmark::State& state) { turnsOn(state, 30); }
BENCHMARK(BM_HundredTurnsOnThirtyPages)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up: what is measured is the
    // memory the program keeps.
    quillory::runner::tuneHeapForLongRuns();
    return runOffscreenWidgetBenchmarks(argc, argv);
}
