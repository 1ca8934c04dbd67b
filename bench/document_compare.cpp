// links: q_document
// comparePages of two versions of a 300-page document with 3 pages edited,
// and diffLines of two versions of 2,000 and 20,000 lines next to GNU diff
// on the same lines (at 20,000 lines starting its process hardly counts; its
// cost is timed beside it).

#include "document/document_fixtures.h"
#include "features/document/service/document_service.h"
#include "features/document/service/page_change.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

// The new version changes every 10th line and inserts one line every 50.
std::pair<QStringList, QStringList> twoVersions(int count)
{
    QStringList a, b;
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("Riga %1 del contratto, clausola %2.").arg(i).arg(i % 37);
        a.push_back(line);
        if (i % 50 == 0)
            b.push_back(QStringLiteral("Riga inserita %1").arg(i));
        b.push_back(i % 10 == 0 ? line + QStringLiteral(" (modificata)") : line);
    }
    b = b.mid(0, count);
    return {a, b};
}

void BM_DiffLines(benchmark::State& state)
{
    const auto [a, b] = twoVersions(int(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state)
        lines = diffLines(a, b).size();
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_DiffLines)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// GNU diff on the same lines, files written once; includes starting the process.
void BM_GnuDiff(benchmark::State& state)
{
    const auto [a, b] = twoVersions(int(state.range(0)));
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QStringList& lines) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write((lines.join(u'\n') + u'\n').toUtf8());
        return file.fileName();
    };
    const QString fa = write(QStringLiteral("a.txt"), a);
    const QString fb = write(QStringLiteral("b.txt"), b);
    for (auto _ : state) {
        QProcess diff;
        diff.start(QStringLiteral("diff"), {fa, fb});
        diff.waitForFinished(-1);
        benchmark::DoNotOptimize(diff.readAllStandardOutput());
    }
}
BENCHMARK(BM_GnuDiff)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
