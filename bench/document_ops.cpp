// links: q_document
// One UpdateBlock (a block in the middle page) on documents of 5 and 500
// pages: the cost should barely grow with the document, since only the page
// list's chunk table, one chunk and one page are copied.

#include "document/document_fixtures.h"
#include "features/document/service/document_service.h"

#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

void BM_UpdateBlock(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const DocumentPtr doc = testing::largeDocument(pages);
    const QString target = QStringLiteral("pg%1-p").arg(pages / 2);
    const BlockPtr block = std::make_shared<ParagraphBlock>(target, QStringLiteral("Testo aggiornato."));
    const DocumentService& service = DocumentService::instance();
    service.apply(doc, UpdateBlock{block}); // first look-up, as any editing session has had
    for (auto _ : state)
        benchmark::DoNotOptimize(service.apply(doc, UpdateBlock{block}));
}
BENCHMARK(BM_UpdateBlock)->Arg(5)->Arg(500);

// A chain of edits: each one applies to the result of the one before.
void BM_UpdateBlockChain(benchmark::State& state)
{
    const int pages = int(state.range(0));
    DocumentPtr doc = testing::largeDocument(pages);
    const QString target = QStringLiteral("pg%1-p").arg(pages / 2);
    const BlockPtr block = std::make_shared<ParagraphBlock>(target, QStringLiteral("Testo aggiornato."));
    const DocumentService& service = DocumentService::instance();
    for (auto _ : state)
        doc = service.apply(doc, UpdateBlock{block});
}
BENCHMARK(BM_UpdateBlockChain)->Arg(5)->Arg(500);

} // namespace

BENCHMARK_MAIN();
