// links: q_agent
// Parse throughput of a run's event stream: the full stream rules (line
// splitting, UTF-8 check, event building) against plain JSON parsing of the
// same lines.
#include "features/agent/domain/agent_run_stream.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace quillory;

namespace {

// Both benchmarks work on the same 100,000 generated events, built once in function-local statics.
// One list holds a JSON text per event, and one buffer joins them with newlines. The stream
// benchmark cuts the buffer into byte chunks and feeds them in order to a fresh AgentRunStream,
// then finishes it; the plain one hands each string to nlohmann::json. Both count the same items
// and bytes per iteration, so their rates can be compared directly.
constexpr int kEvents = 100000;

// A mix of the event kinds as a run produces them: mostly text deltas, with
// status lines, tool calls, cards, evidence and keep-alives.
const std::vector<std::string>& lines()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        out.reserve(kEvents);
        // Stops one short of kEvents: the closing done event makes up the count.
        for (int i = 0; i < kEvents - 1; ++i) {
            // Of every ten events six are text, and one each is a status, a tool call, a card, and
            // a keep-alive or evidence.
            switch (i % 10) {
            case 0:
                out.push_back(R"({"type":"status","label":"Leggo il documento","kind":"reading","detail":"pagina )"
                    + std::to_string(i % 30) + R"(","quiet":false})");
                break;
            case 3:
                out.push_back(R"({"type":"tool_call","id":"call_)" + std::to_string(i)
                    + R"(","name":"update_block","arguments":{"pageIndex":2,"blockId":"b7","block":{"type":"paragraph","text":"Il presente contratto è regolato dalla legge italiana."}}})");
                break;
            case 6:
                out.push_back(R"({"type":"ui","component":"norm","props":{"title":"Art. 1453 c.c.","items":[1,2,3],"quote":"«Nei contratti con prestazioni corrispettive»"}})");
                break;
            case 8:
                // Takes turns within this case: 8 and 28 give a keep-alive, 18 and 38 evidence.
                out.push_back(i % 20 == 8 ? R"({"type":"keepalive"})"
                                          : R"({"type":"evidence","audit":{"claims":[{"text":"x","sources":["a.pdf"]}]}})");
                break;
            default:
                out.push_back(R"({"type":"text","text":"La clausola risolutiva espressa consente )" + std::to_string(i) + R"( "})");
            }
        }
        out.push_back(R"({"type":"done"})");
        return out;
    }();
    return all;
}

const std::string& body()
{
    static const std::string all = [] {
        std::string out;
        for (const std::string& l : lines())
            out += l + '\n';
        return out;
    }();
    return all;
}

AgentStreamTexts texts()
{
    return AgentStreamTexts{
        [](const QString& d) { return QStringLiteral("broken: ") + d; },
        [] { return QStringLiteral("silent"); },
        [] { return QStringLiteral("ended"); },
        [] { return QStringLiteral("unknown"); },
    };
}

void BM_RunStream(benchmark::State& state)
{
    const std::string& b = body();
    // Chunks are cut by bytes, not lines, so an event or a two-byte character such as è can be
    // split between two feeds.
    const std::size_t chunk = std::size_t(state.range(0));
    std::size_t delivered = 0;
    for (auto _ : state) {
        AgentRunStream stream(texts());
        // Reset for each pass, so the events counter shows one pass and not the sum of all.
        delivered = 0;
        for (std::size_t i = 0; i < b.size(); i += chunk) {
            const std::size_t n = std::min(chunk, b.size() - i);
            delivered += stream.feed(QByteArrayView(b.data() + i, qsizetype(n))).size();
        }
        delivered += stream.finish().size();
        benchmark::DoNotOptimize(delivered);
    }
    state.counters["events"] = double(delivered);
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(state.iterations() * std::int64_t(b.size()));
}
BENCHMARK(BM_RunStream)->Arg(16384)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_PlainJsonParse(benchmark::State& state)
{
    const std::vector<std::string>& all = lines();
    for (auto _ : state) {
        for (const std::string& l : all) {
            nlohmann::json j = nlohmann::json::parse(l);
            benchmark::DoNotOptimize(j);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    // The newlines are counted here too, though the parser never sees them, to match the stream's
    // byte total. If body() is first built here, the timed loop is already over.
    state.SetBytesProcessed(state.iterations() * std::int64_t(body().size()));
}
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
