// links: q_agent
// Saving and restoring one thread of 5,000 transcript messages: a mix of
// prompts, long markdown replies, tool-call cards and progress cards. The
// save is timed whole (payload, encoding, temporary file, flush, rename) and
// without the file, which shows what the disk adds.
#include "bench_transcript.h"

#include "features/agent/chat/chat_archive.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

std::vector<ChatMessage> thread(int count) { return benchTranscript(count); }

void saveThread(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = std::make_shared<LocalStore>(dir.path());
    ChatArchive archive(store);
    const std::vector<ChatMessage> messages = thread(int(state.range(0)));
    for (auto _ : state)
        archive.write(QStringLiteral("t1"), messages, {});
    state.counters["bytes"] = double(LocalStore::encode(ChatArchive::toJson(messages, {})).size());
}

void encodeThread(benchmark::State& state)
{
    const std::vector<ChatMessage> messages = thread(int(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes = LocalStore::encode(ChatArchive::toJson(messages, {}));
        benchmark::DoNotOptimize(bytes);
    }
}

void restoreThread(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = std::make_shared<LocalStore>(dir.path());
    ChatArchive archive(store);
    archive.write(QStringLiteral("t1"), thread(int(state.range(0))), {});
    for (auto _ : state) {
        std::optional<ChatArchiveContent> back = archive.read(QStringLiteral("t1"));
        benchmark::DoNotOptimize(back);
    }
}

} // namespace

BENCHMARK(saveThread)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(encodeThread)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreThread)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
