// links: q_agent
// Splitting a streamed reply into checked UTF-8 lines: many short event lines
// in network-sized chunks, and one long line arriving in small chunks.
#include "features/agent/data/http_line_reader.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray eventLines(int count)
{
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += "{\"type\":\"text\",\"text\":\"Il contratto è stato aggiornato, pagina " + QByteArray::number(i) + "\"}\n";
    return body;
}

void splitInChunks(benchmark::State& state, const QByteArray& body, qsizetype chunk)
{
    for (auto _ : state) {
        quillory::HttpLineReader reader;
        qsizetype lines = 0;
        for (qsizetype i = 0; i < body.size(); i += chunk)
            lines += reader.feed(body.mid(i, chunk)).size();
        lines += reader.finish().size();
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}

void BM_ShortLines16KiBChunks(benchmark::State& state)
{
    static const QByteArray body = eventLines(20000);
    splitInChunks(state, body, 16384);
}
BENCHMARK(BM_ShortLines16KiBChunks);

void BM_OneMegabyteLine1KiBChunks(benchmark::State& state)
{
    static const QByteArray body = QByteArray(1024 * 1024, 'x') + "\n";
    splitInChunks(state, body, 1024);
}
BENCHMARK(BM_OneMegabyteLine1KiBChunks);

} // namespace

BENCHMARK_MAIN();
