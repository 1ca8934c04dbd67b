/*
 * Carries a tool call from the agent's request to the report sent back. run passes the call to the
 * receipts, whose callback is execute; that asks for approval where needed, pauses, tests the
 * document against baseline_, dispatches to the companion or the document executor and shows the
 * outcome. A turn may end while a call is suspended, so live() is read again before anything is
 * reported, and an empty outcome means there is nothing to report. baseline_ is shared by the
 * calls of the turn and moves on with each successful changing call.
 */
#include "features/agent/tools/tool_runner.h"

#include "core/platform/debug_output.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/chat/tool_result_cards.h"
#include "features/agent/session/running_turn.h"
#include "features/agent/session/turn_surface.h"
#include "features/agent/tools/approvals.h"
#include "features/agent/tools/describe_tool_call.h"
#include "features/agent/tools/tool_catalogue.h"
#include "features/agent/tools/tool_spec.h"
#include "features/document/export/snapshot_store.h"
#include "l10n/app_localizations.h"

namespace quillory {

namespace {

QString utf8Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const QString& failedDetail()
{
    static const QString text = utf8Text("Operazione non riuscita. I dettagli sono disponibili nel registro delle attività.");
    return text;
}

const QString& failedLog()
{
    static const QString text = utf8Text("Operazione non riuscita");
    return text;
}

// Resumes on a later turn of the event loop: an answer given inside another
// operation (a stop of the turn) is acted on once that operation is over.
Task<> nextLoopTurn()
{
    OneShot<void> shot;
    detail::postToMainThread([shot] { shot.resolve(); });
    co_await shot;
}

// One tool card and the facts it shows.
struct ToolCard {
    std::shared_ptr<ChatTranscript> chat;
    QString id;
    DateTime time;
    AgentToolCall call;
    QString title;

    // The first call adds the message, since no message has this id yet; later calls replace it in
    // place. The id and time are fixed when the card is made, so a finished call keeps its
    // position and its starting time.
    void show(const QString& status, const QString& detail, std::optional<std::int64_t> ms) const
    {
        ChatMessage message = ChatCards::toolCall(id, time, call, title, status, detail, ms);
        if (!chat->replace(id, message))
            chat->add(std::move(message));
    }
};

// Asks the user to approve the call and returns the answer ("approved",
// "expired" or a refusal), on a later turn of the loop.
Task<QString> askApproval(const ToolRunner::Parts& parts, AgentToolCall call, QString title)
{
    TurnSurface& surface = *parts.surface;
    const AppLocalizations& l10n = surface.l10n();
    Task<QString> answer = parts.approvals->ask(call, title, parts.host->activeDocument(), l10n);
    surface.phase(AgentPhase::waiting, l10n.toolActivityWaitingApproval());
    surface.log(QStringLiteral("approval"), l10n.toolWaitingApproval(title));
    const QString outcome = co_await std::move(answer);
    co_await nextLoopTurn();
    co_return outcome;
}

ToolResult notApproved(bool expired)
{
    return ToolResult::failure(
        expired ? utf8Text("L'utente non ha risposto in tempo: l'azione non è stata eseguita. Non riproporla, "
                    "chiedi se procedere.")
                : utf8Text("L'utente ha rifiutato questa azione."));
}

ToolResult documentChangedMeanwhile()
{
    return ToolResult::failure(utf8Text("Il documento è cambiato dopo la richiesta. Nessuna modifica applicata: "
                                        "chiedi di avviare una nuova richiesta sul documento aggiornato."));
}

// A finished call: the documents around it, whether it may change them, its time.
struct FinishedCall {
    DocumentPtr before;
    DocumentPtr after;
    bool mutates = false;
    std::int64_t ms = 0;
};

// Shows a finished call: its card and log line, the change recorded for the
// turn, the cards of its result, and the preview moved to what it touched.
void showOutcome(const ToolRunner::Parts& parts, const ToolCard& card, const ToolResult& result, const FinishedCall& docs)
{
    TurnSurface& surface = *parts.surface;
    // The card of a failed call shows only the generic text. The tool's own reason stays in
    // result.summary, which reaches the log entry below through toJson and the agent through the
    // returned result.
    if (result.ok)
        card.show(QStringLiteral("done"), result.summary, docs.ms);
    else
        card.show(QStringLiteral("error"), failedDetail(), docs.ms);
    if (result.ok)
        surface.log(QStringLiteral("result"), result.summary, result.toJson());
    else
        surface.log(QStringLiteral("error"), failedLog(), result.toJson());

    const DocumentPtr& before = docs.before;
    const DocumentPtr& after = docs.after;
    // Only a successful changing call that leaves another version of the same document counts as a
    // change. A tool that made or opened a different document leaves another id, so there is no
    // before and after to pair.
    if (result.ok && docs.mutates && before && after && before->id() == after->id() && before != after)
        parts.turn->record(before, after);

    // Without a snapshot store a version is still named by its key, so the cards can be built
    // though nothing is stored.
    PutVersion put = [snapshots = parts.snapshots](const DocumentPtr& document) {
        return snapshots ? snapshots->put(document) : versionKey(*document);
    };
    const ToolResultFacts facts{result.ok, result.focus, result.data.value_or(Json()), docs.mutates};
    // Runs for failed calls too; facts carries ok, and an unset data goes in as JSON null.
    for (const UiComponent& component : presentToolResult(after, before, card.call, facts, put)) {
        Json props = component.props;
        if (component.component == QLatin1String("pdf_diff"))
            props["workflowDetail"] = true;
        surface.addComponent(component.component, props);
    }
    if (result.ok && result.focus && after)
        surface.reveal(after->id(), *result.focus);
}

// A call never leaves its card running: a stop shows as stopped, a crash
// as a failure whose reason is in the log.
void showFailure(TurnSurface& surface, const ToolCard& card, const std::exception_ptr& failure, std::int64_t ms)
{
    if (isCancellation(failure)) {
        card.show(QStringLiteral("rejected"), surface.l10n().toolStopped(), std::nullopt);
        return;
    }
    const QString reason = errorText(failure);
    debugLine(QStringLiteral("tool %1 crashed: %2").arg(card.call.name, reason));
    card.show(QStringLiteral("error"), failedDetail(), ms);
    surface.log(QStringLiteral("error"), failedLog(),
                Json{{"tool", json::toStd(card.call.name)}, {"error", json::toStd(reason)}});
}

} // namespace

// Compares content, not identity: two document objects with the same JSON count as unchanged. No
// document gives "null", so a turn begun without one matches as long as none is open.
QString documentFingerprint(const DocumentPtr& document)
{
    return document ? json::toQString(json::dump(document->toJson())) : QStringLiteral("null");
}

// The initialisers read parts_, not parts, which has been moved from by then. This relies on
// parts_ being declared before the other members. The host must not be null, as it is dereferenced
// here.
ToolRunner::ToolRunner(Parts parts)
    : parts_(std::move(parts)),
      scheduler_(parts_.scheduler ? *parts_.scheduler : Scheduler::system()),
      executor_(parts_.host),
      baseline_(documentFingerprint(parts_.host->activeDocument()))
{
}

Task<> ToolRunner::run(AgentToolCall call)
{
    // The static coroutine receives an owning pointer, so its frame keeps the runner alive across
    // suspensions. shared_from_this needs the runner to be held by a shared_ptr already.
    return runCall(shared_from_this(), std::move(call));
}

Task<> ToolRunner::runCall(std::shared_ptr<ToolRunner> self, AgentToolCall call)
{
    // Bound first: no temporaries inside a co_await expression (GCC 12).
    ActionReceipts::RunFn perform = [self, call]() { return execute(self, call); };
    Task<ActionReceipts::Outcome> receipt = self->receipts_.once(call, std::move(perform));
    const ActionReceipts::Outcome outcome = co_await std::move(receipt);
    if (!outcome)
        co_return;
    const std::shared_ptr<TurnSurface> surface = self->parts_.surface;
    if (!surface->live())
        co_return;
    Task<> reporting = surface->report(call, *outcome);
    co_await std::move(reporting);
    // Reporting suspends, and the turn may have ended in the meantime; the phase must not go back
    // to thinking then.
    if (surface->live())
        surface->phase(AgentPhase::thinking, surface->l10n().toolActivityReviewing());
}

Task<ActionReceipts::Outcome> ToolRunner::execute(std::shared_ptr<ToolRunner> self, AgentToolCall call)
{
    const Parts& parts = self->parts_;
    TurnSurface& surface = *parts.surface;
    const AppLocalizations& l10n = surface.l10n();
    // Null for a name the catalogue lacks; mutates is then false and dispatch decides who answers
    // the call.
    const ToolSpec* spec = toolSpec(call.name);
    const bool mutates = spec && spec->mutates;

    ToolCard card{surface.chat(), parts.clock->id(u"t"), parts.clock->stamp(), call,
                  describeToolCall(l10n, call.name, call.arguments)};
    parts.turn->addTool();
    card.show(QStringLiteral("running"), QString(), std::nullopt);
    surface.log(QStringLiteral("tool"), card.title, call.arguments);

    // Set only just before the tool runs, so the wait for approval and the pause do not count.
    // Started at 5000 and finished at 5120 gives 120 ms; a clock set back to 4990 gives -10,
    // raised to 0. A failure before the start also gives 0.
    std::optional<std::int64_t> startedMs;
    auto elapsed = [&self, &startedMs]() -> std::int64_t {
        return startedMs ? std::max<std::int64_t>(0, self->scheduler_.nowMs() - *startedMs) : 0;
    };
    std::exception_ptr failure;
    try {
        if (spec && spec->requiresApproval) {
            Task<QString> asking = askApproval(parts, call, card.title);
            const QString outcome = co_await std::move(asking);
            if (outcome != QLatin1String("approved")) {
                const bool expired = outcome == QLatin1String("expired");
                // Shown before the live() test, so that the card leaves its running state even
                // when the turn is over. While the turn is live the refusal is returned as an
                // ordinary failed result, which tells the agent why nothing happened.
                card.show(QStringLiteral("rejected"), expired ? l10n.toolNoAnswerInTime() : l10n.toolNotApproved(),
                          std::nullopt);
                if (!surface.live())
                    co_return std::nullopt;
                co_return notApproved(expired);
            }
        }
        surface.phase(AgentPhase::working, mutates ? l10n.toolActivityPreparing() : l10n.toolActivityChecking());
        const CancelToken never;
        // Nothing cancels this token, so a stop during the pause does not cut it short; the live()
        // test right after it is what keeps the tool from running.
        co_await delay(kPauseMs, never, self->scheduler_);
        if (!surface.live()) {
            card.show(QStringLiteral("rejected"), l10n.toolStopped(), std::nullopt);
            co_return std::nullopt;
        }
        // Read after the approval and the pause, because the document may have been edited during
        // either.
        const DocumentPtr before = parts.host->activeDocument();
        startedMs = self->scheduler_.nowMs();
        ToolResult result;
        // With a baseline of A, an edit to B while the approval is pending makes the fingerprints
        // differ, and the call is refused without being dispatched. Tools that change nothing skip
        // the test and read whatever is open.
        if (mutates && documentFingerprint(before) != self->baseline_) {
            result = documentChangedMeanwhile();
        } else {
            Task<ToolResult> dispatched = self->dispatch(call);
            result = co_await std::move(dispatched);
        }

        const DocumentPtr after = parts.host->activeDocument();
        // The turn's own edits must not look like foreign ones. If this call turned A into B, the
        // baseline becomes B and the next changing call passes; left at A, it would be refused. A
        // failed call leaves the baseline alone.
        if (result.ok && mutates)
            self->baseline_ = documentFingerprint(after);
        showOutcome(parts, card, result, {before, after, mutates, elapsed()});
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // The card is settled first, then the same exception goes on to whoever awaits this task.
    showFailure(surface, card, failure, elapsed());
    std::rethrow_exception(failure);
}

// Takes the call by reference and uses this across suspensions; both hold because execute owns the
// call and the runner and awaits this task to its end.
Task<ToolResult> ToolRunner::dispatch(const AgentToolCall& call)
{
    // A name the catalogue lacks goes by its prefix: the companion answers
    // for tools of its own that it does not know.
    static const CompanionTool unlisted;
    const ToolDefinition* tool = toolDefinition(call.name);
    const CompanionTool* companion = tool ? std::get_if<CompanionTool>(&tool->handler)
                                     : call.name.startsWith(QLatin1String("whatsapp_")) ? &unlisted
                                                                                        : nullptr;
    // Also taken by an unlisted name without the prefix, which the document executor then answers.
    if (!companion) {
        Task<ToolResult> executed = executor_.execute(call);
        co_return co_await std::move(executed);
    }
    if (!parts_.whatsapp)
        co_return ToolResult::failure(utf8Text("WhatsApp non disponibile."));
    if (companion->onlyToFoundContact) {
        // Only to a contact that a search of this program run returned.
        const Json* contact = nullptr;
        if (call.arguments.is_object()) {
            auto it = call.arguments.find("contactId");
            if (it != call.arguments.end() && it->is_string())
                contact = &*it;
        }
        // A missing, null or non-string contactId, or arguments that are no object, end up as an
        // empty id, which is refused below like an unknown one.
        const QString contactId = contact ? json::toQString(contact->get<std::string>()) : QString();
        if (!parts_.contacts || contactId.isEmpty() || !parts_.contacts->knows(contactId))
            co_return ToolResult::failure(
                utf8Text("Il contatto \"") + contactId +
                utf8Text("\" non è stato trovato con whatsapp_find_contact in questa sessione dell'app: cercalo prima e usa "
                  "l'ID restituito. Nessun messaggio inviato."));
    }
    Task<ToolResult> sent = parts_.whatsapp(call);
    const ToolResult result = co_await std::move(sent);
    // Remembered before the result is returned, so a send that follows the search can already pass
    // the contact check.
    if (companion->findsContacts && parts_.contacts)
        parts_.contacts->remember(result);
    co_return result;
}

} // namespace quillory
