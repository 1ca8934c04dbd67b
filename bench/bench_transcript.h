/*
 * Builds a chat history of a chosen length from fixed sample text. Each pass of the loop adds the
 * same five kinds of message, with the pass number worked into the prompt and the tool call. The
 * reply text and the progress steps are made once, before the loop, and used again in each pass.
 */
#pragma once

// A transcript as a long day of work leaves it: in turn a prompt, a long
// markdown reply, a tool-call card, a progress card and a note.
#include "features/agent/chat/chat_cards.h"

#include <vector>

namespace quillory {

// count must not be negative: converted to std::size_t it would become a huge number. Zero gives
// an empty vector.
inline std::vector<ChatMessage> benchTranscript(int count)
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
    // The size is tested once per pass, so the loop can overshoot by up to four messages. For
    // count 12 it runs three times and makes 15.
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
    // Cuts off the surplus; with count 12 the last round keeps just its prompt and reply.
    out.resize(std::size_t(count));
    return out;
}

} // namespace quillory
