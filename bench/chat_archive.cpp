// links: q_agent
// Saving and restoring one thread of 5,000 transcript messages: a mix of
// prompts, long markdown replies, tool-call cards and progress cards. The
// save is timed whole (payload, encoding, temporary file, flush, rename) and
// without the file, which shows what the disk adds.
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

std::vector<ChatMessage> thread(int count)
{
    ChatClock clock(1'780'000'000'000);
    ChatCards cards(clock);
    const QString reply = QStringLiteral(
        "## Clausola di recesso\n\nIl conduttore può recedere dal contratto con un preavviso di **sei mesi**, "
        "comunicato con lettera raccomandata. Restano salvi gli obblighi maturati fino alla data di efficacia "
        "del recesso [Codice civile, p. 12]. Le parti concordano inoltre che:\n\n- il deposito cauzionale è "
        "restituito entro trenta giorni;\n- le spese di registrazione sono divise a metà;\n- ogni modifica "
        "richiede la forma scritta.\n");
    Json steps = Json::array();
    for (int s = 0; s < 10; ++s)
        steps.push_back({{"kind", "writing"}, {"label", "Preparo il documento"}, {"detail", "Pagina " + std::to_string(s)}, {"at", s}});
    std::vector<ChatMessage> out;
    out.reserve(std::size_t(count));
    for (int i = 0; out.size() < std::size_t(count); ++i) {
        out.push_back(cards.prompt(QStringLiteral("Rivedi la clausola %1 e aggiorna la pagina").arg(i)));
        out.push_back(ChatCards::reply(clock.id(u"a"), clock.stamp(), reply, false));
        const AgentToolCall call{QStringLiteral("call-%1").arg(i), QStringLiteral("update_block"),
                                 Json{{"blockId", "b" + std::to_string(i)}, {"text", reply.left(200).toStdString()}}};
        out.push_back(ChatCards::toolCall(clock.id(u"t"), clock.stamp(), call, QStringLiteral("Aggiorno il blocco"),
                                          QStringLiteral("done"), QStringLiteral("Blocco aggiornato"), 35));
        out.push_back(ChatCards::progress(clock.id(u"progress"), clock.stamp(), steps, false, 42, QStringLiteral("done")));
        out.push_back(cards.note(QStringLiteral("Fatto.")));
    }
    out.resize(std::size_t(count));
    return out;
}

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
