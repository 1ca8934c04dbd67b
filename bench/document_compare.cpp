// links: q_document
// comparePages of two versions of a 300-page document with 3 pages edited,
// and diffLines of two versions of 2,000 and 20,000 lines, near each other
// and far apart, next to GNU diff on the same lines (its process start is
// timed beside it, to be taken off). GNU diff runs in a process of its own,
// so its CPU time here is only the benchmark's wait: compare wall times.

#include "document/document_fixtures.h"
#include "features/document/service/document_service.h"
#include "features/document/service/page_change.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

using namespace quillory;

namespace {

DocumentPtr editThreePages(const DocumentPtr& doc)
{
    std::vector<DocOperation> ops;
    for (int p : {10, 150, 290})
        ops.push_back(UpdateBlock{std::make_shared<ParagraphBlock>(QStringLiteral("pg%1-p").arg(p),
                                                                   QStringLiteral("Nuovo testo"))});
    return DocumentService::instance().applyAll(doc, ops);
}

// The new version shares its untouched pages with the old one, as after
// operations.
void BM_ComparePagesShared(benchmark::State& state)
{
    const DocumentPtr before = testing::largeDocument(300);
    const DocumentPtr after = editThreePages(before);
    std::size_t changes = 0;
    for (auto _ : state)
        changes = comparePages(*before, *after).size();
    state.counters["changes"] = double(changes);
}
BENCHMARK(BM_ComparePagesShared)->Unit(benchmark::kMillisecond);

// Both versions read from JSON, as stored versions are: no block is shared,
// so every block pair is compared by its JSON form.
void BM_ComparePagesFromJson(benchmark::State& state)
{
    const DocumentPtr base = testing::largeDocument(300);
    const DocumentPtr before = QuillDocument::fromJson(base->toJson());
    const DocumentPtr after = QuillDocument::fromJson(editThreePages(base)->toJson());
    std::size_t changes = 0;
    for (auto _ : state)
        changes = comparePages(*before, *after).size();
    state.counters["changes"] = double(changes);
}
BENCHMARK(BM_ComparePagesFromJson)->Unit(benchmark::kMillisecond);

// The versions compared: the new one changes every 10th line and inserts
// one line every 50 (near each other), or holds the same lines reversed, or
// its two halves swapped (far apart: GNU diff keeps one half).
enum class Versions { edited, reversed, halvesSwapped };

std::pair<QStringList, QStringList> twoVersions(int count, Versions versions)
{
    QStringList a, b;
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("Riga %1 del contratto, clausola %2.").arg(i).arg(i % 37);
        a.push_back(line);
        if (i % 50 == 0)
            b.push_back(QStringLiteral("Riga inserita %1").arg(i));
        b.push_back(i % 10 == 0 ? line + QStringLiteral(" (modificata)") : line);
    }
    switch (versions) {
    case Versions::edited:
        b = b.mid(0, count);
        break;
    case Versions::reversed:
        b = QStringList(a.rbegin(), a.rend());
        break;
    case Versions::halvesSwapped:
        b = a.mid(count / 2) + a.mid(0, count / 2);
        break;
    }
    return {a, b};
}

// The largest number of bytes held at once through operator new while a
// difference is worked out.
std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void BM_DiffLines(benchmark::State& state)
{
    const auto [a, b] = twoVersions(int(state.range(0)), Versions(state.range(1)));
    std::size_t lines = 0, same = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = heldBytes.load();
        peakBytes = before;
        const std::vector<DiffLine> diff = diffLines(a, b);
        peak = std::max(peak, peakBytes.load() - before);
        lines = diff.size();
        same = std::size_t(std::count_if(diff.begin(), diff.end(), [](const DiffLine& l) { return l.op == DiffOp::same; }));
    }
    state.counters["lines"] = double(lines);
    state.counters["kept"] = double(same);
    // The result itself is 16 bytes a line.
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
}
const auto diffCases = [](benchmark::internal::Benchmark* b) {
    b->Args({2000, int(Versions::edited)})->Args({20000, int(Versions::edited)});
    b->Args({2000, int(Versions::reversed)})->Args({20000, int(Versions::halvesSwapped)});
    b->ArgNames({"lines", "versions"});
};
BENCHMARK(BM_DiffLines)->Apply(diffCases)->Unit(benchmark::kMillisecond);

// GNU diff on the same lines, files written once; includes starting the
// process (BM_ProcessStart below), and its output counted.
void BM_GnuDiff(benchmark::State& state)
{
    const auto [a, b] = twoVersions(int(state.range(0)), Versions(state.range(1)));
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QStringList& lines) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write((lines.join(u'\n') + u'\n').toUtf8());
        return file.fileName();
    };
    const QString fa = write(QStringLiteral("a.txt"), a);
    const QString fb = write(QStringLiteral("b.txt"), b);
    std::size_t removed = 0;
    for (auto _ : state) {
        QProcess diff;
        diff.start(QStringLiteral("diff"), {fa, fb});
        diff.waitForFinished(-1);
        removed = std::size_t(diff.readAllStandardOutput().count("\n< "));
    }
    state.counters["kept"] = double(a.size()) - double(removed);
}
BENCHMARK(BM_GnuDiff)->Apply(diffCases)->Unit(benchmark::kMillisecond);

// Starting a process that does nothing, to read the diff figure above.
void BM_ProcessStart(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("true"), {});
        p.waitForFinished(-1);
    }
}
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond);

} // namespace

// Counting operator new, for the peak above.
void* operator new(std::size_t size)
{
    void* p = std::malloc(size + sizeof(std::max_align_t));
    if (!p)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    const std::size_t held = heldBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
    }
    return static_cast<char*>(p) + sizeof(std::max_align_t);
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    char* block = static_cast<char*>(p) - sizeof(std::max_align_t);
    heldBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

BENCHMARK_MAIN();
