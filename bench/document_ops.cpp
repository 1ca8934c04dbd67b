// links: q_document
//
// Every document operation, and the block look-up alone, on documents of 5
// and 500 pages (8 blocks each), each timed alone right after the document
// was read from its JSON form and right after an edit of every kind that
// inserts, removes or moves pages or blocks: a look-up must cost about the
// same whatever came before it. Beside them, a plain search through every
// block for the same id, and a chain of edits each on the result of the one
// before.
//
// Right after a read nothing of the document is in the processor's caches
// any more for 500 pages, while 5 pages still are: those rows sweep the
// caches first, for both sizes alike, so that they compare the work and not
// the cache.
//
// Names: BM_<operation>/<pages>/<what came before>.

#include "document/document_fixtures.h"
#include "features/document/service/document_service.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

using namespace quillory;

namespace {

const DocumentService& service()
{
    return DocumentService::instance();
}

QString blockId(int page, const char* kind)
{
    return QStringLiteral("pg%1-%2").arg(page).arg(QLatin1String(kind));
}

// The document as read from its JSON form, once per size: reading builds
// what look-ups need, as the workspace's reads do.
const Json& jsonOf(int pages)
{
    static std::map<int, Json> cache;
    auto it = cache.find(pages);
    if (it == cache.end())
        it = cache.emplace(pages, testing::largeDocument(pages)->toJson()).first;
    return it->second;
}

const DocumentPtr& loaded(int pages)
{
    static std::map<int, DocumentPtr> cache;
    auto it = cache.find(pages);
    if (it == cache.end())
        it = cache.emplace(pages, QuillDocument::fromJson(jsonOf(pages))).first;
    return it->second;
}

using Make = std::function<DocOperation(int pages)>;

// The operations timed, each aimed at the middle of the document.
const std::vector<std::pair<std::string, Make>>& operations()
{
    static const std::vector<std::pair<std::string, Make>> all = {
        {"UpdateBlock",
         [](int n) {
             return UpdateBlock{std::make_shared<ParagraphBlock>(blockId(n / 2, "p"), QStringLiteral("Aggiornato."))};
         }},
        {"InsertBlock",
         [](int n) {
             return InsertBlock{n / 2, std::make_shared<ParagraphBlock>(QStringLiteral("nuovo"), QStringLiteral("Nuovo.")), 3};
         }},
        {"RemoveBlock", [](int n) { return RemoveBlock{blockId(n / 2, "q")}; }},
        {"MoveBlock", [](int n) { return MoveBlock{blockId(n / 2, "c"), -2}; }},
        {"AddPage",
         [](int n) {
             return AddPage{testing::page(QStringLiteral("nuova"), QStringLiteral("Nuova"),
                                          {testing::paragraph(QStringLiteral("np"), QStringLiteral("Testo."))}),
                            n / 2};
         }},
        {"DeletePage", [](int n) { return DeletePage{n / 2}; }},
        {"MovePage", [](int n) { return MovePage{n / 2, n / 4}; }},
        {"UpdatePage",
         [](int n) {
             return UpdatePage{n / 2, QStringLiteral("Titolo"), std::nullopt,
                               BlockList({testing::paragraph(QStringLiteral("solo"), QStringLiteral("Unico blocco."))})};
         }},
        {"ReplaceTextOnePage",
         [](int n) { return ReplaceText{QStringLiteral("accordo"), QStringLiteral("patto"), n / 2}; }},
        {"SetTheme", [](int) { return SetTheme{DocTheme(0xFF1D4ED8, QStringLiteral("Studio"))}; }},
        {"UpdateMetadata", [](int) { return UpdateMetadata{QStringLiteral("Nuovo titolo")}; }},
    };
    return all;
}

// What came before the timed operation: nothing since the read, or one
// edit away from the middle of the document.
const std::vector<std::pair<std::string, Make>>& befores()
{
    static const std::vector<std::pair<std::string, Make>> all = {
        {"loaded", nullptr},
        {"afterAddPage",
         [](int) {
             return AddPage{testing::page(QStringLiteral("prima"), QStringLiteral("Prima"),
                                          {testing::paragraph(QStringLiteral("pp"), QStringLiteral("Testo."))}),
                            1};
         }},
        {"afterDeletePage", [](int) { return DeletePage{0}; }},
        {"afterMovePage", [](int n) { return MovePage{0, n - 1}; }},
        {"afterInsertBlock",
         [](int n) {
             return InsertBlock{n - 1, std::make_shared<ParagraphBlock>(QStringLiteral("in"), QStringLiteral("Nuovo.")), 0};
         }},
        {"afterRemoveBlock", [](int n) { return RemoveBlock{blockId(n - 1, "l")}; }},
        {"afterMoveBlock", [](int n) { return MoveBlock{blockId(n - 1, "t"), 2}; }},
        {"afterUpdatePage",
         [](int n) {
             return UpdatePage{n - 1, std::nullopt, std::nullopt,
                               BlockList({testing::paragraph(QStringLiteral("u"), QStringLiteral("Altro."))})};
         }},
    };
    return all;
}

void sweepCaches()
{
    static std::vector<char> junk(64 << 20);
    for (std::size_t i = 0; i < junk.size(); i += 64)
        junk[i] = char(junk[i] + 1);
    benchmark::ClobberMemory();
}

// Times `work` on a document that has just come out of the read or of the
// edit before: nothing has looked anything up in it yet.
void timeAfter(benchmark::State& state, int pages, const Make& before,
               const std::function<void(const DocumentPtr&)>& work)
{
    const std::optional<DocOperation> first = before ? std::optional(before(pages)) : std::nullopt;
    const DocumentPtr base = loaded(pages);
    for (auto _ : state) {
        const DocumentPtr doc = first ? service().apply(base, *first) : QuillDocument::fromJson(jsonOf(pages));
        if (!first)
            sweepCaches();
        const auto start = std::chrono::steady_clock::now();
        work(doc);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

// The same look-up by hand: every block of every page until the id.
void BM_PlainScan(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const DocumentPtr doc = loaded(pages);
    const QString id = blockId(pages / 2, "p");
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t p = 0; p < doc->pages().size() && !found; ++p)
            for (const BlockPtr& b : doc->pages()[p]->blocks())
                if (b->id() == id) {
                    found = p + 1;
                    break;
                }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainScan)->Arg(5)->Arg(500);

// A chain of edits: each one applies to the result of the one before.
void BM_UpdateBlockChain(benchmark::State& state)
{
    const int pages = int(state.range(0));
    DocumentPtr doc = loaded(pages);
    const BlockPtr block = std::make_shared<ParagraphBlock>(blockId(pages / 2, "p"), QStringLiteral("Aggiornato."));
    for (auto _ : state)
        doc = service().apply(doc, UpdateBlock{block});
}
BENCHMARK(BM_UpdateBlockChain)->Arg(5)->Arg(500);

} // namespace

int main(int argc, char** argv)
{
    auto add = [](const std::string& name, int pages, const Make& before, std::function<void(const DocumentPtr&)> work) {
        // A read and a sweep of the caches take a while: fewer rounds.
        const int rounds = before ? 3000 : 60;
        benchmark::RegisterBenchmark(name.c_str(), [pages, before, work](benchmark::State& s) {
            timeAfter(s, pages, before, work);
        })
            ->UseManualTime()
            ->Iterations(rounds)
            ->Unit(benchmark::kMicrosecond);
    };
    for (const int pages : {5, 500}) {
        for (const auto& [beforeName, before] : befores()) {
            const QString id = blockId(pages / 2, "p");
            add("BM_FindBlock/" + std::to_string(pages) + "/" + beforeName, pages, before,
                [id](const DocumentPtr& doc) { benchmark::DoNotOptimize(doc->findBlock(id)); });
        }
    }
    for (const auto& [opName, operation] : operations()) {
        for (const int pages : {5, 500}) {
            const DocOperation op = operation(pages);
            for (const auto& [beforeName, before] : befores())
                add("BM_" + opName + "/" + std::to_string(pages) + "/" + beforeName, pages, before,
                    [op](const DocumentPtr& doc) { benchmark::DoNotOptimize(service().apply(doc, op)); });
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
