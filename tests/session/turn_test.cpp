/*
 * Drives whole agent turns through the controller and compares what they leave behind: transcript,
 * session state, recorded requests, workspace calls and the archive on disk. A test adds a thread,
 * which binds a document to it, gives the service a script of events, and then sends a prompt, so
 * the script has to be in place before the send. Turns that should run to their end are awaited;
 * those that must be watched or stopped midway go to the background and are followed by polling
 * the session state. A new start() in mid-test makes the thread come back from its archive.
 */
#include "turn_fixture.h"

#include "features/agent/chat/chat_cards.h"
#include "l10n/app_localizations.h"

#include <QDir>
#include <QFile>

using namespace quillory;
using namespace quillory::testing;

namespace {

Json ev(const char* text) { return json::parse(text); }

// Drops a phase only when it equals the one just before it, so a return to an earlier phase stays
// visible: idle, idle, thinking, working, thinking gives "idle>thinking>working>thinking". The
// watch notes a phase at session changes of other kinds too, and without this step the expected
// string would depend on how many there are.
QString phasesOf(const QStringList& phases)
{
    QStringList unique;
    for (const QString& p : phases)
        if (unique.isEmpty() || unique.last() != p)
            unique << p;
    return unique.join(">");
}

} // namespace

// The whole road of one prompt: request, streamed events, a tool that edits
// the bound document, the end with its record and change summary, the
// archive after its quiet time, and the thread as a restart finds it.
TEST_F(TurnTest, WholeTurnFromPromptToRestoredArchive)
{
    addThread("t1");
    const QString docId = ws.boundDocument.value("t1");
    // Taken before the prompt because the retitle call gives the document a new version. The page
    // card and the record's before value are compared with this key later.
    const QString firstKey = versionKey(*ws.documents.value(docId));
    ws.activeThread = "t1";
    ws.page = 2;
    // The two text events stand next to each other to show that they become one message. The cards
    // after them close that message, so "Fatto." has to open a new one.
    script("t1", Json::array({
        ev(R"({"type":"status","label":"Leggo il fascicolo","kind":"attachments","detail":"2 file"})"),
        ev(R"({"type":"text","text":"Ecco "})"),
        ev(R"({"type":"text","text":"la bozza."})"),
        ev(R"({"type":"ui","component":"pdf_page","props":{"page":1}})"),
        ev(R"({"type":"evidence","audit":{"claims":3}})"),
        ev(R"({"type":"tool_call","id":"call-1","name":"retitle","arguments":{"page":0,"title":"Nuovo titolo"}})"),
        ev(R"({"type":"text","text":"Fatto."})"),
        ev(R"({"type":"done"})"),
    }));
    // Firing at once puts the phase from before the prompt into the list, so the expected road can
    // begin with idle.
    QStringList phases;
    Subscription phaseWatch = container->listen(sessionProvider("t1"),
        [&](const Ptr<SessionState>*, const Ptr<SessionState>& s) { phases << phaseName(s->phase); },
        ListenOptions{.fireImmediately = true, .onError = {}});

    // The blanks around the prompt are there to be trimmed: the transcript, the request and the
    // record below all expect the bare text.
    awaitTask(controller().send("t1", "  Prepara la bozza  "));

    // The progress card follows the prompt directly and ends as done, the status event and the
    // tool call add no messages of their own, and the change summary comes after the last text.
    EXPECT_EQ(transcript("t1"), QStringList({"user:Prepara la bozza", "card:progress:done", "agent:Ecco la bozza.",
                                    "card:pdf_page", "card:evidence", "agent:Fatto.", "card:change_summary"}));
    EXPECT_EQ(phasesOf(phases), "idle>thinking>working>thinking>idle");
    // Nine entries for eight events: the two neighbouring texts share one entry, while the request
    // at the start and the summary card after done add one each. The evidence card is logged as
    // ui, like the page card.
    EXPECT_EQ(logKinds("t1"), QStringList({"request", "status", "text", "ui", "ui", "tool", "text", "done", "ui"}));
    EXPECT_EQ(ws.calls.first(), "touch:t1");

    // The request: the bound document, the viewer's page, no history yet.
    const QList<RecordedRequest> runs = service.requests("/v1/agent/runs");
    ASSERT_EQ(runs.size(), 1);
    const Json body = runs[0].json();
    EXPECT_EQ(body["prompt"], "Prepara la bozza");
    EXPECT_EQ(body["document"]["id"], json::toStd(docId));
    EXPECT_EQ(body["currentPage"], 2);
    // The prompt being sent is not part of its own history, so a first turn sends an empty list
    // and not a missing key.
    EXPECT_EQ(body["history"], Json::array());
    // One tool call makes one post, under the path of its thread.
    const QList<RecordedRequest> results = service.requests("/v1/agent/runs/t1/tool-results");
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].json()["result"]["summary"], "fatto");

    // The page card is pinned to the version the document had at that moment.
    const ChatMessage& page = chat("t1")->messages()[3];
    EXPECT_EQ((*page.resultData())["snapshot"], json::toStd(firstKey));
    EXPECT_EQ((*page.resultData())["documentId"], json::toStd(docId));

    const Ptr<SessionState> done = state("t1");
    EXPECT_EQ(done->phase, AgentPhase::idle);
    EXPECT_FALSE(done->activity);
    ASSERT_EQ(done->turns.size(), 1);
    // This refers into the turns of the state held by done, and it is read again after the
    // restart, so done has to stay in scope until then.
    const TurnRecord& record = done->turns[0];
    EXPECT_TRUE(record.id.startsWith("turn"));
    EXPECT_EQ(record.prompt, "Prepara la bozza");
    EXPECT_EQ(record.tools, 1);
    ASSERT_EQ(record.changes.size(), 1);
    EXPECT_EQ(record.changes[0].documentId, docId);
    EXPECT_EQ(record.changes[0].before, firstKey);
    // Only one call changed the document, so the version after the turn is also the current one.
    EXPECT_EQ(record.changes[0].after, versionKey(*ws.documents.value(docId)));
    const Json& summary = *chat("t1")->messages().back().resultData();
    EXPECT_EQ(summary["turnId"], json::toStd(record.id));
    EXPECT_EQ(summary["threadId"], "t1");
    EXPECT_EQ(summary["pages"][0]["kind"], "edited");

    // The archive waits for 300 ms without changes.
    EXPECT_FALSE(QFile::exists(chatFile("t1")));
    // Time moves by hand, which makes the limit exact: nothing is written at 299 ms, and one more
    // millisecond makes the 300 and writes the file.
    scheduler.advance(299);
    EXPECT_FALSE(QFile::exists(chatFile("t1")));
    scheduler.advance(1);
    ASSERT_TRUE(QFile::exists(chatFile("t1")));

    const QStringList before = transcript("t1");
    phaseWatch.reset();
    start();
    EXPECT_EQ(transcript("t1"), before);
    const Ptr<SessionState> restored = state("t1");
    EXPECT_EQ(restored->phase, AgentPhase::idle);
    // The log does not come back with the thread, while messages and turn records do. A value that
    // has to outlive a restart cannot be kept in the log alone.
    EXPECT_TRUE(restored->log.isEmpty());
    ASSERT_EQ(restored->turns.size(), 1);
    EXPECT_EQ(restored->turns[0].changes[0].after, record.changes[0].after);
    EXPECT_FALSE(controller().savePending("t1")) << "restoring writes nothing";

    // The next turn carries the restored conversation and new ids stay new.
    script("t1", Json::array({ev(R"({"type":"text","text":"Ancora."})"), ev(R"({"type":"done"})")}));
    awaitTask(controller().send("t1", "E poi?"));
    const Json second = service.requests("/v1/agent/runs").last().json();
    // The two agent texts of the first turn are joined by a blank line into one assistant entry.
    // Cards are left out, and so is the new prompt "E poi?".
    EXPECT_EQ(second["history"], json::parse(R"([{"role":"user","text":"Prepara la bozza"},)"
                                             R"({"role":"assistant","text":"Ecco la bozza.\n\nFatto."}])"));
    // A set drops repeats, so its size equals the number of messages only if the ids given after
    // the restore differ from the restored ones.
    QSet<QString> ids;
    for (const ChatMessage& m : chat("t1")->messages())
        ids.insert(m.id());
    EXPECT_EQ(ids.size(), qsizetype(chat("t1")->messages().size())) << "no id repeats after a restore";
}

// Runs one table of prompts against the same thread, wiping it before each case. Apart from the
// last case, which sits exactly on the length limit, none may reach the service.
TEST_F(TurnTest, RefusedPrompts)
{
    addThread("t1");
    const QString tooLong(20001, u'x');
    const QString longest(20000, u'y');

    struct Case {
        const char* name;
        QString prompt;
        // Runs after the wipe and just before the send; an empty function means that the case
        // needs no special state.
        std::function<void()> prepare;
        QStringList transcript;
        AgentPhase phase;
        int runs;
    };
    // The refusals differ in what they show. A blank or a busy one leaves no trace, a prompt of
    // 20001 characters appears together with its failure, and a missing upload shows the failure
    // without the prompt. With 20000 characters the run starts, so the limit itself is still
    // allowed.
    const Case cases[] = {
        {"blank", "   \n ", {}, {}, AgentPhase::idle, 0},
        {"too long", tooLong, {},
            {"user:" + tooLong, "failure:" + currentL10n().promptTooLong(20001, 20000)}, AgentPhase::error, 0},
        {"busy", "Ciao",
            [&] {
                // Sets the busy phase directly, with no run behind it. The send has to be refused
                // on the phase alone and must leave it as it is.
                controller().updateSession("t1", [](const SessionState& s) {
                    return s.copyWith({.phase = AgentPhase::waiting});
                });
            },
            {}, AgentPhase::waiting, 0},
        {"attachment not uploaded", "Ciao",
            [&] {
                controller().updateSession("t1", [](const SessionState& s) {
                    return s.copyWith({.attachments = QList<AgentAttachment>{
                        AgentAttachment("atto.pdf", "application/pdf", {}, QStringLiteral("/tmp/atto.pdf"))}});
                });
            },
            {"failure:" + currentL10n().attachmentsNotUploaded()}, AgentPhase::error, 0},
        {"longest accepted", longest, {}, {"user:" + longest, "card:progress:done"}, AgentPhase::idle, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller().clearConversation("t1");
        // Puts phase, error and attachments back as well. Without it the waiting phase left by the
        // busy case would refuse the prompt of the case after it.
        controller().updateSession("t1", [](const SessionState&) { return SessionState::initial(); });
        ws.calls.clear();
        // The number of runs is compared exactly, so requests of an earlier case must not be
        // counted again.
        service.clearRequests();
        if (c.prepare)
            c.prepare();
        awaitTask(controller().send("t1", c.prompt));
        EXPECT_EQ(transcript("t1"), c.transcript);
        EXPECT_EQ(state("t1")->phase, c.phase);
        EXPECT_EQ(service.requests("/v1/agent/runs").size(), c.runs);
    }
    EXPECT_EQ(state("t1")->attachments.size(), 0);
    // A blank prompt does not even mark the thread as used.
    ws.calls.clear();
    awaitTask(controller().send("t1", " "));
    EXPECT_TRUE(ws.calls.isEmpty());
}

TEST_F(TurnTest, AttachmentsThatFailedStayForTheNextTry)
{
    addThread("t1");
    const AgentAttachment file("atto.pdf", "application/pdf", {}, QStringLiteral("/tmp/atto.pdf"));
    controller().updateSession("t1", [&](const SessionState& s) {
        // The failed status is set by hand, so the case does not depend on a real upload going
        // wrong.
        return s.copyWith({.attachments = QList<AgentAttachment>{file.withStatus(AttachmentStatus::failed)}});
    });
    awaitTask(controller().send("t1", "Leggi"));
    EXPECT_EQ(state("t1")->attachments.size(), 1);
    EXPECT_EQ(state("t1")->error, currentL10n().attachmentsNotUploaded());
    // The error is the sole entry: the prompt is refused before a request is logged.
    EXPECT_EQ(logKinds("t1"), QStringList({"error"}));
}

// Failures of the run: each shows its text, the turn still ends, the phase
// stays error until the next prompt.
TEST_F(TurnTest, RunFailuresEndTheTurnInError)
{
    struct Case {
        const char* name;
        Json script;
        QStringList transcript;
    };
    const AppLocalizations& it = currentL10n();
    // The first script stays open without sending more, until the limit on silence ends it. The
    // second closes after its text with no done event. In the third, text that follows the error
    // is still shown, but the done event must not turn the error back into idle.
    const Case cases[] = {
        {"silence", Json::array({ev(R"({"type":"text","text":"Inizio"})"), Json{{"stall", true}}}),
            {"user:Vai", "card:progress:error", "agent:Inizio", "failure:" + it.streamSilent()}},
        {"ended without done", Json::array({ev(R"({"type":"text","text":"Mezza"})")}),
            {"user:Vai", "card:progress:error", "agent:Mezza", "failure:" + it.streamEnded()}},
        {"error event then more text", Json::array({ev(R"({"type":"error","message":"Quota esaurita"})"),
                                           ev(R"({"type":"text","text":"Dopo"})"), ev(R"({"type":"done"})")}),
            {"user:Vai", "card:progress:error", "failure:Quota esaurita", "agent:Dopo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes a thread id without blanks from the case name: "ended without done" becomes
        // "ended-without-done". The name "silence" stays as it is, and the prompt after the loop
        // relies on that to find the failed thread again.
        const QString id = QString::fromLatin1(c.name).replace(' ', '-');
        addThread(id);
        script(id, c.script);
        awaitTask(controller().send(id, "Vai"));
        EXPECT_EQ(transcript(id), c.transcript);
        EXPECT_EQ(state(id)->phase, AgentPhase::error);
        EXPECT_TRUE(state(id)->error.has_value());
        EXPECT_FALSE(state(id)->activity);
        EXPECT_TRUE(state(id)->turns.isEmpty()) << "no document changed: no record";
    }
    // The next prompt clears the error.
    script("silence", Json::array({ev(R"({"type":"done"})")}));
    awaitTask(controller().send("silence", "Riprova"));
    EXPECT_EQ(state("silence")->phase, AgentPhase::idle);
    EXPECT_FALSE(state("silence")->error);
}

TEST_F(TurnTest, CancelMidStreamKeepsWhatWasDoneAndStopsTheRest)
{
    addThread("t1");
    // The first call completes and changes the document, the second waits for the user's answer.
    // The events after it must never show up, since the turn is stopped during that wait.
    script("t1", Json::array({
        ev(R"({"type":"tool_call","id":"c1","name":"retitle","arguments":{"page":0,"title":"Prima"}})"),
        ev(R"({"type":"text","text":"Scrivo"})"),
        ev(R"({"type":"tool_call","id":"c2","name":"ask"})"),
        ev(R"({"type":"text","text":"mai visto"})"),
        ev(R"({"type":"done"})"),
    }));
    bool ended = false;
    // Awaiting this send here would block, because the turn cannot end before someone answers or
    // cancels. The flag tells when it is over.
    sendInBackground("t1", "Vai", ended);
    // The waiting phase shows that the question is open. Cancelling earlier could stop the turn
    // before the first change or the text, and the expected transcript would no longer hold.
    ASSERT_TRUE(waitUntil([&] { return state("t1")->phase == AgentPhase::waiting; }));
    controller().cancel("t1");
    ASSERT_TRUE(waitUntil([&] { return ended; }));

    // The change made before the stop still gets its summary card, and the note about the
    // interruption comes after it. The progress card ends as rejected, not as done or error.
    EXPECT_EQ(transcript("t1"), QStringList({"user:Vai", "card:progress:rejected", "agent:Scrivo", "card:change_summary",
                                    "agent:_Interrotto._"}));
    // Cancelling answers the open question with no, so that the tool waiting for it can finish.
    EXPECT_EQ(toolSet->approvalsByThread.value("t1")->resolved, QStringList({"c2:no:-"}));
    EXPECT_EQ(state("t1")->phase, AgentPhase::idle);
    EXPECT_EQ(state("t1")->log.last().message, "Interrotto dall'utente");
    ASSERT_EQ(state("t1")->turns.size(), 1) << "the change before the stop is recorded";
    EXPECT_EQ(service.requests("/v1/agent/runs/t1/tool-results").size(), 1) << "the refused call is not reported";
    // Gives late events 50 ms to arrive; a check made at once could pass just because they had not
    // come yet.
    spinFor(50);
    EXPECT_EQ(transcript("t1").last(), "agent:_Interrotto._") << "nothing arrives after the stop";
    // Nothing to stop any more.
    const qsizetype count = chat("t1")->messages().size();
    // Neither an idle thread nor an id that was never used may gain an interruption note.
    controller().cancel("t1");
    controller().cancel("never-used");
    EXPECT_EQ(chat("t1")->messages().size(), count);
}

TEST_F(TurnTest, AContainerEndingMidTurnEndsTheTurnWithoutReportingAndFreesTheController)
{
    // As at the program's end: a tool waits for the user's answer when the
    // container goes.
    addThread("t1");
    script("t1", Json::array({
        ev(R"({"type":"tool_call","id":"c1","name":"ask"})"),
        ev(R"({"type":"text","text":"mai visto"})"),
        ev(R"({"type":"done"})"),
    }));
    // A baseline, so that awaits already suspended before this turn do not count against it at the
    // end.
    const int suspendedBefore = suspendedAwaits();
    bool ended = false;
    sendInBackground("t1", "Vai", ended);
    ASSERT_TRUE(waitUntil([&] { return state("t1")->phase == AgentPhase::waiting; }));
    // A weak pointer, because a shared one held by the test would itself keep the controller alive
    // and the check below could never pass.
    const std::weak_ptr<AgentController> weak = container->notifier(agentProvider);
    container.reset();

    EXPECT_TRUE(waitUntil([&] { return weak.expired(); })) << "a frame of the turn still holds the controller";
    EXPECT_TRUE(ended);
    // The open question is answered with no when the container goes. Without an answer the tool's
    // coroutine would stay suspended and keep its frame.
    EXPECT_EQ(toolSet->approvalsByThread.value("t1")->resolved, QStringList({"c1:no:-"}));
    EXPECT_TRUE(service.requests("/v1/agent/runs/t1/tool-results").isEmpty()) << "a turn that is over reports nothing";
    EXPECT_TRUE(waitUntil([&] { return suspendedAwaits() == suspendedBefore; }))
        << suspendedAwaits() - suspendedBefore << " awaits of the turn still suspended";
}

TEST_F(TurnTest, TwoThreadsRunSideBySide)
{
    addThread("slow");
    addThread("fast");
    // The pause of 200 ms between text and done is the gap in which the fast thread has to run
    // from start to end.
    script("slow", Json::array({ev(R"({"type":"text","text":"lento"})"), Json{{"pause", 200}}, ev(R"({"type":"done"})")}));
    script("fast", Json::array({ev(R"({"type":"text","text":"veloce"})"), ev(R"({"type":"done"})")}));
    int slowNotices = 0;
    Subscription watchSlow = container->listen(sessionProvider("slow"),
        [&](const Ptr<SessionState>*, const Ptr<SessionState>&) { ++slowNotices; });
    bool slowDone = false;
    sendInBackground("slow", "A", slowDone);
    // Once the text is there, the slow thread has nothing more to do until its pause is over. The
    // notice count taken next therefore stays still unless the other thread's changes leak in.
    ASSERT_TRUE(waitUntil([&] { return transcript("slow").contains("agent:lento"); }));
    const int slowBefore = slowNotices;
    awaitTask(controller().send("fast", "B"));
    EXPECT_FALSE(slowDone) << "the fast thread finished while the slow one still runs";
    EXPECT_EQ(slowNotices, slowBefore) << "the other thread's changes reach nobody here";
    // Only the slow thread still counts as running; the fast one has already been taken off.
    EXPECT_EQ(container->read(agentProvider)->running(), 1);
    ASSERT_TRUE(waitUntil([&] { return slowDone; }));
    EXPECT_EQ(transcript("fast"), QStringList({"user:B", "card:progress:done", "agent:veloce"}));
    EXPECT_EQ(transcript("slow"), QStringList({"user:A", "card:progress:done", "agent:lento"}));
}

// More runs side by side than one host gives connections: every run keeps
// its stream open while its tool result goes back, and none of them starves
// the others' tool results.
TEST_F(TurnTest, TwelveThreadsRunAtOnceEachWaitingForItsToolResult)
{
    // A short limit, so that a request left without a connection fails within the test instead of
    // just making it slow. The limits are set before start() so that the runs below work with
    // them.
    limits.connect = std::chrono::milliseconds(1500);
    // Twelve streams on a loaded machine can keep the event loop from a
    // stream's keep-alive for longer than the fixture's short watchdog;
    // this test is about connections, not about silence.
    limits.runSilence = std::chrono::milliseconds(5000);
    start();
    QStringList ids;
    for (int i = 0; i < 12; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        ids << id;
        addThread(id);
        // The stream stays open at waitFor until the result for this thread and call has reached
        // the service, so the text after it proves that the post got through meanwhile. The key
        // includes the thread id because all twelve threads use the same call id.
        script(id, Json::array({
            ev(R"({"type":"tool_call","id":"call-1","name":"retitle","arguments":{"page":0,"title":"Nuovo"}})"),
            Json{{"waitFor", json::toStd(toolResultKey(id, QStringLiteral("call-1")))}, {"every", 100}},
            Json{{"type", "text"}, {"text", json::toStd(QStringLiteral("fatto ") + id)}},
            ev(R"({"type":"done"})"),
        }));
    }
    // The background sends set these elements when they end, so the array has to outlive them; the
    // wait below sees to that as long as it succeeds.
    bool ended[12] = {};
    for (int i = 0; i < 12; ++i)
        sendInBackground(ids[i], QStringLiteral("Rinomina"), ended[i]);
    ASSERT_TRUE(waitUntil([&] { return std::all_of(std::begin(ended), std::end(ended), [](bool e) { return e; }); }, 20000));
    for (const QString& id : ids) {
        EXPECT_TRUE(transcript(id).contains("agent:fatto " + id)) << transcript(id).join(" | ").toStdString();
        EXPECT_EQ(state(id)->phase, AgentPhase::idle) << id.toStdString();
    }
    EXPECT_EQ(service.requests("/v1/agent/runs").size(), 12);
}

TEST_F(TurnTest, UndoTurnRestoresTheVersionFromBeforeTheTurn)
{
    addThread("t1");
    const QString docId = ws.boundDocument.value("t1");
    const QString original = versionKey(*ws.documents.value(docId));
    // Two changes to the same document in one turn: undo has to go back past both, not just past
    // "Due".
    script("t1", Json::array({
        ev(R"({"type":"tool_call","id":"c1","name":"retitle","arguments":{"page":0,"title":"Uno"}})"),
        ev(R"({"type":"tool_call","id":"c2","name":"retitle","arguments":{"page":0,"title":"Due"}})"),
        ev(R"({"type":"done"})"),
    }));
    awaitTask(controller().send("t1", "Cambia"));
    const TurnRecord record = state("t1")->turns.at(0);
    EXPECT_EQ(record.tools, 2);
    // Both calls fall into one change entry. It keeps the version from before "Uno"; taking the
    // one from before "Due" would make undo stop halfway.
    EXPECT_EQ(record.changes[0].before, original) << "the first before of the turn stays";

    ws.calls.clear();
    const int logSize = int(state("t1")->log.size());
    // Each of these calls has one wrong argument: the turn, the document, then the thread. None
    // may touch the workspace or add to the log.
    EXPECT_FALSE(controller().undoTurn("t1", "turn-unknown", docId));
    EXPECT_FALSE(controller().undoTurn("t1", record.id, "other-document"));
    EXPECT_FALSE(controller().undoTurn("other-thread", record.id, docId));
    EXPECT_TRUE(ws.calls.isEmpty());
    EXPECT_EQ(state("t1")->log.size(), logSize);

    // Undoing twice is allowed: it asks for the same stored version again and does not toggle back
    // to the changed one. That works because the record is not removed by the first undo.
    EXPECT_TRUE(controller().undoTurn("t1", record.id, docId));
    EXPECT_TRUE(controller().undoTurn("t1", record.id, docId));
    const QString restore = "restore:" + original + ":Modifiche della richiesta annullate";
    EXPECT_EQ(ws.calls, QStringList({restore, restore}));
    EXPECT_EQ(versionKey(*ws.documents.value(docId)), original);
    EXPECT_EQ(state("t1")->log.last().kind, "result");
    EXPECT_TRUE(state("t1")->log.last().message.endsWith("riportato a prima della richiesta"));
    EXPECT_EQ(state("t1")->turns.size(), 1) << "the record stays";
}

TEST_F(TurnTest, UndoTurnOfADeletedDocumentRestoresNothingAndSaysSo)
{
    addThread("t1");
    const QString docId = ws.boundDocument.value("t1");
    script("t1", Json::array({
        ev(R"({"type":"tool_call","id":"c1","name":"retitle","arguments":{"page":0,"title":"Uno"}})"),
        ev(R"({"type":"done"})"),
    }));
    awaitTask(controller().send("t1", "Cambia"));
    const TurnRecord record = state("t1")->turns.at(0);
    // Removed after the turn, so the record is valid and names a document that is no longer there.
    // This differs from the unknown ids refused in the test above.
    ws.documents.remove(docId);
    ws.calls.clear();
    const int logSize = int(state("t1")->log.size());

    EXPECT_FALSE(controller().undoTurn("t1", record.id, docId));
    EXPECT_TRUE(ws.calls.isEmpty());
    EXPECT_EQ(state("t1")->log.size(), logSize) << "nothing restored, nothing logged";
}

TEST_F(TurnTest, DamagedArchiveIsSetAsideAndTheThreadStartsEmpty)
{
    addThread("t1");
    // This is valid JSON with the wrong shape, an object where the messages list belongs. Parsing
    // succeeds, so the damage has to be noticed while the conversation is built from it.
    store->writeChat("t1", json::parse(R"({"messages":{"not":"a list"},"turns":[]})"));
    start();
    EXPECT_TRUE(chat("t1")->messages().empty());
    // Compares addresses, not contents: the thread must hold the shared initial state itself, and
    // an equal copy would fail here.
    EXPECT_EQ(state("t1").get(), SessionState::initial().get());
    EXPECT_FALSE(QFile::exists(chatFile("t1")));
    // The damaged file is kept next to its old place under a name with ".corrupt-" in it, so its
    // content is not lost when the thread is saved anew.
    const QStringList aside = QDir(QFileInfo(chatFile("t1")).path()).entryList({"*.corrupt-*"});
    EXPECT_EQ(aside.size(), 1);
}

TEST_F(TurnTest, PromptWaitsForUploadsAndTheFirstTurnWins)
{
    addThread("t1");
    // An unfinished completer keeps the thread's uploads in flight until settle() is called, so
    // the test decides when the prompts may go on.
    uploads->inFlight.insert("t1", Completer<>());
    int ended = 0;
    auto sendIt = [&](QString text) {
        // The coroutine lambda captures nothing and gets all it needs as parameters. The lambda
        // object is gone once spawn returns, and captures would dangle as soon as the coroutine
        // resumed. The text is passed by value for the same reason; the controller and the counter
        // outlive the wait below.
        spawn([](AgentController& c, QString t, int& n) -> Task<> {
            Task<> sending = c.send(QStringLiteral("t1"), t);
            co_await std::move(sending);
            ++n;
        }(controller(), text, ended), {});
    };
    sendIt("Primo");
    // Checked without running the event loop first: the send gets as far as its wait for the
    // uploads within the call itself.
    EXPECT_EQ(state("t1")->activity, QStringLiteral("Leggo gli allegati"));
    EXPECT_EQ(state("t1")->phase, AgentPhase::idle) << "waiting for uploads is not busy";
    EXPECT_TRUE(chat("t1")->messages().empty());
    controller().cancel("t1"); // nothing runs yet: nothing to stop
    EXPECT_TRUE(chat("t1")->messages().empty());
    sendIt("Secondo");
    // Releases both waiting prompts. The first one starts its turn, and the second then finds the
    // thread taken, so it has to be checked again after the wait and not just before it.
    uploads->settle("t1");
    ASSERT_TRUE(waitUntil([&] { return ended == 2; }));
    EXPECT_EQ(transcript("t1"), QStringList({"user:Primo", "card:progress:done"}));
    EXPECT_EQ(service.requests("/v1/agent/runs").size(), 1) << "the second prompt was dropped";
}

TEST_F(TurnTest, StartChatMovesTheDraftAttachmentsAndSends)
{
    const AgentAttachment note("nota.txt", "text/plain", "testo");
    // The attachments of a chat that has no thread yet live in the session "_draft"; startChat has
    // to move them to the new thread and leave this one empty.
    controller().updateSession("_draft", [&](const SessionState& s) {
        return s.copyWith({.attachments = QList<AgentAttachment>{note}});
    });
    awaitTask(controller().startChat("p1", "Scrivi una lettera di diffida"));
    ASSERT_EQ(ws.threads.size(), 1);
    // The id is made while the chat starts, so the test has to read it back from the workspace.
    const QString id = ws.threads.first();
    EXPECT_TRUE(ws.calls.contains("open:" + id));
    EXPECT_TRUE(state("_draft")->attachments.isEmpty());
    EXPECT_EQ(uploads->started, QStringList({id + ":nota.txt"}));
    const Json body = service.requests("/v1/agent/runs").first().json();
    EXPECT_EQ(body["sessionId"], json::toStd(id));
    EXPECT_EQ(body["attachments"][0]["name"], "nota.txt");
    // The shown message is the prompt, a blank line, and a paper clip with the file name in
    // backquotes.
    EXPECT_EQ(transcript(id).first(), "user:Scrivi una lettera di diffida\n\n\U0001F4CE `nota.txt`");
}
