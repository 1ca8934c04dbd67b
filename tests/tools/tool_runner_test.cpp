/*
 * Runs agent tool calls through the runner and checks the traces they leave: the result reported
 * to the service, the chat card, the log, the phases, the page reveals and the host's document.
 * Most tests call run(), which returns once the call has ended; those that must act in the middle
 * of a call use start() and then wait on its done flag. Calls in one test share the runner, the
 * surface and the document, so their order matters and reported results pile up. Turning
 * surface->alive off plays the stop of a turn, and calling makeRunner() again starts from the
 * document the host holds at that moment.
 */
#include "runner_fixture.h"

#include "core/platform/debug_output.h"
#include "features/agent/tools/describe_tool_call.h"
#include "features/agent/tools/tool_catalogue.h"
#include "support/qt_print.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace quillory::testing {
namespace {

// A call started without waiting for it (approvals hold it back).
struct Started {
    // Shared with the coroutine in drive(), so the flag stays valid when Started is returned by
    // value from start().
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    Task<> task;
};

// Both parameters are taken by value, so the coroutine frame owns them and outlives the caller's
// temporaries. The flag turns true only after the awaited call has finished.
Task<> drive(Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

class ToolRunnerTest : public RunnerTest {
protected:
    // Returns while the call may still be held back. The caller has to let it move on, usually
    // with waitUntil on done, before checking its final card.
    Started start(const AgentToolCall& c)
    {
        Started started;
        started.task = drive(runner->run(c), started.done);
        return started;
    }

    const Json* toolCard(const QString& title) const
    {
        for (const ChatMessage& message : chat->messages()) {
            if (message.resultKind() == QLatin1String("tool_call") && message.text == title)
                return message.resultData();
        }
        return nullptr;
    }

    // Needs at least one tool card, since back() on an empty list is undefined. The Json is a
    // copy, so a card read earlier does not show later changes; call this again after the call has
    // moved on.
    Json lastToolCard() const { return cards("tool_call").back(); }

    // An empty string means that nothing is waiting, which is what the waitUntil conditions test
    // for. With several approvals waiting, only the first is returned.
    QString pendingApproval() const
    {
        const QStringList ids = approvals->pendingIds();
        return ids.isEmpty() ? QString() : ids.front();
    }
};

// One row of the turn below: the call to make and the traces it must leave.
struct TurnStep {
    const char* id;
    const char* tool;
    const char* arguments;
    bool ok;
    // Expected in the reported result in either case. For a failing step the card shows a general
    // message instead of this text.
    QString summary;
    // Without a value the result must lack the focusPage key altogether and no page may be
    // revealed.
    std::optional<int> focus;
    // The result card the step adds, or "" for none.
    const char* card;
};

// The tools of one turn, one after the other on the same document, each
// reported to the service in order with its card, log and focus.
TEST_F(ToolRunnerTest, aTurnRunsEachDocumentToolAndReportsItsResult)
{
    // The rows build on each other and cannot be reordered freely. c2 adds page 4, which c3
    // renames; c5 adds block 3 to page 1, which c6 rewrites and c7 removes again; c15 opens a new
    // document, so page 1 in c16 belongs to that one. c14 fails on purpose, because page 2 has two
    // blocks and not seven.
    const std::vector<TurnStep> steps = {
        {"c1", "read_document", "{}", true, QStringLiteral("Lette 3 pagine"), std::nullopt, ""},
        {"c2", "add_page", R"({"page":{"title":"Allegati","blocks":[{"type":"paragraph","text":"Elenco"}]}})", true,
         QStringLiteral("Aggiunta la pagina 4"), 4, "pdf_page"},
        {"c3", "update_page", R"({"page":4,"title":"Allegati e documenti"})", true,
         QStringLiteral("Aggiornata la pagina 4"), 4, "pdf_diff"},
        {"c4", "replace_text", R"({"find":"contratto","replace":"accordo","page":2})", true,
         QStringLiteral("Sostituita 1 occorrenza"), 2, "pdf_diff"},
        {"c5", "insert_block", R"({"page":1,"block":{"type":"paragraph","text":"Riservato"}})", true,
         QStringLiteral("Inserito un blocco a pagina 1"), 1, "pdf_diff"},
        {"c6", "update_block", R"({"page":1,"block":3,"content":{"type":"paragraph","text":"Strettamente riservato"}})",
         true, QStringLiteral("Aggiornato il blocco 3 a pagina 1"), 1, "pdf_diff"},
        {"c7", "remove_block", R"({"page":1,"block":3})", true, QStringLiteral("Rimosso il blocco 3 da pagina 1"), 1,
         "pdf_diff"},
        {"c8", "add_table", R"({"page":3,"columns":["Fase","Costo"],"rows":[["Studio","10"]]})", true,
         QStringLiteral("Aggiunta una tabella a pagina 3"), 3, "pdf_diff"},
        {"c9", "add_image", R"({"page":3})", true, QStringLiteral("Aggiunta un'immagine a pagina 3"), 3, "pdf_diff"},
        {"c10", "change_layout", R"({"page":2,"layout":"twoColumn"})", true,
         QStringLiteral("Impaginazione aggiornata a pagina 2"), 2, "pdf_diff"},
        {"c11", "set_theme", R"({"accent":"#0A0B0C"})", true, QStringLiteral("Tema aggiornato"), std::nullopt,
         "pdf_diff"},
        {"c12", "update_metadata", R"({"title":"Parere Alfa rev. 2"})", true, QStringLiteral("Dati aggiornati"),
         std::nullopt, "pdf_diff"},
        {"c13", "export_pdf", "{}", true, QStringLiteral("Salvato in /tmp/Parere Alfa.pdf"), std::nullopt,
         "export_result"},
        {"c14", "update_block", R"({"page":2,"block":7,"content":{}})", false,
         QStringLiteral("Il blocco 7 non esiste a pagina 2 (2 blocchi)."), std::nullopt, ""},
        {"c15", "create_document", R"({"title":"Lettera","pages":[{"title":"Testo"}]})", true,
         QStringLiteral("Creato un documento di 1 pagina"), 1, "document_card"},
        {"c16", "insert_block", R"({"page":1,"block":{"type":"heading","text":"Gentile cliente"}})", true,
         QStringLiteral("Inserito un blocco a pagina 1"), 1, "pdf_diff"},
    };
    // Kept because the host swaps its pointer on each change; the turn must later return this very
    // version as the state before it began.
    const DocumentPtr original = host->document;
    for (const TurnStep& step : steps) {
        SCOPED_TRACE(std::string(step.id) + " " + step.tool);
        // Sizes taken before the call let the checks below tell "exactly one added" from "none
        // added", whatever earlier steps left behind.
        const std::size_t componentsBefore = surface->components.size();
        const std::size_t revealsBefore = surface->reveals.size();
        const AgentToolCall c = call(step.id, step.tool, step.arguments);
        run(c);
        const std::vector<Json> results = reported();
        ASSERT_FALSE(results.empty());
        const Json& last = results.back();
        EXPECT_EQ(last["callId"], step.id);
        EXPECT_EQ(last["result"]["ok"], step.ok);
        EXPECT_EQ(json::toQString(last["result"]["summary"].get<std::string>()), step.summary);
        // Compares presence with presence: the key must be missing, not null, when the step has no
        // focus.
        EXPECT_EQ(last["result"].contains("focusPage"), step.focus.has_value());
        if (step.focus) {
            EXPECT_EQ(last["result"]["focusPage"], *step.focus);
        }

        const Json card = lastToolCard();
        EXPECT_EQ(card["tool"], step.tool);
        EXPECT_EQ(json::toQString(card["title"].get<std::string>()), describeToolCall(*l10n, c.name, c.arguments));
        EXPECT_EQ(card["status"], step.ok ? "done" : "error");
        // On failure the reason stays off the card. For c14 the service is told that block 7 does
        // not exist on page 2, while the card only points to the activity log.
        EXPECT_EQ(json::toQString(card["detail"].get<std::string>()),
                  step.ok ? step.summary
                          : QStringLiteral("Operazione non riuscita. I dettagli sono disponibili nel registro delle "
                                           "attività."));
        // The duration differs from run to run, so only its type is checked.
        EXPECT_TRUE(card["ms"].is_number_integer());
        EXPECT_EQ(card["args"], c.arguments);

        const LogLine& log = surface->logs.back();
        EXPECT_EQ(log.kind, step.ok ? "result" : "error");
        EXPECT_EQ(log.message, step.ok ? step.summary : QStringLiteral("Operazione non riuscita"));
        // The log entry carries the whole reported result, so the reason for a failure can be
        // found there even though its message is general.
        EXPECT_EQ(log.data, last["result"]);

        // An empty card name starts with the terminating zero, so this is false for "" and the
        // step must then add no component.
        if (*step.card) {
            ASSERT_EQ(surface->components.size(), componentsBefore + 1);
            EXPECT_EQ(surface->components.back().first, step.card);
            if (std::string(step.card) == "pdf_diff") {
                EXPECT_EQ(surface->components.back().second["workflowDetail"], true);
            }
        } else {
            EXPECT_EQ(surface->components.size(), componentsBefore);
        }
        if (step.focus) {
            ASSERT_EQ(surface->reveals.size(), revealsBefore + 1);
            // The id is read after the call. For c15 it is therefore the id of the newly created
            // document, not doc-1.
            EXPECT_EQ(surface->reveals.back(), std::make_pair(host->document->id(), *step.focus));
        } else {
            EXPECT_EQ(surface->reveals.size(), revealsBefore);
        }
        // Each step has to end back in the thinking phase, the failing one included.
        EXPECT_EQ(surface->phases.back(), std::make_pair(AgentPhase::thinking, QStringLiteral("Esamino la richiesta")));
    }
    // The failed c14 counts as well: sixteen steps give sixteen tools and sixteen cards.
    EXPECT_EQ(surface->turn()->tools(), int(steps.size()));
    EXPECT_EQ(cards("tool_call").size(), steps.size());
    // The turn keeps the first version and the latest of each changed document.
    ASSERT_EQ(surface->turn()->changedDocuments().size(), 2);
    // The first version is the one from before c2, and the latest carries the title set by c12,
    // the last step that changed doc-1. The second changed document is the one c15 created and c16
    // edited.
    EXPECT_EQ(surface->turn()->beforeOf(QStringLiteral("doc-1")), original);
    EXPECT_EQ(surface->turn()->afterOf(QStringLiteral("doc-1"))->metadata().title(), "Parere Alfa rev. 2");
    // The baseline follows the turn's own changes. If it stayed at the first version, the second
    // changing tool would already be refused as working on an outdated document.
    EXPECT_EQ(runner->baseline(), documentFingerprint(host->document));
    // Phases: working with the activity that fits the tool, then thinking.
    EXPECT_EQ(surface->phases[0], std::make_pair(AgentPhase::working, QStringLiteral("Verifico il risultato")));
    // Index 2 is the working phase of c2, because c1 left two entries: working at 0 and thinking
    // at 1.
    EXPECT_EQ(surface->phases[2], std::make_pair(AgentPhase::working, QStringLiteral("Preparo il documento")));
}

// A value of the wrong JSON type is refused before anything reaches the host. The model gets the
// exact argument and type, the user's card the general message.
TEST_F(ToolRunnerTest, wrongArgumentTypesFailTheCallWithoutTellingTheCard)
{
    run(call("w1", "update_metadata", R"({"title":["Parere"]})"));
    run(call("w2", "add_image", R"({"page":1,"caption":12})"));
    const std::vector<Json> results = reported();
    ASSERT_EQ(results.size(), 2u);
    // Comparing the dumped text also fixes the key order and proves that there are no further
    // keys, such as focusPage.
    EXPECT_EQ(results[0]["result"].dump(),
              R"({"ok":false,"summary":"Argomenti non validi: \"title\" deve essere un testo, ricevuto un elenco."})");
    EXPECT_EQ(results[1]["result"]["summary"],
              "Argomenti non validi: \"caption\" deve essere un testo, ricevuto un numero.");
    for (const Json& card : cards("tool_call")) {
        EXPECT_EQ(card["status"], "error");
        EXPECT_EQ(card["detail"], "Operazione non riuscita. I dettagli sono disponibili nel registro delle attività.");
    }
    EXPECT_EQ(surface->logs.back().data, results[1]["result"]);
    // No label means that no batch of operations was applied.
    EXPECT_TRUE(host->labels.isEmpty());
    EXPECT_TRUE(surface->components.empty());
    EXPECT_TRUE(surface->reveals.empty());
}

// A call id stands for one action. The same id with the same content is answered again with the
// stored result, so a repeated delivery cannot add a second table.
TEST_F(ToolRunnerTest, aRepeatedCallIdRunsOnce)
{
    run(call("same", "add_table", R"({"page":1,"columns":["A"],"rows":[]})"));
    run(call("same", "add_table", R"({"page":1,"columns":["A"],"rows":[]})"));
    // Same id, other content (even only the key order): refused, nothing runs.
    run(call("same", "add_table", R"({"columns":["A"],"page":1,"rows":[]})"));
    const std::vector<Json> results = reported();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0]["result"]["summary"], "Aggiunta una tabella a pagina 1");
    EXPECT_EQ(results[2]["result"].dump(),
              R"({"ok":false,"summary":"Identificativo di azione riutilizzato con contenuto diverso: azione non eseguita."})");
    // Three reports, but one applied batch, one card and one counted tool: neither the repeat nor
    // the refused call leaves a trace beyond its report.
    EXPECT_EQ(host->labels.size(), 1);
    EXPECT_EQ(cards("tool_call").size(), 1u);
    EXPECT_EQ(surface->turn()->tools(), 1);
}

// The runner compares the document with its baseline before a changing tool runs. s1 moves the
// baseline along, the manual edit does not, so s2 is the first call to be refused.
TEST_F(ToolRunnerTest, aDocumentChangedDuringTheTurnRefusesChangingTools)
{
    run(call("s1", "change_layout", R"({"page":1,"layout":"premium"})"));
    // The user edits the thread's document by hand.
    host->document = DocumentService::instance().apply(host->document, UpdateMetadata{QStringLiteral("A mano")});
    const DocumentPtr edited = host->document;
    run(call("s2", "set_theme", R"({"brandName":"Studio"})"));
    // Reading is still allowed and has to show the edited state, which is why the title "A mano"
    // is expected in its data.
    run(call("s3", "read_document"));
    // Creating is refused too, although it would not alter the edited document: it would replace
    // it as the thread's active one.
    run(call("s4", "create_document", R"({"title":"Altro","pages":[{}]})"));
    const std::vector<Json> results = reported();
    ASSERT_EQ(results.size(), 4u);
    const std::string stale = "Il documento è cambiato dopo la richiesta. Nessuna modifica applicata: chiedi di avviare "
                              "una nuova richiesta sul documento aggiornato.";
    EXPECT_EQ(results[0]["result"]["ok"], true);
    EXPECT_EQ(results[1]["result"].dump(), Json({{"ok", false}, {"summary", stale}}).dump());
    EXPECT_EQ(results[2]["result"]["ok"], true);
    EXPECT_EQ(results[2]["result"]["data"]["metadata"]["title"], "A mano");
    EXPECT_EQ(results[3]["result"]["summary"], stale);
    // The host still holds the version the user made, so neither refused call put another in its
    // place.
    EXPECT_EQ(host->document, edited);
    EXPECT_TRUE(host->opened.empty());
    // Cards are in call order, so index 1 is the card of s2.
    EXPECT_EQ(cards("tool_call")[1]["status"], "error");
}

// Every tool of the catalogue, once on the document as the turn found it and
// once after the user edited it by hand. A tool that changes the document
// changes it in a fresh turn, which records it; on an edited document it is
// refused and leaves the user's edit alone. Every other tool changes nothing
// and runs whatever the document's state.
TEST_F(ToolRunnerTest, everyToolThatChangesTheDocumentIsRefusedOnAnEditedOneAndNoOtherIs)
{
    struct ToolCase {
        const char* tool;
        const char* arguments;
        // Decides both halves of the test: whether the call changes an untouched document, and
        // whether it must be refused on an edited one.
        bool changesTheDocument;
    };
    // The arguments must be valid for legalOpinion(), because a changing tool that failed on them
    // would leave the document as it was and miss its expectation. A new tool in the catalogue
    // needs a row here.
    const std::vector<ToolCase> cases = {
        {"create_document", R"({"title":"Lettera","pages":[{"title":"Testo"}]})", true},
        {"read_document", "{}", false},
        {"add_page", R"({"page":{"title":"Allegati"}})", true},
        {"delete_page", R"({"page":2})", true},
        {"update_page", R"({"page":1,"title":"Premessa"})", true},
        {"replace_text", R"({"find":"contratto","replace":"accordo"})", true},
        {"insert_block", R"({"page":1,"block":{"type":"paragraph","text":"Riservato"}})", true},
        {"update_block", R"({"page":1,"block":1,"content":{"type":"paragraph","text":"Nuovo"}})", true},
        {"remove_block", R"({"page":1,"block":1})", true},
        {"add_table", R"({"page":1,"columns":["A"],"rows":[["1"]]})", true},
        {"add_image", R"({"page":1})", true},
        {"change_layout", R"({"page":2,"layout":"premium"})", true},
        {"set_theme", R"({"brandName":"Studio Nuovo"})", true},
        {"update_metadata", R"({"title":"Parere rivisto"})", true},
        {"export_pdf", "{}", false},
        {"whatsapp_status", "{}", false},
        {"whatsapp_find_contact", R"({"query":"Rossi"})", false},
        {"whatsapp_send_message", R"({"contactId":"c1","message":"Ciao"})", false},
    };
    const std::string stale = "Il documento è cambiato dopo la richiesta. Nessuna modifica applicata: chiedi di avviare "
                              "una nuova richiesta sul documento aggiornato.";
    const DocumentPtr original = host->document;
    int callNumber = 0;
    // One call in a turn of its own, approved when it asks; its reported
    // result. The turn starts on the host's document, which the user may
    // then edit by hand before the call.
    auto runInNewTurn = [&](const ToolCase& c, DocumentPtr editedByHand = nullptr) {
        // A new surface and runner make a new turn: its record of changes is empty and its
        // baseline is the host's current document.
        surface = std::make_shared<TestSurface>(client, chat, l10n);
        makeRunner();
        // This has to come after makeRunner(). Set earlier, the edited document would itself
        // become the baseline and no tool would find it changed.
        if (editedByHand)
            host->document = editedByHand;
        // Distinct ids, e1, e2 and so on, keep these calls clear of the rule that a repeated id is
        // not run again.
        const std::string id = "e" + std::to_string(++callNumber);
        Started started = start(call(id.c_str(), c.tool, c.arguments));
        // Waits for either outcome, since a call may finish by itself or stop to ask for approval.
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a lambda that returns Json.
        EXPECT_TRUE(waitUntil([&] { return *started.done || !pendingApproval().isEmpty(); }));
        if (!*started.done)
            approvals->resolve(pendingApproval(), true, false);
        EXPECT_TRUE(waitUntil([&] { return *started.done; }));
        const std::vector<Json> results = reported();
        return results.empty() ? Json() : results.back()["result"];
    };

    std::set<std::string> covered;
    for (const ToolDefinition& tool : toolCatalogue()) {
        // The string_view makes the search compare the characters; two const char pointers would
        // be compared by address.
        const auto found = std::ranges::find(cases, std::string_view(tool.name), &ToolCase::tool);
        ASSERT_NE(found, cases.end()) << tool.name << " needs a case here";
        const ToolCase& c = *found;
        covered.insert(c.tool);
        SCOPED_TRACE(c.tool);

        // Each case starts from the same version, since the previous tool may have replaced the
        // document or opened another.
        host->document = original;
        host->opened.clear();
        const Json fresh = runInNewTurn(c);
        EXPECT_NE(fresh.value("summary", ""), stale);
        const bool changed = host->document != original;
        EXPECT_EQ(changed, c.changesTheDocument) << fresh.dump();
        // create_document puts a document with another id in place, so this check leaves it out;
        // the change must be recorded only when the original itself was changed.
        if (changed && host->document->id() == original->id()) {
            EXPECT_EQ(surface->turn()->changedDocuments(), QList<QString>{host->document->id()})
                << "the turn keeps the change for its review";
        }

        // The turn starts on the original; the user edits it before the call runs.
        host->document = original;
        host->opened.clear();
        const DocumentPtr edited =
            DocumentService::instance().apply(original, UpdateMetadata{QStringLiteral("A mano")});
        const Json onEdited = runInNewTurn(c, edited);
        // Checks both directions at once: a changing tool must give the stale message, and any
        // other tool must not.
        EXPECT_EQ(onEdited.value("summary", "") == stale, c.changesTheDocument) << onEdited.dump();
        if (c.changesTheDocument) {
            EXPECT_TRUE(host->document == edited) << "the user's edit stays as it is";
            EXPECT_TRUE(host->opened.empty());
            EXPECT_TRUE(surface->turn()->changedDocuments().isEmpty());
        }
    }
    // The loop walks the catalogue, so a row whose tool is no longer in it is never visited. It
    // shows up here as a smaller count of covered names.
    EXPECT_EQ(covered.size(), cases.size()) << "a case for a tool the catalogue no longer has";
}

TEST_F(ToolRunnerTest, aNewDocumentInAThreadWithoutOneBecomesTheBaseline)
{
    host->document = nullptr;
    // Called again so that the runner takes its baseline from the host without a document; the
    // text "null" is the fingerprint of that state.
    makeRunner();
    EXPECT_EQ(runner->baseline(), "null");
    run(call("n1", "create_document", R"({"title":"Memoria","pages":[{"title":"Uno"},{"title":"Due"}]})"));
    ASSERT_EQ(host->opened.size(), 1u);
    const DocumentPtr created = host->opened.front();
    // The created document becomes the new baseline, otherwise n2 would be refused as if the user
    // had changed the document.
    EXPECT_EQ(runner->baseline(), documentFingerprint(created));
    run(call("n2", "insert_block", R"({"page":2,"block":{"type":"paragraph","text":"Testo"}})"));
    const std::vector<Json> results = reported();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1]["result"]["summary"], "Inserito un blocco a pagina 2");
    // Only the change within the new document is the turn's: it had no version before.
    EXPECT_EQ(surface->turn()->changedDocuments(), QList<QString>{created->id()});
    EXPECT_EQ(surface->turn()->beforeOf(created->id()), created);
    EXPECT_EQ(surface->reveals.front(), std::make_pair(created->id(), 1));
}

TEST_F(ToolRunnerTest, anApprovedDeletionRuns)
{
    // run() would wait for an answer that nobody gives, so the call is only started and the test
    // answers it below.
    Started deletion = start(call("d1", "delete_page", R"({"page":2})"));
    ASSERT_TRUE(waitUntil([this] { return !pendingApproval().isEmpty(); }));
    const QString id = pendingApproval();
    EXPECT_TRUE(id.startsWith(QStringLiteral("ok")));
    const std::vector<Json> pending = cards("approval");
    ASSERT_EQ(pending.size(), 1u);
    // Counted now, while page 2 is still in the document at index 1; after the deletion that index
    // holds another page.
    const int words = host->document->pages()[1]->wordCount();
    EXPECT_EQ(pending[0].dump(),
              Json({{"id", json::toStd(id)}, {"threadId", "thread-1"}, {"tool", "delete_page"},
                    {"title", "Elimino la pagina · pagina 2"},
                    {"description", json::toStd(QStringLiteral("La pagina 2 · «Fatti» (%1 parole) verrà eliminata. "
                                                               "Potrai annullare l'operazione.").arg(words))},
                    {"status", "pending"}})
                  .dump());
    EXPECT_EQ(surface->phases.back(),
              std::make_pair(AgentPhase::waiting, QStringLiteral("In attesa della tua approvazione")));
    EXPECT_EQ(surface->logs.back().kind, "approval");
    EXPECT_EQ(surface->logs.back().message, "In attesa di approvazione: Elimino la pagina · pagina 2");
    // While the question is open the call neither ends nor reports anything to the service.
    EXPECT_FALSE(*deletion.done);
    EXPECT_EQ(surface->reports, 0);

    approvals->resolve(id, true, false);
    ASSERT_TRUE(waitUntil([&] { return *deletion.done; }));
    EXPECT_EQ(cards("approval")[0]["status"], "approved");
    EXPECT_EQ(resolved, (std::vector<std::pair<QString, QString>>{
                            {QStringLiteral("approved"), QStringLiteral("Elimino la pagina · pagina 2")}}));
    const std::vector<Json> results = reported();
    ASSERT_EQ(results.size(), 1u);
    // After the deletion the focus goes to page 1, the one before the deleted page 2.
    EXPECT_EQ(results[0]["result"].dump(), R"({"ok":true,"summary":"Eliminata la pagina 2","focusPage":1})");
    EXPECT_EQ(host->document->pages().size(), 2u);
    EXPECT_EQ(lastToolCard()["status"], "done");
    EXPECT_TRUE(approvals->pendingIds().isEmpty());
    // A later answer to the same approval changes nothing.
    approvals->resolve(id, false, false);
    EXPECT_EQ(cards("approval")[0]["status"], "approved");
    EXPECT_EQ(resolved.size(), 1u);
}

// Approval is asked before the page number is checked. The question cannot quote a title or a word
// count for page 7, so it falls back to a general text, and the error comes only once the approved
// tool runs.
TEST_F(ToolRunnerTest, aPageOutsideTheDocumentGetsTheGenericQuestion)
{
    Started deletion = start(call("d7", "delete_page", R"({"page":7})"));
    ASSERT_TRUE(waitUntil([this] { return !pendingApproval().isEmpty(); }));
    EXPECT_EQ(cards("approval")[0]["description"], "Confermi questa operazione? Elimino la pagina · pagina 7.");
    approvals->resolve(pendingApproval(), true, false);
    ASSERT_TRUE(waitUntil([&] { return *deletion.done; }));
    EXPECT_EQ(reported()[0]["result"]["summary"], "La pagina 7 non esiste (3 pagine). \"page\" è un numero di pagina; "
                                                  "i blocchi di una pagina si numerano a parte con \"block\".");
}

struct RefusedApproval {
    const char* name;
    // Brings the waiting approval to its end, either by answering it or by moving the fake clock
    // past its window.
    std::function<void(Approvals&, FakeScheduler&, const QString& id)> answer;
    // Expected on the approval card and also as the outcome passed on in resolved. The tool card
    // shows "rejected" in both cases and differs only in its detail.
    const char* approvalStatus;
    const char* cardDetail;
    const char* summary;
};

TEST_F(ToolRunnerTest, aRefusedOrExpiredApprovalRunsNothing)
{
    const std::vector<RefusedApproval> cases = {
        {"rejected", [](Approvals& approvals, FakeScheduler&, const QString& id) { approvals.resolve(id, false, false); }, "rejected",
         "Non approvato", "L'utente ha rifiutato questa azione."},
        {"expired",
         [](Approvals& approvals, FakeScheduler& time, const QString&) {
             // Tests the limit to the millisecond: one short of the window the approval still
             // waits, and one more ends it. The clock is a fake, so no real time passes.
             time.advance(Approvals::kWindowMs - 1);
             EXPECT_EQ(approvals.pendingIds().size(), 1);
             time.advance(1);
         },
         "expired", "Nessuna risposta in tempo",
         "L'utente non ha risposto in tempo: l'azione non è stata eseguita. Non riproporla, chiedi se procedere."},
    };
    int n = 0;
    for (const RefusedApproval& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate id for each case, r1 and r2, since a repeated one would not run as a new
        // call.
        const QString callId = QStringLiteral("r%1").arg(++n);
        Started deletion = start(AgentToolCall{callId, QStringLiteral("delete_page"), json::parse(R"({"page":1})")});
        ASSERT_TRUE(waitUntil([this] { return !pendingApproval().isEmpty(); }));
        c.answer(*approvals, approvalTime, pendingApproval());
        ASSERT_TRUE(waitUntil([&] { return *deletion.done; }));
        EXPECT_EQ(cards("approval").back()["status"], c.approvalStatus);
        EXPECT_EQ(resolved.back().first, c.approvalStatus);
        const Json card = lastToolCard();
        EXPECT_EQ(card["status"], "rejected");
        EXPECT_EQ(card["detail"], c.cardDetail);
        // The tool never ran, so the card has no duration.
        EXPECT_FALSE(card.contains("ms"));
        const std::vector<Json> results = reported();
        // Reports add up over the cases: one after the first, two after the second.
        ASSERT_EQ(results.size(), std::size_t(n));
        EXPECT_EQ(results.back()["callId"], json::toStd(callId));
        EXPECT_EQ(results.back()["result"].dump(), Json({{"ok", false}, {"summary", c.summary}}).dump());
        // Page 1 is still there and no batch was applied, so the refusal came before the tool
        // touched the document.
        EXPECT_EQ(host->document->pages().size(), 3u);
        EXPECT_TRUE(host->labels.isEmpty());
        EXPECT_EQ(surface->phases.back(), std::make_pair(AgentPhase::thinking, QStringLiteral("Esamino la richiesta")));
    }
}

// The stop of a turn rejects its approvals before the turn is forgotten:
// the waiting call must not take the answer for the user's.
TEST_F(ToolRunnerTest, aStopWhileAnApprovalWaitsReportsNothing)
{
    Started deletion = start(call("x1", "delete_page", R"({"page":3})"));
    ASSERT_TRUE(waitUntil([this] { return !pendingApproval().isEmpty(); }));
    for (const QString& id : approvals->pendingIds())
        approvals->resolve(id, false, false);
    // Cleared before the test waits for the call to end, so that by then the rejection counts as
    // part of the stop and no refusal by the user is reported.
    surface->alive = false;
    ASSERT_TRUE(waitUntil([&] { return *deletion.done; }));
    EXPECT_EQ(cards("approval")[0]["status"], "rejected");
    EXPECT_EQ(lastToolCard()["status"], "rejected");
    EXPECT_EQ(lastToolCard()["detail"], "Non approvato");
    // That something does not happen cannot be waited for, so the event loop gets 50 ms in which a
    // late report would show up.
    spinFor(50);
    EXPECT_EQ(surface->reports, 0);
    EXPECT_TRUE(service.requests(QStringLiteral("/v1/agent/runs/thread-1/tool-results")).isEmpty());
    EXPECT_EQ(host->document->pages().size(), 3u);
}

TEST_F(ToolRunnerTest, aStopDuringThePauseLeavesTheCardStopped)
{
    Started edit = start(call("p1", "set_theme", R"({"brandName":"X"})"));
    // Turned off right after the start, while the call is still in the pause before its tool runs.
    // The call then finds the turn stopped and ends without applying the theme.
    surface->alive = false;
    ASSERT_TRUE(waitUntil([&] { return *edit.done; }));
    EXPECT_EQ(lastToolCard()["status"], "rejected");
    // Differs from "Non approvato", which is kept for calls that ended at an approval.
    EXPECT_EQ(lastToolCard()["detail"], "Interrotto");
    EXPECT_EQ(surface->reports, 0);
    EXPECT_TRUE(host->labels.isEmpty());
}

TEST_F(ToolRunnerTest, aToolThatThrowsEndsItsCardAsFailed)
{
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. Without
    // it the exception would leave the plain function call before any Task existed, which is a
    // different case from a tool failing while it is awaited.
    whatsapp = [](AgentToolCall) -> Task<ToolResult> {
        throw std::runtime_error("companion reply without id");
        co_return ToolResult::failure(QString());
    };
    makeRunner();
    QStringList debug;
    ScopedDebugCapture capture([&debug](const QString& line) { debug.push_back(line); });
    run(call("t1", "whatsapp_status"));
    const std::vector<Json> results = reported();
    ASSERT_EQ(results.size(), 1u);
    // The service gets a general text that warns of a possibly half-done action; the exception's
    // own message goes to the log data and the debug output.
    EXPECT_EQ(results[0]["result"].dump(),
              R"({"ok":false,"summary":"Azione interrotta: verifica il documento prima di riprovare."})");
    EXPECT_EQ(lastToolCard()["status"], "error");
    EXPECT_EQ(lastToolCard()["detail"], "Operazione non riuscita. I dettagli sono disponibili nel registro delle attività.");
    EXPECT_EQ(surface->logs.back().kind, "error");
    EXPECT_EQ(surface->logs.back().data["error"], "companion reply without id");
    ASSERT_FALSE(debug.isEmpty());
    EXPECT_TRUE(debug.join('\n').contains(QStringLiteral("tool whatsapp_status crashed: companion reply without id")));
    // The same id again gets the same answer without running again.
    run(call("t1", "whatsapp_status"));
    // The failure is stored like any other result: the repeat sends a second report but adds no
    // second card.
    EXPECT_EQ(reported().size(), 2u);
    EXPECT_EQ(cards("tool_call").size(), 1u);
}

TEST_F(ToolRunnerTest, whatsappToolsGoToTheCompanionAndSendOnlyToFoundContacts)
{
    // No companion handler is set yet, so the call fails with a message of its own instead of
    // running.
    run(call("w0", "whatsapp_status"));
    EXPECT_EQ(reported()[0]["result"]["summary"], "WhatsApp non disponibile.");

    QList<AgentToolCall> sent;
    // The call is taken by value, so the coroutine has its own copy. Each call that gets through
    // is recorded in sent, which shows what the runner held back.
    whatsapp = [&sent](AgentToolCall c) -> Task<ToolResult> {
        sent.push_back(c);
        if (c.name == QLatin1String("whatsapp_find_contact"))
            co_return ToolResult::success(QStringLiteral("1 contatti trovati."), std::nullopt,
                                          json::parse(R"({"contacts":[{"id":"39333@c.us","name":"Rosa"}]})"));
        co_return ToolResult::success(QStringLiteral("Messaggio inviato a Rosa."), std::nullopt,
                                      json::parse(R"({"recipient":"Rosa"})"));
    };
    // The runner is made again after the handler is set, so that it works with the new one.
    makeRunner();
    // The same contact is refused here and accepted in w3. The difference is w2, whose result
    // contains that id; w4 uses an id that no search returned and is refused as well.
    run(call("w1", "whatsapp_send_message", R"({"contactId":"39333@c.us","message":"Ciao"})"));
    run(call("w2", "whatsapp_find_contact", R"({"query":"Rosa"})"));
    run(call("w3", "whatsapp_send_message", R"({"contactId":"39333@c.us","message":"Ciao"})"));
    run(call("w4", "whatsapp_send_message", R"({"contactId":"39999@c.us","message":"Ciao"})"));
    const std::vector<Json> results = reported();
    // w0 from the earlier runner is counted too, so index 1 is w1 and index 4 is w4.
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[1]["result"]["summary"],
              "Il contatto \"39333@c.us\" non è stato trovato con whatsapp_find_contact in questa sessione dell'app: "
              "cercalo prima e usa l'ID restituito. Nessun messaggio inviato.");
    EXPECT_EQ(results[2]["result"]["data"]["contacts"][0]["id"], "39333@c.us");
    EXPECT_EQ(results[3]["result"]["summary"], "Messaggio inviato a Rosa.");
    EXPECT_EQ(results[4]["result"]["ok"], false);
    // Only w2 and w3 arrived at the companion; the refused sends w1 and w4 were stopped before it.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].name, "whatsapp_find_contact");
    EXPECT_EQ(sent[1].arguments["contactId"], "39333@c.us");
    EXPECT_EQ(cards("tool_call")[2]["title"], "Cerco un contatto WhatsApp");
}

// Takes the names from the catalogue instead of a fixed list, so a companion tool added there is
// tested without a change here.
TEST_F(ToolRunnerTest, everyCompanionToolOfTheCatalogueGoesToTheCompanion)
{
    std::vector<const char*> names;
    for (const ToolDefinition& tool : toolCatalogue()) {
        if (std::holds_alternative<CompanionTool>(tool.handler))
            names.push_back(tool.name);
    }
    // Without this the loops below would pass with nothing tested.
    ASSERT_FALSE(names.empty());
    // Called without arguments and with no handler set: each must say that WhatsApp is
    // unavailable, even a tool that would need a contact or a message.
    for (std::size_t i = 0; i < names.size(); ++i)
        run(call(("c" + std::to_string(i)).c_str(), names[i]));
    const std::vector<Json> results = reported();
    ASSERT_EQ(results.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(results[i]["result"]["summary"], "WhatsApp non disponibile.") << names[i];
}

// A name without a catalogue entry asks for no approval and is not held to the baseline. The
// document is edited first to show this: the answer is "unknown tool" and not the stale message.
TEST_F(ToolRunnerTest, aNameOutsideTheCatalogueReachesTheDocumentTools)
{
    host->document = DocumentService::instance().apply(host->document, UpdateMetadata{QStringLiteral("Cambiato")});
    run(call("u1", "format_disk", R"({"page":1})"));
    EXPECT_TRUE(approvals->pendingIds().isEmpty());
    EXPECT_EQ(reported()[0]["result"]["summary"], "Strumento sconosciuto \"format_disk\".");
    // With no wording of its own for such a name, the card gets a general title.
    EXPECT_EQ(lastToolCard()["title"], "Operazione in corso");
    EXPECT_EQ(surface->phases.front(), std::make_pair(AgentPhase::working, QStringLiteral("Verifico il risultato")));
}

TEST_F(ToolRunnerTest, aToolThatEndsAfterTheStopStillShowsItsResultButIsNotReported)
{
    // Held by both the test and the exporter, so the test can finish the export when it chooses.
    std::shared_ptr<Completer<std::optional<QString>>> dialog = std::make_shared<Completer<std::optional<QString>>>();
    host->exporter = [dialog]() { return dialog->future(); };
    Started exporting = start(call("e1", "export_pdf"));
    // The stop must come while the export is under way. Before this point the call could still end
    // as interrupted, with its tool never started.
    ASSERT_TRUE(waitUntil([this] { return host->exports == 1; }));
    surface->alive = false;
    dialog->complete(QStringLiteral("/tmp/Parere.pdf"));
    ASSERT_TRUE(waitUntil([&] { return *exporting.done; }));
    // The file has already been saved by then, so the card, the component and the log still tell
    // the user about it. Only the report to the service is dropped, because its turn is over.
    EXPECT_EQ(lastToolCard()["status"], "done");
    EXPECT_EQ(lastToolCard()["detail"], "Salvato in /tmp/Parere.pdf");
    ASSERT_EQ(surface->components.size(), 1u);
    EXPECT_EQ(surface->components[0].first, "export_result");
    EXPECT_EQ(surface->logs.back().kind, "result");
    EXPECT_EQ(surface->reports, 0);
}

} // namespace
} // namespace quillory::testing
