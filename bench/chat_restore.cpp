// links: q_agent
// The chats of a large workspace at start: 200 threads of 500 messages each
// in the data folder, restored by the session controller as the program
// does. Timed from the controller's build: the build itself (the interface
// thread's wait before anything shows), the open thread's transcript in
// place, then another thread opened until its transcript is in place, and
// the longest stall of the event loop throughout (the largest gap between
// two ticks of a 1 ms timer; beside it the most CPU time the interface
// thread spent between two ticks, which a loaded machine does not inflate).
// Beside it, every archive read one after another on the interface thread,
// as a start that reads them all before the window could draw.
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/session_workspace.h"
#include "features/storage/local_store_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

#include <algorithm>
#include <memory>

using namespace quillory;

namespace {

constexpr int kThreads = 200;
constexpr int kMessages = 500;
const QString kOpenThread = QStringLiteral("t150");

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QString threadId(int i) { return QStringLiteral("t%1").arg(i); }

// A conversation as agents hold them: prompts and replies of a few
// markdown paragraphs, now and then a tool-call card.
std::vector<ChatMessage> conversation(ChatClock& clock, int count)
{
    ChatCards cards(clock);
    std::vector<ChatMessage> out;
    out.reserve(std::size_t(count));
    for (int i = 0; out.size() < std::size_t(count); ++i) {
        out.push_back(cards.prompt(QStringLiteral("Rivedi la clausola %1 e aggiorna la pagina").arg(i)));
        QString text = QStringLiteral("**Risposta %1.** La clausola va riscritta: ").arg(i);
        for (int p = 0; p < 1 + i % 4; ++p)
            text += QStringLiteral("il fornitore risponde dei ritardi imputabili a lui e non a terzi; ").repeated(2 + i % 3) +
                    QStringLiteral("\n\n");
        out.push_back(ChatCards::reply(clock.id(u"a"), clock.stamp(), text, false));
        if (i % 5 == 4) {
            const AgentToolCall call{QStringLiteral("call-%1").arg(i), QStringLiteral("update_block"),
                                     Json{{"blockId", "b" + std::to_string(i)}, {"text", "Il fornitore risponde."}}};
            out.push_back(ChatCards::toolCall(clock.id(u"t"), clock.stamp(), call, QStringLiteral("Aggiorno il blocco"),
                                              QStringLiteral("done"), QStringLiteral("Blocco aggiornato"), 35));
        }
    }
    out.resize(std::size_t(count));
    return out;
}

// The data folder, written once for every round.
const QString& dataFolder()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        ChatClock clock(1'780'000'000'000);
        ChatArchive archive(std::make_shared<LocalStore>(dir.path()));
        for (int t = 0; t < kThreads; ++t)
            archive.write(threadId(t), conversation(clock, kMessages), {});
        return true;
    }();
    (void)written;
    static const QString path = dir.path();
    return path;
}

class Threads : public SessionWorkspace {
public:
    QStringList threadIds() const override
    {
        QStringList ids;
        for (int t = 0; t < kThreads; ++t)
            ids << threadId(t);
        return ids;
    }
    bool hasThread(const QString& id) const override { return threadIds().contains(id); }
    DocumentPtr document(const QString&) const override { return nullptr; }
    std::optional<QString> activeThreadId() const override { return kOpenThread; }
    DocumentPtr activeDocument() const override { return nullptr; }
    std::optional<int> viewerPage() const override { return std::nullopt; }
    void touchThread(const QString&) override {}
    QString createThread(const QString&, const std::optional<QString>&, const std::optional<QString>&) override
    {
        return threadId(0);
    }
    void openThread(const QString&) override {}
    void deleteThread(const QString&) override {}
    void restore(const DocumentPtr&, const QString&) override {}
    void openPreviewTab(const QString&, const QString&) override {}
    void revealFor(const QString&, int) override {}
    void showPreviewPanel() override {}
};

void BM_StartWithTwoHundredThreadsOfFiveHundredMessages(benchmark::State& state)
{
    const QString data = dataFolder();
    double buildMs = 0;
    double openMs = 0;
    double otherMs = 0;
    double stallMs = 0;
    double busyMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {localStoreProvider.overrideWithValue(std::make_shared<LocalStore>(data)),
                          sessionWorkspaceProvider.overrideWithValue(std::make_shared<Threads>())}});
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        auto controller = container->notifier(agentProvider);
        buildMs = std::max(buildMs, clock.nsecsElapsed() / 1e6);

        qint64 lastTick = clock.nsecsElapsed();
        qint64 lastCpu = threadCpuNs();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            stallMs = std::max(stallMs, (now - lastTick) / 1e6);
            busyMs = std::max(busyMs, (cpu - lastCpu) / 1e6);
            lastTick = now;
            lastCpu = cpu;
        });
        tick.start(1);
        const auto waitFor = [&](const QString& id) {
            while (controller->restoring(id))
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        };
        waitFor(kOpenThread);
        openMs = std::max(openMs, clock.nsecsElapsed() / 1e6);
        const qint64 opening = clock.nsecsElapsed();
        const std::shared_ptr<ChatTranscript> other = controller->chatFor(threadId(0));
        waitFor(threadId(0));
        otherMs = std::max(otherMs, (clock.nsecsElapsed() - opening) / 1e6);
        tick.stop();
        state.PauseTiming();
        if (controller->chatFor(kOpenThread)->size() != kMessages || other->size() != kMessages)
            state.SkipWithError("the archives did not come back whole");
        if (!controller->restoring(threadId(1)))
            state.SkipWithError("a thread nobody used was read");
        controller.reset();
        container.reset();
        state.ResumeTiming();
    }
    state.counters["build_ms"] = buildMs;
    state.counters["open_thread_ms"] = openMs;
    state.counters["another_thread_opened_ms"] = otherMs;
    state.counters["longest_stall_ms"] = stallMs;
    state.counters["longest_busy_ms"] = busyMs;
}
BENCHMARK(BM_StartWithTwoHundredThreadsOfFiveHundredMessages)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every archive read and put in its transcript on the interface thread, one
// after another: the whole of it is one stall.
void BM_ReadTwoHundredArchivesOnTheInterfaceThread(benchmark::State& state)
{
    const QString data = dataFolder();
    for (auto _ : state) {
        ChatArchive archive(std::make_shared<LocalStore>(data));
        std::vector<std::unique_ptr<ChatTranscript>> transcripts;
        for (int t = 0; t < kThreads; ++t) {
            std::optional<ChatArchiveContent> content = archive.read(threadId(t));
            transcripts.push_back(std::make_unique<ChatTranscript>());
            if (content)
                transcripts.back()->replaceAll(std::move(content->messages));
        }
        if (transcripts.back()->size() != kMessages)
            state.SkipWithError("the archives did not come back whole");
        state.PauseTiming();
        transcripts.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadTwoHundredArchivesOnTheInterfaceThread)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
