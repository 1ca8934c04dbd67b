// links: q_ui test_support
// The transcript on screen, offscreen but painted:
// - a thread of 5,000 messages opened: the time from reading its archive
//   to its first painted frame, then to the whole archive in place and the
//   interface thread's busiest turn of the loop meanwhile, the widgets alive
//   afterwards and the resident memory per 1,000 messages;
// - 20,000 deltas streamed from the service double over loopback HTTP into
//   the visible transcript under the real event loop, beside the same turn
//   with no view: the longest stall of the loop (the largest gap between two
//   ticks of a 1 ms timer; beside it the most CPU time the interface thread
//   spent between two ticks) and the total of each; the program's first turn
//   apart;
// - the 5,000 messages scrolled through a page at a time: the slowest frame.
#include "core/theme/app_theme.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"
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
#include "support/memory_vault.h"
#include "support/service_double.h"
#include "ui/chat/transcript/transcript_view.h"
#include "offscreen_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace quillory;
using namespace quillory::testing;

namespace {

constexpr int kMessages = 5000;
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

// Resident memory of the process in KiB.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A conversation as agents hold them: prompts, replies of a few paragraphs
// with markdown, now and then a longer one.
std::vector<ChatMessage> conversation(int count)
{
    const DateTime at = DateTime::now();
    std::vector<ChatMessage> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            out.push_back(ChatCards::say(ChatAuthor::user(), QStringLiteral("Domanda %1: rivedi la clausola %2").arg(i).arg(i % 17),
                                         at, QStringLiteral("u%1").arg(i)));
        } else {
            QString text = QStringLiteral("**Risposta %1.** La clausola va riscritta: ").arg(i);
            for (int p = 0; p < 1 + i % 4; ++p)
                text += QStringLiteral("il fornitore risponde dei ritardi imputabili a lui e non a terzi; ")
                            .repeated(2 + i % 3)
                        + QStringLiteral("\n\n");
            out.push_back(ChatCards::say(ChatAuthor::agent(), text, at, QStringLiteral("a%1").arg(i)));
        }
    }
    return out;
}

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

// A window of the size of a laptop's chat area.
struct Window {
    QWidget frame;
    QVBoxLayout* layout;
    Window() : layout(new QVBoxLayout(&frame))
    {
        layout->setContentsMargins(0, 0, 0, 0);
        frame.resize(1000, 760);
    }
};

// The thread's archive as the program finds it at start: one file of the
// data folder, written once.
const QString& archivedThread()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        ChatArchive(std::make_shared<LocalStore>(dir.path())).write(QStringLiteral("t1"), conversation(kMessages), {});
        return true;
    }();
    (void)written;
    static const QString path = dir.path();
    return path;
}

// From the program reading the thread's archive (as the session controller
// does at start, on a worker) to the first painted frame that shows it: the
// frames painted while it was read do not count as the thread on screen.
void BM_OpenThreadOfFiveThousandMessages(benchmark::State& state)
{
    const QString data = archivedThread();
    long perThousandKb = 0;
    int widgets = 0;
    std::vector<double> firstFrameMs;
    std::vector<double> wholeMs;
    double busiestAfterMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = residentKb();
        auto window = std::make_unique<Window>();
        auto container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {localStoreProvider.overrideWithValue(std::make_shared<LocalStore>(data)),
                          sessionWorkspaceProvider.overrideWithValue(std::make_shared<OneThread>())}});
        state.ResumeTiming();
        QElapsedTimer sinceStart;
        sinceStart.start();
        auto controller = container->notifier(agentProvider);
        const std::shared_ptr<ChatTranscript> chat = controller->chatFor("t1");
        auto* view = new TranscriptView(*container, chat, QStringLiteral("t1"));
        window->layout->addWidget(view);
        window->frame.show();
        // Until the thread's messages are there: all of them, or the latest
        // while the earlier ones are still being read.
        while (chat->isEmpty() && controller->restoring(QStringLiteral("t1")))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        // The first frame with the transcript: laid out and painted.
        view->flushLayout();
        window->frame.repaint();
        state.PauseTiming();
        firstFrameMs.push_back(sinceStart.nsecsElapsed() / 1e6);
        // The rest of the archive after that frame: how long until all of it
        // is in place, and the most the interface thread spent in one turn
        // of the loop meanwhile (its CPU time: the wall time also holds the
        // waits for the worker).
        while (controller->restoring(QStringLiteral("t1"))) {
            const qint64 cpu = threadCpuNs();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            busiestAfterMs = std::max(busiestAfterMs, (threadCpuNs() - cpu) / 1e6);
        }
        wholeMs.push_back(sinceStart.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        widgets = int(view->findChildren<QWidget*>().size());
        // Freed pages are reused by later rounds: the first round's growth is the figure.
        perThousandKb = std::max(perThousandKb, (residentKb() - before) * 1000 / kMessages);
        if (controller->chatFor("t1")->messages().size() != std::size_t(kMessages))
            state.SkipWithError("the archive did not come back whole");
        if (view->liveRows() == 0 || view->verticalScrollBar()->value() != view->verticalScrollBar()->maximum())
            state.SkipWithError("the thread did not open at its bottom");
        state.counters["rows_with_widgets"] = view->liveRows();
        window.reset();
        controller.reset();
        container.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["widgets_alive"] = widgets;
    state.counters["rss_kb_per_1000_messages"] = double(perThousandKb);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["first_frame_ms_median"] = median(firstFrameMs);
    state.counters["whole_in_place_ms_median"] = median(wholeMs);
    state.counters["busiest_turn_after_frame_ms"] = busiestAfterMs;
}
BENCHMARK(BM_OpenThreadOfFiveThousandMessages)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollFiveThousandMessagesAPageAtATime(benchmark::State& state)
{
    ProviderContainer container;
    auto transcript = std::make_shared<ChatTranscript>();
    transcript->replaceAll(conversation(kMessages));
    Window window;
    auto* view = new TranscriptView(container, transcript, QStringLiteral("t1"));
    window.layout->addWidget(view);
    window.frame.show();
    window.frame.repaint();
    double slowestMs = 0;
    int frames = 0;
    for (auto _ : state) {
        QScrollBar* bar = view->verticalScrollBar();
        state.PauseTiming();
        bar->setValue(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer frame;
        while (bar->value() < bar->maximum()) {
            frame.start();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            view->viewport()->repaint();
            QCoreApplication::processEvents();
            slowestMs = std::max(slowestMs, frame.nsecsElapsed() / 1e6);
            ++frames;
        }
    }
    state.counters["slowest_frame_ms"] = slowestMs;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScrollFiveThousandMessagesAPageAtATime)->Unit(benchmark::kMillisecond)->Iterations(2);

// The longest stall of one turn and the most CPU time between two ticks.
struct TurnStalls {
    double stallMs = 0;
    double busyMs = 0;
};

// One streamed turn of 20,000 deltas, with the transcript on screen or not.
// The first turn of the program is run once untimed and reported apart: it
// also pays for the first bubbles, cards and faces the program ever draws.
void streamTurn(benchmark::State& state, bool visible)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // The double runs on a thread of its own, as the real service is elsewhere:
    // its writing must not count as the application's stall.
    QThread serviceThread;
    serviceThread.start();
    QObject inThread;
    inThread.moveToThread(&serviceThread);
    std::unique_ptr<ServiceDouble> service;
    Json script = Json::array();
    for (int i = 0; i < kDeltas; ++i) {
        script.push_back(Json{{"type", "text"}, {"text", "parola " + std::to_string(i) + (i % 40 == 39 ? "\n\n" : " ")}});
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
    DesktopCredentials credentials(std::make_shared<MemoryVault>());
    awaitTask(credentials.initialize());
    awaitTask(credentials.save(QStringLiteral("key-1"), true, true));
    auto client = std::make_shared<HttpAgentClient>(AgentServerConfig(service->baseUrl(), QStringLiteral("key-1")),
                                                    credentials, []() -> const AppLocalizations& { return currentL10n(); });
    // QUILLORY_BENCH_STALLS=<ms>: every gap longer than that goes to stderr
    // with its offset in the turn, to find which part of the turn stalls.
    const double traceOverMs = qEnvironmentVariableIntValue("QUILLORY_BENCH_STALLS");

    auto turn = [&](bool timed) {
        if (timed)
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
        std::unique_ptr<Window> window;
        if (visible) {
            window = std::make_unique<Window>();
            window->layout->addWidget(new TranscriptView(container, controller->chatFor("t1"), QStringLiteral("t1")));
            window->frame.show();
            window->frame.repaint();
            // The window is on screen before the prompt is sent: its first
            // exposure is not the turn's.
            QCoreApplication::processEvents();
        }
        QElapsedTimer gap;
        QElapsedTimer sinceStart;
        TurnStalls worst;
        qint64 cpuAtTick = threadCpuNs();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const double ms = gap.nsecsElapsed() / 1e6;
            gap.restart();
            const qint64 cpu = threadCpuNs();
            const double busy = (cpu - cpuAtTick) / 1e6;
            cpuAtTick = cpu;
            if (traceOverMs > 0 && ms > traceOverMs)
                fprintf(stderr, "stall %.1f ms (busy %.1f ms) ending %.0f ms into the turn\n", ms, busy,
                        sinceStart.nsecsElapsed() / 1e6);
            worst.stallMs = std::max(worst.stallMs, ms);
            worst.busyMs = std::max(worst.busyMs, busy);
        });
        if (timed)
            state.ResumeTiming();
        gap.start();
        sinceStart.start();
        cpuAtTick = threadCpuNs();
        tick.start();
        QEventLoop loop;
        auto sending = [](std::shared_ptr<AgentController> c, QEventLoop* l) -> Task<> {
            Task<> turn = c->send("t1", "Scrivi");
            co_await std::move(turn);
            l->quit();
        };
        spawn(sending(controller, &loop), [&loop](std::exception_ptr) { loop.quit(); });
        loop.exec();
        tick.stop();
        if (traceOverMs > 0)
            fprintf(stderr, "turn ended %.0f ms in\n", sinceStart.nsecsElapsed() / 1e6);
        if (timed)
            state.PauseTiming();
        if (controller->chatFor("t1")->messages().size() != 3)
            state.SkipWithError("the reply did not arrive whole");
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (timed)
            state.ResumeTiming();
        return worst;
    };

    const TurnStalls first = turn(false);
    TurnStalls worst;
    for (auto _ : state) {
        const TurnStalls t = turn(true);
        worst.stallMs = std::max(worst.stallMs, t.stallMs);
        worst.busyMs = std::max(worst.busyMs, t.busyMs);
    }
    client.reset();
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            service.reset();
            inThread.moveToThread(qApp->thread());
        },
        Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    state.counters["longest_stall_ms"] = worst.stallMs;
    state.counters["longest_busy_ms"] = worst.busyMs;
    state.counters["first_turn_stall_ms"] = first.stallMs;
    state.counters["first_turn_busy_ms"] = first.busyMs;
    state.counters["deltas"] = kDeltas;
}

void BM_StreamTwentyThousandDeltasHeadless(benchmark::State& state) { streamTurn(state, false); }
void BM_StreamTwentyThousandDeltasIntoTheVisibleTranscript(benchmark::State& state) { streamTurn(state, true); }
BENCHMARK(BM_StreamTwentyThousandDeltasHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StreamTwentyThousandDeltasIntoTheVisibleTranscript)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
