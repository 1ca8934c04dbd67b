/*
 * Remembers each call id with its fingerprint and outcome, so a repeated id does not run again.
 * once enters a new id in entries_ and hands the run to settle, which stores the result and
 * completes the entry; a repeat goes to wait or refused. Entries are not removed, so a failed or
 * abandoned run also keeps its outcome for repeats.
 */
#include "features/agent/tools/action_receipts.h"

namespace quillory {

QString ActionReceipts::fingerprint(const AgentToolCall& call)
{
    return json::toQString(json::dump(Json::array({json::toStd(call.name), call.arguments})));
}

Task<ActionReceipts::Outcome> ActionReceipts::once(AgentToolCall call, RunFn run)
{
    const QString print = fingerprint(call);
    if (auto existing = entries_.value(call.id)) {
        if (existing->fingerprint != print)
            return refused();
        return wait(existing);
    }
    auto entry = std::make_shared<Entry>();
    entry->fingerprint = print;
    // Entered before the run starts, so a repeat that arrives during it finds the entry and waits.
    entries_.insert(call.id, entry);
    return settle(entry, std::move(run));
}

Task<ActionReceipts::Outcome> ActionReceipts::settle(std::shared_ptr<Entry> entry, RunFn run)
{
    Outcome outcome;
    // run() is called inside the try, so an error thrown before it returns a task is caught as
    // well.
    try {
        Task<Outcome> running = run();
        outcome = co_await std::move(running);
    } catch (...) {
        const auto error = std::current_exception();
        // An abandoned run has no result; anything else is an interrupted action.
        if (!isCancellation(error))
            outcome = ToolResult::failure(
                QString::fromUtf8("Azione interrotta: verifica il documento prima di riprovare."));
    }
    // A flag of its own is needed because an abandoned run finishes with an empty outcome.
    entry->finished = true;
    entry->outcome = outcome;
    entry->done.complete(outcome);
    co_return outcome;
}

Task<ActionReceipts::Outcome> ActionReceipts::refused()
{
    co_return ToolResult::failure(
        QString::fromUtf8("Identificativo di azione riutilizzato con contenuto diverso: azione non eseguita."));
}

Task<ActionReceipts::Outcome> ActionReceipts::wait(std::shared_ptr<Entry> entry)
{
    if (entry->finished)
        co_return entry->outcome;
    // Bound first: no temporaries inside a co_await expression (GCC 12).
    Task<Outcome> finished = entry->done.future();
    co_return co_await std::move(finished);
}

} // namespace quillory
