// links: q_ui runner_core
//
// A strip of 50 live thumbnails of a 50-page document filling up, as the
// side panel's page strip does: the real workspace read from a temporary
// data folder, the real PDF render and page rasteriser, 50 LivePageThumbnails
// in a shown scroll strip. Measured: the longest stall of the interface
// thread while the strip fills (a 1 ms timer records the largest gap between
// its ticks, from before the strip is built until every thumbnail shows its
// image) beside the 16 ms target, that stall's own CPU time on the interface
// thread and the time within it that the thread was ready but had no core
// (the machine's load, not this program), the longest stall once the strip
// is shown, the time to build and to fill; and the resident memory before the strip, when it is full, after
// the strip is gone and the 60 s keep rule of the page images has run, after
// the version's PDF (whose last listeners were those page images) has gone
// 60 s later too, and after the allocator has handed back what it keeps.
// The container's own timers are moved on by those 60 s; nothing else is
// faked. The first of three cycles is the figure; the last one's memory
// shows whether it keeps growing from one strip to the next. The allocator
// is set up as the program sets it up.
#include "core/async/async.h"
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "features/document/render/render_providers.h"
#include "features/document/model/new_id.h"
#include "features/document/model/quill_document.h"
#include "features/storage/local_store_provider.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/workspace_notifier.h"
#include "features/workspace/workspace_repository.h"
#include "storage/workspace_builders.h"
#include "ui/common/live_page_thumbnail.h"
#include "bench_main.h"
#include "linux/heap_tuning.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

using namespace quillory;

namespace {

constexpr int kPages = 50;
constexpr double kThumbWidth = 120;
constexpr std::int64_t kKeepRuleMs = 60'000;

// Real Qt timers on the interface thread, whose clock can be moved on: a
// jump fires at once every timer that falls due within it, in due order;
// the rest keep their remaining real delay.
class JumpingScheduler final : public Scheduler {
public:
    JumpingScheduler() { clock_.start(); }

    TimerHandle start(std::int64_t delayMs, std::function<void()> fn) override
    {
        auto entry = std::make_shared<Entry>();
        entry->due = nowMs() + std::max<std::int64_t>(delayMs, 0);
        entry->fn = std::move(fn);
        entry->timer = new QTimer();
        entry->timer->setSingleShot(true);
        entry->timer->setTimerType(Qt::PreciseTimer);
        std::weak_ptr<Entry> weak = entry;
        QObject::connect(entry->timer, &QTimer::timeout, entry->timer, [weak] {
            if (auto e = weak.lock())
                e->fire();
        });
        entry->timer->start(int(std::max<std::int64_t>(delayMs, 0)));
        entries_.push_back(entry);
        return TimerHandle(entry);
    }
    std::int64_t nowMs() const override { return clock_.elapsed() + jumped_; }

    void jump(std::int64_t ms)
    {
        jumped_ += ms;
        std::vector<std::shared_ptr<Entry>> live;
        for (const std::weak_ptr<Entry>& weak : entries_)
            if (auto e = weak.lock(); e && e->timer)
                live.push_back(e);
        std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a->due < b->due; });
        entries_.assign(live.begin(), live.end());
        for (const auto& e : live)
            e->timer->start(int(std::max<std::int64_t>(0, e->due - nowMs())));
    }

private:
    struct Entry final : detail::TimerEntry {
        ~Entry() override { cancel(); }
        void cancel() override
        {
            fn = nullptr;
            release();
        }
        bool isActive() const override { return timer != nullptr; }
        void fire()
        {
            auto f = std::move(fn);
            fn = nullptr;
            release();
            if (f)
                f();
        }
        void release()
        {
            if (timer) {
                timer->stop();
                timer->deleteLater(); // may be inside its own timeout
                timer = nullptr;
            }
        }
        std::int64_t due = 0;
        std::function<void()> fn;
        QTimer* timer = nullptr;
    };

    QElapsedTimer clock_;
    std::int64_t jumped_ = 0;
    std::vector<std::weak_ptr<Entry>> entries_;
};

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The time the calling thread has spent ready to run but waiting for a core
// (the second field of its schedstat), in ns; 0 where the kernel keeps none.
class RunQueueWait {
public:
    RunQueueWait() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunQueueWait()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    qint64 ns() const
    {
        char text[128];
        const ssize_t n = fd_ >= 0 ? ::pread(fd_, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return 0;
        text[n] = 0;
        unsigned long long cpu = 0, wait = 0;
        return std::sscanf(text, "%llu %llu", &cpu, &wait) == 2 ? qint64(wait) : 0;
    }

private:
    int fd_;
};

// The largest gap between ticks of a 1 ms timer on the interface thread.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            const qint64 wait = runQueue_.ns();
            const double gap = double(now - last_) / 1e6;
            if (gap > longest_) {
                longestCpu_ = double(cpu - lastCpu_) / 1e6;
                longestWait_ = double(wait - lastWait_) / 1e6;
            }
            if (last_ >= mark_ && gap > longestAfterMark_) {
                longestAfterMarkCpu_ = double(cpu - lastCpu_) / 1e6;
                longestAfterMarkWait_ = double(wait - lastWait_) / 1e6;
            }
            lastCpu_ = cpu;
            lastWait_ = wait;
            longest_ = std::max(longest_, gap);
            if (last_ >= mark_)
                longestAfterMark_ = std::max(longestAfterMark_, gap);
            if (gap > 16.0)
                ++over16_;
            last_ = now;
        });
    }
    void start()
    {
        longest_ = 0;
        longestAfterMark_ = 0;
        over16_ = 0;
        mark_ = 0;
        clock_.start();
        last_ = clock_.nsecsElapsed();
        lastCpu_ = threadCpuNs();
        lastWait_ = runQueue_.ns();
        timer_.start();
    }
    void stop()
    {
        // The gap still open counts too.
        const double gap = double(clock_.nsecsElapsed() - last_) / 1e6;
        longest_ = std::max(longest_, gap);
        longestAfterMark_ = std::max(longestAfterMark_, gap);
        timer_.stop();
    }
    // Gaps that begin from now on are also counted apart.
    void mark() { mark_ = clock_.nsecsElapsed(); }
    double longestMs() const { return longest_; }
    double longestAfterMarkMs() const { return longestAfterMark_; }
    // The interface thread's own CPU time within the longest gap: far below
    // the gap, the thread waited (for a lock, or for a core) rather than worked.
    double longestCpuMs() const { return longestCpu_; }
    double longestAfterMarkCpuMs() const { return longestAfterMarkCpu_; }
    // Within the longest gap, the time the thread was ready but had no core:
    // a stall the machine's load made, not this program.
    double longestRunQueueMs() const { return longestWait_; }
    double longestAfterMarkRunQueueMs() const { return longestAfterMarkWait_; }
    int over16() const { return over16_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    RunQueueWait runQueue_;
    qint64 lastWait_ = 0;
    double longestWait_ = 0;
    double longestAfterMarkWait_ = 0;
    qint64 last_ = 0;
    qint64 mark_ = 0;
    qint64 lastCpu_ = 0;
    double longestCpu_ = 0;
    double longestAfterMarkCpu_ = 0;
    double longest_ = 0;
    double longestAfterMark_ = 0;
    int over16_ = 0;
};

// A field of /proc/self/status in MB: VmRSS, or its parts RssAnon (heap,
// stacks) and RssFile (mapped code and files).
double statusMegabytes(const QByteArray& field = QByteArrayLiteral("VmRSS:"))
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double residentMegabytes() { return statusMegabytes(); }

// Runs the event loop until done() holds (checked after every state change
// of a thumbnail and every 50 ms), or the limit passes.
template<typename Done>
bool runUntil(Done done, const std::vector<QPointer<LivePageThumbnail>>& thumbs, int limitMs)
{
    if (done())
        return true;
    QEventLoop loop;
    std::vector<QMetaObject::Connection> links;
    for (const auto& t : thumbs)
        if (t)
            links.push_back(QObject::connect(t, &PageThumbnail::stateChanged, &loop, [&] {
                if (done())
                    loop.quit();
            }));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(50);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    for (const auto& l : links)
        QObject::disconnect(l);
    return done();
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void StripOf50LiveThumbnailsFilling(benchmark::State& state)
{
    QTemporaryDir data;
    qputenv("QUILLORY_DATA", data.path().toUtf8());
    const QString documentId = newId();
    {
        StoredWorkspace w;
        w.projects = {std::make_shared<const Project>(QStringLiteral("p"), QStringLiteral("Studio"))};
        w.documents.append({documentId, testing::makeDocument(documentId, QStringLiteral("p"), kPages, 4)});
        w.threads.append({QStringLiteral("t"), testing::makeThread(QStringLiteral("t"), QStringLiteral("p"),
                                                                   QStringLiteral("Perizia"), documentId)});
        w.activeThreadId = QStringLiteral("t");
        WorkspaceRepository(std::make_shared<LocalStore>(data.path())).save(w);
    }

    // The first cycle is the figure, as a user meets it; the later ones show
    // whether memory keeps growing from one strip to the next.
    struct Cycle {
        double stall = 0, stallShown = 0, stallCpu = 0, stallShownCpu = 0, stallWait = 0, stallShownWait = 0;
        double build = 0, fill = 0;
        int over16 = 0;
        double before = 0, full = 0, afterPages = 0, afterAll = 0, trimmed = 0;
        double anonBefore = 0, fileBefore = 0, anonTrimmed = 0, fileTrimmed = 0;
        int pagesLeft = 0, pdfLeft = 0;
    };
    std::vector<Cycle> cycles;
    for (auto _ : state) {
        Cycle m;
        JumpingScheduler clock;
        auto container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {assetRootProvider.overrideWithValue(QStringLiteral(QUILLORY_TEST_DATA_DIR))},
            .scheduler = &clock});
        const WorkspaceStatePtr workspace = container->read(workspaceProvider);
        if (!workspace->documents().contains(documentId)) {
            state.SkipWithError("the workspace did not load from the data folder");
            return;
        }
        // The workspace saves itself 300 ms after it loaded; that save (on
        // the interface thread, flushed to disk) is the workspace's, not the
        // strip's, so it is made now rather than in the middle of the fill.
        container->notifier(workspaceProvider)->flush();
        settle(200);
        m.before = residentMegabytes();
        m.anonBefore = statusMegabytes("RssAnon:");
        m.fileBefore = statusMegabytes("RssFile:");

        StallMeter meter;
        QElapsedTimer filling;
        meter.start();
        filling.start();
        auto strip = std::make_unique<QScrollArea>();
        strip->setWidgetResizable(true);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        std::vector<QPointer<LivePageThumbnail>> thumbs;
        for (int page = 1; page <= kPages; ++page) {
            auto* t = new LivePageThumbnail(*container, documentId, page, kThumbWidth, [] {});
            layout->addWidget(t);
            thumbs.emplace_back(t);
        }
        strip->setWidget(row);
        strip->resize(900, PageThumbnail::heightFor(kThumbWidth) + 40);
        strip->show();
        m.build = double(filling.nsecsElapsed()) / 1e6;
        meter.mark();
        const auto allReady = [&] {
            for (const auto& t : thumbs)
                if (!t || t->state() != PageThumbnail::State::ready)
                    return false;
            return true;
        };
        const bool filled = runUntil(allReady, thumbs, 120'000);
        m.fill = double(filling.nsecsElapsed()) / 1e6;
        meter.stop();
        if (!filled) {
            state.SkipWithError("the strip did not fill within 120 s");
            return;
        }
        m.stall = meter.longestMs();
        m.stallShown = meter.longestAfterMarkMs();
        m.stallCpu = meter.longestCpuMs();
        m.stallShownCpu = meter.longestAfterMarkCpuMs();
        m.stallWait = meter.longestRunQueueMs();
        m.stallShownWait = meter.longestAfterMarkRunQueueMs();
        m.over16 = meter.over16();
        settle(200);
        m.full = residentMegabytes();

        // The strip goes; 60 s later its page images have no listener left
        // and are disposed, and with them the last listeners of the
        // version's PDF, which goes 60 s after that.
        const QString key = versionKey(*container->read(workspaceProvider)->documents().value(documentId));
        strip.reset();
        thumbs.clear();
        settle(100);
        const auto left = [&] {
            int pages = 0;
            for (int page = 0; page < kPages; ++page)
                pages += container->exists(pageImageProvider(PageImageKey{key, page})) ? 1 : 0;
            return std::pair{pages, container->exists(snapshotPdfProvider(key)) ? 1 : 0};
        };
        clock.jump(kKeepRuleMs + 1000);
        settle(300);
        backgroundPool()->waitForDone();
        settle(100);
        m.afterPages = residentMegabytes();
        clock.jump(kKeepRuleMs + 1000);
        settle(300);
        m.afterAll = residentMegabytes();
        std::tie(m.pagesLeft, m.pdfLeft) = left();
        // What the allocator keeps for later, against what is still in use.
        malloc_trim(0);
        m.trimmed = residentMegabytes();
        m.anonTrimmed = statusMegabytes("RssAnon:");
        m.fileTrimmed = statusMegabytes("RssFile:");
        container.reset();
        settle(100);
        cycles.push_back(m);
    }
    if (cycles.empty())
        return;
    const Cycle& first = cycles.front();
    state.counters["longest_stall_ms"] = first.stall;
    state.counters["stall_target_ms"] = 16;
    state.counters["longest_stall_after_shown_ms"] = first.stallShown;
    state.counters["longest_stall_own_cpu_ms"] = first.stallCpu;
    state.counters["longest_stall_after_shown_own_cpu_ms"] = first.stallShownCpu;
    state.counters["longest_stall_waiting_for_a_core_ms"] = first.stallWait;
    state.counters["longest_stall_after_shown_waiting_for_a_core_ms"] = first.stallShownWait;
    state.counters["stalls_over_16ms"] = first.over16;
    state.counters["build_and_show_ms"] = first.build;
    state.counters["fill_ms"] = first.fill;
    state.counters["rss_before_MB"] = first.before;
    state.counters["rss_full_MB"] = first.full;
    state.counters["rss_after_keep_rule_MB"] = first.afterPages;
    state.counters["rss_after_pdf_keep_MB"] = first.afterAll;
    state.counters["rss_after_keep_trimmed_MB"] = first.trimmed;
    state.counters["rss_anon_before_MB"] = first.anonBefore;
    state.counters["rss_anon_after_trimmed_MB"] = first.anonTrimmed;
    state.counters["rss_file_before_MB"] = first.fileBefore;
    state.counters["rss_file_after_trimmed_MB"] = first.fileTrimmed;
    state.counters["images_left"] = first.pagesLeft;
    state.counters["pdfs_left"] = first.pdfLeft;
    state.counters["last_cycle_rss_before_MB"] = cycles.back().before;
    state.counters["last_cycle_rss_after_trimmed_MB"] = cycles.back().trimmed;
    state.counters["last_cycle_longest_stall_ms"] = cycles.back().stall;
}

} // namespace

BENCHMARK(StripOf50LiveThumbnailsFilling)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread exists: the
    // memory rows are what the program keeps, not what glibc's default
    // per-thread arenas would hold on to.
    quillory::runner::tuneHeapForLongRuns();
    // Never the user's own home or data.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeController::instance().apply(AppTheme::light());
    return runAskedBenchmarks(argc, argv);
}
