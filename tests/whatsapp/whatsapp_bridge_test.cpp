/*
 * Runs a WhatsappBridge against a scripted companion process and checks what the agent, the
 * overlay and the process itself see. The path is: a test writes a script for the CompanionDouble,
 * makes the bridge, passes it a tool call, and the double plays its steps back as status lines and
 * replies. Checks then compare the outcome, the bridge's state, the requests the double logged and
 * the captured debug lines. The script and the limits have to be set before the bridge starts its
 * process. At the end of a case the bridge goes first and its process must be gone before the
 * double's folder is removed.
 */
#include "core/platform/debug_output.h"
#include "features/agent/whatsapp/whatsapp_bridge.h"
#include "support/await_task.h"
#include "support/companion/companion_double.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Stands in the global namespace beside QString, where GoogleTest finds it by argument-dependent
// lookup, so a failed comparison prints readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace quillory {
namespace {

using testing::awaitTask;
using testing::CompanionDouble;
using testing::spinFor;
using testing::waitUntil;

// Compared character by character, so the curved apostrophe in "nell’app" counts: a straight one
// would make the status test fail.
const QString kQrSummary = QStringLiteral("WhatsApp non collegato. QR disponibile nell’app.");

// A start script of one step, [{"status": {"state": "ready"}}]: the double reports itself linked
// at once, without a code to scan.
Json readyAtStart() { return Json::array({Json{{"status", {{"state", "ready"}}}}}); }

AgentToolCall call(const char* name, Json arguments = Json::object())
{
    // Every call made here carries the same id, "call-1", even the two that overlap in the
    // out-of-order test. The ids the companion sees are separate numbers that the bridge counts
    // itself.
    return AgentToolCall{QStringLiteral("call-1"), QString::fromLatin1(name), std::move(arguments)};
}

AgentToolCall find(const char* query) { return call("whatsapp_find_contact", Json{{"query", query}}); }

AgentToolCall send(const char* contactId, const char* text = "Buongiorno")
{
    return call("whatsapp_send_message", Json{{"contactId", contactId}, {"message", text}});
}

// One companion double, a bridge on it with short limits, the debug lines
// and every notification as (state, showPairing).
class BridgeTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no case runs on a double that
    // could not be set up.
    void SetUp() override { ASSERT_TRUE(companion->isValid()); }

    void TearDown() override { stopBridge(); }

    // Ends the bridge and waits for its companion to end, so that the folder
    // can go.
    void stopBridge()
    {
        // The pid is read before the reset because it is needed afterwards to watch the process
        // end. The 8000 ms leave room for the default kill delay of 3000 ms, so a companion that
        // has to be killed still counts as ended in time.
        const qint64 pid = companion->pid();
        bridge.reset();
        EXPECT_TRUE(waitUntil([pid] { return !CompanionDouble::processAlive(pid); }, 8000));
    }

    // For one more case of a table: a new folder, and no bridge on the old one.
    void freshCompanion()
    {
        // The old process must be gone first: the assignment below destroys the old double, whose
        // folder that process may still be using.
        stopBridge();
        companion = std::make_unique<CompanionDouble>();
        ASSERT_TRUE(companion->isValid());
    }

    // Copies pairingTimeoutMs and killDelayMs as they are now, so a test that wants other limits
    // sets them before this call. It starts no process; start() or the first execute() does that.
    WhatsappBridge& makeBridge()
    {
        WhatsappBridgeOptions options;
        options.companionFolder = companion->folder();
        // Short, because the "silence" case has to wait this limit out in full before its call
        // fails.
        options.requestTimeoutMs = 1500;
        options.pairingTimeoutMs = pairingTimeoutMs;
        options.killDelayMs = killDelayMs;
        bridge = std::make_unique<WhatsappBridge>(options);
        // The bridge is also the context object, so the connection ends with it. An entry joins
        // the state and the overlay flag as they are when the signal comes, for example
        // "qr+overlay" while a code is shown and plain "ready" once the overlay is down.
        QObject::connect(bridge.get(), &WhatsappBridge::changed, bridge.get(), [this] {
            notifications << bridge->state() + (bridge->showPairing() ? QStringLiteral("+overlay") : QString());
        });
        return *bridge;
    }

    WhatsappToolOutcome run(AgentToolCall toolCall) { return awaitTask(bridge->execute(std::move(toolCall))); }

    // A bridge whose companion is linked from the start and answers the
    // given steps for find_contact and send_message.
    WhatsappBridge& linked(const Json& onFind, const Json& onSend = Json::array())
    {
        // An empty step list, which is also the default for send_message, means the double takes
        // the request and never answers it. Tests use that to get a timeout or a request that
        // stays pending.
        companion->script(Json{{"start", readyAtStart()}, {"on", {{"find_contact", onFind}, {"send_message", onSend}}}});
        makeBridge();
        awaitTask(bridge->start());
        // start() finishing is not the same as being linked: the "ready" status arrives as a line
        // from the companion, so it is waited for separately.
        EXPECT_TRUE(waitUntil([this] { return bridge->ready(); }));
        return *bridge;
    }

    // Matches only the start of a line, after the "Quillory: " that is put in front here, so
    // callers can leave out the part of a message that varies.
    int debugCount(const QString& prefix) const
    {
        const QString line = QStringLiteral("Quillory: ") + prefix;
        return int(std::count_if(debug.begin(), debug.end(), [&](const QString& l) { return l.startsWith(line); }));
    }

    // Declared before the bridge, so it would also outlive it in member destruction, which runs in
    // reverse order.
    std::unique_ptr<CompanionDouble> companion = std::make_unique<CompanionDouble>();
    std::int64_t killDelayMs = 3000;
    // Long enough that a companion slow to start on a loaded machine still
    // shows its code before the pairing gives up; the case that lets the
    // pairing run out sets its own.
    std::int64_t pairingTimeoutMs = 30000;
    QStringList debug;
    // Has to come after debug: it is then destroyed first, and its callback cannot append to a
    // list that no longer exists.
    ScopedDebugCapture capture{[this](const QString& line) { debug << line; }};
    std::unique_ptr<WhatsappBridge> bridge;
    // Destroyed before the bridge that reports into it. This is sound because TearDown has already
    // reset the bridge by the time members are destroyed.
    QStringList notifications;
};

TEST_F(BridgeTest, FindContactWhileNotLinkedRaisesTheOverlayWaitsForReadyAndSendsRequestOne)
{
    // The waitFile step holds the double at the "qr" status until a file named "scanned" exists in
    // its folder, so the test decides when the link becomes ready.
    companion->script(Json{
        {"start", Json::array({Json{{"status", {{"state", "qr"}, {"qr", "QR-CODE-1"}}}}, Json{{"waitFile", "scanned"}},
                      Json{{"status", {{"state", "ready"}}}}})},
        {"on", {{"find_contact", Json::array({Json{{"echo", true}}})}}},
    });
    makeBridge();
    // Making the bridge changes nothing by itself: no state, no overlay and no process until a
    // call comes.
    EXPECT_EQ(bridge->state(), QStringLiteral("off"));
    EXPECT_FALSE(bridge->showPairing());

    std::optional<WhatsappToolOutcome> outcome;
    // The bridge and the result slot are passed as parameters, not captured. A coroutine copies
    // its parameters into its own frame, while captures stay in the lambda object, a temporary
    // that is gone once this statement ends and the coroutine is still waiting.
    spawn([](WhatsappBridge* b, std::optional<WhatsappToolOutcome>* out) -> Task<> {
        *out = co_await b->execute(find("Rossi"));
    }(bridge.get(), &outcome), {});
    // Checked with no event loop turn in between: execute() raises the overlay before it first
    // suspends.
    EXPECT_TRUE(bridge->showPairing());
    ASSERT_TRUE(waitUntil([&] { return bridge->qr() == QStringLiteral("QR-CODE-1"); }));
    EXPECT_TRUE(bridge->showPairing());
    // Gives a request sent too early the time to show up; without the pause the empty list would
    // prove little.
    spinFor(50);
    EXPECT_TRUE(companion->requests().isEmpty()) << "nothing is asked before the link is ready";
    EXPECT_FALSE(outcome.has_value());

    QFile scanned(companion->file(QStringLiteral("scanned"))); // the user scans the code
    ASSERT_TRUE(scanned.open(QIODevice::WriteOnly));
    scanned.close();

    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->ok);
    EXPECT_EQ(outcome->summary, QStringLiteral("1 contatti trovati."));
    // The echo step answers with one contact whose id and name are both the query, so "Rossi"
    // comes back twice.
    EXPECT_EQ(*outcome->data, (Json{{"contacts", Json::array({Json{{"id", "Rossi"}, {"name", "Rossi"}}})}}));
    EXPECT_FALSE(bridge->showPairing());
    EXPECT_TRUE(bridge->ready());
    EXPECT_EQ(bridge->qr(), std::nullopt);
    // The double logs what it was asked on its own time.
    ASSERT_TRUE(waitUntil([&] { return companion->requests().size() == 1; }));
    EXPECT_EQ(companion->requests()[0], (Json{{"id", 1}, {"method", "find_contact"}, {"args", {{"query", "Rossi"}}}}));
    // The order is part of the contract. The overlay goes up while the state is still "off",
    // before the process starts, and "ready" is notified once with the overlay still up and again
    // after it is lowered.
    EXPECT_EQ(notifications,
        QStringList({QStringLiteral("off+overlay"), QStringLiteral("starting+overlay"), QStringLiteral("qr+overlay"),
            QStringLiteral("ready+overlay"), QStringLiteral("ready")}));
}

TEST_F(BridgeTest, StatusAnswersWithoutWaitingAndRaisesTheOverlayUntilLinked)
{
    companion->script(Json{{"start", Json::array({Json{{"status", {{"state", "qr"}, {"qr", "Q"}}}}, Json{{"wait", 300}},
                                        Json{{"status", {{"state", "ready"}}}}})}});
    makeBridge();
    // The answer is taken while the state is still "starting", before the code has arrived, yet
    // the summary already tells the agent that a QR is in the app. A status call that waited for
    // the link would report "ready" here.
    const WhatsappToolOutcome before = run(call("whatsapp_status"));
    EXPECT_TRUE(before.ok);
    EXPECT_EQ(before.summary, kQrSummary);
    EXPECT_EQ(*before.data, (Json{{"state", "starting"}, {"connected", false}}));
    EXPECT_TRUE(bridge->showPairing());

    ASSERT_TRUE(waitUntil([&] { return bridge->ready(); }));
    EXPECT_FALSE(bridge->showPairing()) << "\"ready\" lowers the overlay";
    const WhatsappToolOutcome after = run(call("whatsapp_status"));
    EXPECT_TRUE(after.ok);
    EXPECT_EQ(after.summary, QStringLiteral("WhatsApp collegato."));
    EXPECT_EQ(*after.data, (Json{{"state", "ready"}, {"connected", true}}));
    EXPECT_EQ(companion->runs(), 1) << "one process for both calls";
}

TEST_F(BridgeTest, PairingThatIsClosedOrNeverCompletesEndsTheCallAndLowersTheOverlay)
{
    // The script stops at the code and never reports "ready", so a wait can end only by being
    // closed or by running out.
    companion->script(Json{{"start", Json::array({Json{{"status", {{"state", "qr"}, {"qr", "Q"}}}}})}});
    // Runs out in the second call; the first is closed long before that.
    pairingTimeoutMs = 8000;
    makeBridge();

    std::optional<WhatsappToolOutcome> dismissed;
    spawn([](WhatsappBridge* b, std::optional<WhatsappToolOutcome>* out) -> Task<> {
        *out = co_await b->execute(find("Rossi"));
    }(bridge.get(), &dismissed), {});
    ASSERT_TRUE(waitUntil([&] { return bridge->qr().has_value(); }));
    bridge->dismissPairing();
    // No waiting before this check: dismissPairing() has to resume the suspended call before it
    // returns.
    ASSERT_TRUE(dismissed.has_value()) << "closing the overlay ends the wait at once";
    EXPECT_FALSE(dismissed->ok);
    EXPECT_EQ(dismissed->summary, QStringLiteral("Collegamento WhatsApp annullato."));
    EXPECT_FALSE(bridge->showPairing());

    // Same bridge and same unscanned process as before, as the single run below confirms. Closing
    // the overlay ends the waiting call, not the companion, and the new call waits until the 8000
    // ms limit ends it.
    const WhatsappToolOutcome timedOut = run(find("Rossi"));
    EXPECT_FALSE(timedOut.ok);
    EXPECT_EQ(timedOut.summary, QStringLiteral("Il collegamento di WhatsApp non è stato completato in tempo. Riprova."));
    EXPECT_FALSE(bridge->showPairing());
    EXPECT_TRUE(companion->requests().isEmpty());
    EXPECT_EQ(companion->runs(), 1);
}

// What the companion answers to find_contact, and what the agent gets.
struct ReplyCase {
    const char* name;
    Json steps;
    bool ok;
    const char* summary;
};

TEST_F(BridgeTest, RepliesToFindContactBecomeOutcomes)
{
    // Only a boolean true in "ok" is a success; "yes" is treated as a refusal without a reason. A
    // refusal shows its "error" text as it is, turns an object into compact JSON, {"code":5}, and
    // falls back to "Errore WhatsApp" when there is none. An accepted reply must still hold a
    // "result" object with a "contacts" list, which may be empty.
    const ReplyCase cases[] = {
        {"two contacts",
            Json::array({Json{{"reply", {{"ok", true}, {"result", {{"contacts", Json::array({Json{{"id", "a"}}, Json{{"id", "b"}}})}}}}}}}),
            true, "2 contatti trovati."},
        {"no contact", Json::array({Json{{"reply", {{"ok", true}, {"result", {{"contacts", Json::array()}}}}}}}), true,
            "0 contatti trovati."},
        {"refused with a text", Json::array({Json{{"reply", {{"ok", false}, {"error", "Numero non valido"}}}}}), false,
            "Numero non valido"},
        {"refused with an object", Json::array({Json{{"reply", {{"ok", false}, {"error", {{"code", 5}}}}}}}), false,
            "{\"code\":5}"},
        {"refused without a reason", Json::array({Json{{"reply", {{"ok", false}}}}}), false, "Errore WhatsApp"},
        {"ok not a boolean", Json::array({Json{{"reply", {{"ok", "yes"}, {"result", {{"contacts", Json::array()}}}}}}}),
            false, "Errore WhatsApp"},
        {"ok without a result", Json::array({Json{{"reply", {{"ok", true}}}}}), false,
            "Risposta di WhatsApp non valida: manca l'oggetto \"result\"."},
        {"contacts not a list", Json::array({Json{{"reply", {{"ok", true}, {"result", {{"contacts", "Rossi"}}}}}}}), false,
            "Risposta di WhatsApp non valida: \"contacts\" non è un elenco."},
        {"silence", Json::array(), false, "WhatsApp non ha risposto in tempo. Riprova."},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round so that the reply steps, the log and the process of one case cannot
        // reach the next.
        freshCompanion();
        linked(c.steps);
        const WhatsappToolOutcome outcome = run(find("Rossi"));
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.summary, QString::fromUtf8(c.summary));
        EXPECT_TRUE(bridge->ready()) << "a bad reply does not end the link";
    }
}

TEST_F(BridgeTest, SendGoesOnlyToAContactFoundInThisSession)
{
    linked(Json::array({Json{{"reply", {{"ok", true}, {"result", {{"contacts", Json::array({Json{{"id", "c1"}, {"name", "Maria Rossi"}}})}}}}}}}),
        Json::array({Json{{"reply", {{"ok", true}, {"result", {{"recipient", "Maria Rossi"}, {"messageId", "m-9"}}}}}}}));

    const QString refusal = QStringLiteral(
        "Contatto non trovato in questa sessione: cerca prima il destinatario con whatsapp_find_contact e usa "
        "l'ID esatto che restituisce. Nessun messaggio è stato inviato.");
    // The id is the very one that works further down; only the missing search makes it fail here.
    const WhatsappToolOutcome early = run(send("c1"));
    EXPECT_FALSE(early.ok) << "no find has returned c1 yet";
    EXPECT_EQ(early.summary, refusal);

    ASSERT_TRUE(run(find("Rossi")).ok);
    EXPECT_TRUE(bridge->isFoundContact(QStringLiteral("c1")));

    const WhatsappToolOutcome made_up = run(send("+39 333 1234567"));
    EXPECT_FALSE(made_up.ok);
    EXPECT_EQ(made_up.summary, refusal);
    // A missing contactId gets the same refusal as an unknown one, so the agent is told to search
    // first in both cases.
    const WhatsappToolOutcome no_id = run(call("whatsapp_send_message", Json{{"message", "Ciao"}}));
    EXPECT_EQ(no_id.summary, refusal);

    const WhatsappToolOutcome sent = run(send("c1", "Udienza spostata"));
    EXPECT_TRUE(sent.ok);
    EXPECT_EQ(sent.summary, QStringLiteral("Messaggio inviato a Maria Rossi."));
    EXPECT_EQ(*sent.data, (Json{{"recipient", "Maria Rossi"}, {"messageId", "m-9"}}));

    const QList<Json> requests = companion->requests();
    // Three refused sends, one search and one accepted send leave two entries. The send has id 2,
    // so a refusal does not use up a request number either.
    ASSERT_EQ(requests.size(), 2) << "the refused sends never reached the companion";
    EXPECT_EQ(requests[1],
        (Json{{"id", 2}, {"method", "send_message"}, {"args", {{"contactId", "c1"}, {"message", "Udienza spostata"}}}}));
}

TEST_F(BridgeTest, UnknownWhatsappToolFailsAfterLinking)
{
    linked(Json::array());
    const WhatsappToolOutcome outcome = run(call("whatsapp_call"));
    EXPECT_FALSE(outcome.ok);
    // The link is already ready and the call still fails, with the tool's name in the text so the
    // agent can see what it asked for.
    EXPECT_EQ(outcome.summary, QStringLiteral("Strumento WhatsApp sconosciuto: whatsapp_call."));
}

TEST_F(BridgeTest, RepliesAreMatchedByIdWhenTheyComeOutOfOrder)
{
    // The wait step takes its length from the request's own "delay" argument, so one script serves
    // both calls: 250 ms for the first, none for the second.
    linked(Json::array({Json{{"wait", {{"arg", "delay"}}}}, Json{{"echo", true}}}));
    std::optional<WhatsappToolOutcome> slow, fast;
    auto into = [](WhatsappBridge* b, AgentToolCall c, std::optional<WhatsappToolOutcome>* out) -> Task<> {
        *out = co_await b->execute(std::move(c));
    };
    spawn(into(bridge.get(), call("whatsapp_find_contact", Json{{"query", "lento"}, {"delay", 250}}), &slow), {});
    spawn(into(bridge.get(), call("whatsapp_find_contact", Json{{"query", "veloce"}, {"delay", 0}}), &fast), {});
    // Request 1 ("lento") is answered after request 2 ("veloce"). If replies were handed out in
    // the order of asking, the first call would receive "veloce" and the two checks below would
    // fail.
    ASSERT_TRUE(waitUntil([&] { return slow && fast; }));
    EXPECT_EQ((*slow->data)["contacts"][0]["id"], "lento");
    EXPECT_EQ((*fast->data)["contacts"][0]["id"], "veloce");
    const QList<Json> requests = companion->requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0]["id"], 1);
    EXPECT_EQ(requests[1]["id"], 2);
}

TEST_F(BridgeTest, GarbageAndStrayRepliesAreIgnoredWithADebugLine)
{
    // Only the last line is a valid answer to request 1, and its \r\n ending must be accepted. The
    // others would show in the outcome if they were taken: the reply for id 77 would give "0
    // contatti trovati.", and the one with the text id "1" has no result and would fail the call.
    linked(Json::array({
        Json{{"line", {{"id", 77}, {"ok", true}, {"result", {{"contacts", Json::array()}}}}}},
        Json{{"raw", "not json at all\n"}},
        Json{{"raw", "[1, 2]\n"}},
        Json{{"rawHex", "7b22696422ff7d0a"}},
        Json{{"line", {{"id", "1"}, {"ok", true}}}},
        Json{{"line", {{"event", "status"}, {"state", 5}}}},
        Json{{"raw", "{\"id\": 1, \"ok\": true, \"result\": {\"contacts\": [{\"id\": \"x\"}]}}\r\n"}},
    }));
    const WhatsappToolOutcome outcome = run(find("Rossi"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.summary, QStringLiteral("1 contatti trovati."));
    EXPECT_TRUE(bridge->ready()) << "a status line with a bad field changes nothing";
    // The count covers only lines with this prefix; the full captured output is printed on a
    // mismatch to show which line was added or lost.
    EXPECT_EQ(debugCount(QStringLiteral("WhatsApp bridge protocol error: ")), 5) << debug.join('\n').toStdString();
}

TEST_F(BridgeTest, FailingStatusEventsFailWhatIsWaiting)
{
    struct Case {
        const char* name;
        Json event;
        const char* state;
        // Empty when the event brings no error: the bridge then keeps no message, although the
        // call still gets a general summary.
        std::optional<QString> message;
        const char* summary;
    };
    // The companion's own text, "bad session", reaches neither the message nor the summary; it
    // only decides that a message is set. An event without a state is taken as "error".
    const Case cases[] = {
        {"with an error", Json{{"event", "status"}, {"state", "auth_failure"}, {"error", "bad session"}}, "auth_failure",
            QStringLiteral("Collegamento WhatsApp non riuscito. Riprova."), "Collegamento WhatsApp non riuscito. Riprova."},
        {"without an error", Json{{"event", "status"}, {"state", "disconnected"}}, "disconnected", std::nullopt,
            "Collegamento WhatsApp non riuscito."},
        {"without a state", Json{{"event", "status"}}, "error", std::nullopt, "Collegamento WhatsApp non riuscito."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCompanion();
        // The status line comes in place of a reply, so the call can end only because the failing
        // status ends what is pending, well before the 1500 ms request limit.
        linked(Json::array({Json{{"wait", 50}}, Json{{"line", c.event}}}));
        const WhatsappToolOutcome outcome = run(find("Rossi"));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.summary, QString::fromUtf8(c.summary));
        EXPECT_EQ(bridge->state(), QString::fromUtf8(c.state));
        EXPECT_EQ(bridge->message(), c.message);
    }
}

TEST_F(BridgeTest, ACompanionThatExitsFailsThePendingRequestAndTheNextCallStartsANewOne)
{
    // "runs" holds one script for each start of the process: the first writes to standard error
    // and exits with code 3, the second answers normally.
    companion->script(Json{{"runs", Json::array({
        Json{{"start", readyAtStart()}, {"on", {{"find_contact", Json::array({Json{{"stderr", "boom\n"}}, Json{{"exit", 3}}})}}}},
        Json{{"start", readyAtStart()}, {"on", {{"find_contact", Json::array({Json{{"echo", true}}})}}}},
    })}});
    makeBridge();
    // There is no start() before this; execute() starts the process itself and waits for the link.
    const WhatsappToolOutcome crashed = run(find("Rossi"));
    EXPECT_FALSE(crashed.ok);
    EXPECT_EQ(crashed.summary, QStringLiteral("Collegamento WhatsApp terminato (codice 3)."));
    EXPECT_EQ(bridge->state(), QStringLiteral("error"));
    EXPECT_EQ(bridge->message(), QStringLiteral("Collegamento WhatsApp terminato (codice 3)."));
    EXPECT_FALSE(bridge->running());
    // Leaves time for an unwanted restart to show. A new process may come only with the next call.
    spinFor(100);
    EXPECT_EQ(companion->runs(), 1) << "not restarted by itself";
    EXPECT_EQ(debugCount(QStringLiteral("WhatsApp bridge: boom")), 1) << "standard error goes to the debug output";

    const WhatsappToolOutcome again = run(find("Bianchi"));
    EXPECT_TRUE(again.ok) << again.summary.toStdString();
    EXPECT_EQ(companion->runs(), 2);
    // The counter belongs to the bridge and not to the process, so the first request to the second
    // process has id 2. A late reply to an old id therefore cannot match a new request.
    EXPECT_EQ(companion->requests().last()["id"], 2) << "ids go on over the bridge's life";
}

TEST_F(BridgeTest, RequestWithoutAProcessFails)
{
    companion->script(Json{{"start", readyAtStart()}});
    makeBridge();
    // request() does not start a process as execute() does; it throws. The inner catch checks the
    // text and throws again, so that EXPECT_THROW still sees the type.
    EXPECT_THROW(
        {
            try {
                awaitTask(bridge->request(QStringLiteral("find_contact"), Json::object()));
            } catch (const WhatsappError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Collegamento WhatsApp non disponibile."));
                throw;
            }
        },
        WhatsappError);
}

TEST_F(BridgeTest, ShutdownClosesInputAndFailsWaitsAndNotifiesNobody)
{
    linked(Json::array());
    const qint64 pid = companion->pid();
    ASSERT_TRUE(CompanionDouble::processAlive(pid));
    std::optional<WhatsappToolOutcome> pending;
    spawn([](WhatsappBridge* b, std::optional<WhatsappToolOutcome>* out) -> Task<> {
        *out = co_await b->execute(find("Rossi"));
    }(bridge.get(), &pending), {});
    // The request must have reached the companion before the bridge is disposed, or the test would
    // not cover a call that is waiting for its reply.
    ASSERT_TRUE(waitUntil([&] { return companion->requests().size() == 1; }));
    // Drops what linking and the call have reported, so the check below sees only what dispose()
    // causes.
    notifications.clear();

    bridge->dispose();
    // Checked without turning the event loop: dispose() fails the waiting call before it returns.
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->summary, QStringLiteral("Collegamento WhatsApp chiuso."));
    EXPECT_TRUE(waitUntil([&] { return companion->stdinClosed(); }));
    EXPECT_TRUE(waitUntil([&] { return !CompanionDouble::processAlive(pid); })) << "the double ends when its input closes";
    EXPECT_TRUE(notifications.isEmpty());
    // A disposed bridge stays closed: a later call gets the same text and not a new link.
    EXPECT_EQ(run(call("whatsapp_status")).summary, QStringLiteral("Collegamento WhatsApp chiuso."));
}

TEST_F(BridgeTest, ShutdownKillsACompanionThatIgnoresItsClosedInput)
{
    killDelayMs = 300;
    // "stay" keeps the double running after its input closes, so closing the input is not enough
    // to end it and the kill is needed.
    companion->script(Json{{"start", readyAtStart()}, {"stdinEnd", "stay"}});
    makeBridge();
    awaitTask(bridge->start());
    ASSERT_TRUE(waitUntil([&] { return bridge->ready(); }));
    const qint64 pid = companion->pid();

    // The pid is saved above because the process outlives the bridge object. The kill after 300 ms
    // must therefore work without the bridge, and the check that the process is still alive has to
    // run within that time.
    bridge.reset(); // destruction disposes
    ASSERT_TRUE(waitUntil([&] { return companion->stdinClosed(); }));
    EXPECT_TRUE(CompanionDouble::processAlive(pid)) << "still running until the kill delay has passed";
    EXPECT_TRUE(waitUntil([&] { return !CompanionDouble::processAlive(pid); }));
}

TEST_F(BridgeTest, MissingScriptOrRuntimeGivesItsMessage)
{
    struct Case {
        const char* name;
        // Changes the companion's folder before the bridge is made, so the bridge meets the broken
        // installation at its first start.
        std::function<void(CompanionDouble&)> prepare;
        const char* message;
    };
    const Case cases[] = {
        {"no bridge.js", [](CompanionDouble& c) { QFile::remove(c.file(QStringLiteral("bridge.js"))); },
            "Collegamento WhatsApp non installato."},
        {"a node.exe that cannot run",
            [](CompanionDouble& c) {
                QFile exe(c.file(QStringLiteral("node.exe")));
                ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
                exe.write("not a program");
                exe.close();
                // Read and write only: without the execute permission the file is found as the
                // runtime but cannot be started.
                exe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            },
            "Il componente per WhatsApp non può essere avviato."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCompanion();
        c.prepare(*companion);
        makeBridge();
        const WhatsappToolOutcome outcome = run(call("whatsapp_status"));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.summary, QString::fromUtf8(c.message));
        EXPECT_EQ(bridge->state(), QStringLiteral("error"));
        EXPECT_EQ(bridge->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(companion->runs(), 0);
    }
    // The debug list belongs to the fixture and is not cleared by freshCompanion(), so this is the
    // total over both cases.
    EXPECT_EQ(debugCount(QStringLiteral("WhatsApp process: ")), 1);
}

TEST_F(BridgeTest, NodeExeInTheCompanionFolderIsPreferredAndRunsTheScriptThere)
{
    companion->script(Json{{"start", readyAtStart()}});
    // A folder that does not exist has no node.exe, so this yields the fallback runtime from the
    // search path, which the wrapper below hands over to.
    const QString node = WhatsappBridge::runtimeFor(QStringLiteral("/nonexistent"));
    ASSERT_FALSE(node.isEmpty()) << "node must be on the search path";
    QFile exe(companion->file(QStringLiteral("node.exe")));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    // A shell script under the name node.exe that leaves a marker and then becomes the real node.
    // exec keeps the same pid, input and output, so the bridge still talks to the process it
    // started. The marker has a relative path, so finding it in the companion folder also proves
    // the working directory.
    exe.write(QStringLiteral("#!/bin/sh\necho bundled > bundled-runtime\nexec '%1' \"$@\"\n").arg(node).toUtf8());
    exe.close();
    exe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_EQ(WhatsappBridge::runtimeFor(companion->folder()), QFileInfo(exe).absoluteFilePath());
    makeBridge();
    awaitTask(bridge->start());
    ASSERT_TRUE(waitUntil([&] { return bridge->ready(); }));
    EXPECT_TRUE(QFile::exists(companion->file(QStringLiteral("bundled-runtime"))));
    ASSERT_EQ(companion->starts().size(), 1);
    const Json start = companion->starts()[0];
    EXPECT_EQ(start["argv"], Json::array({json::toStd(QFileInfo(companion->file(QStringLiteral("bridge.js"))).absoluteFilePath())}));
    // Canonical paths on both sides, since a temporary folder may be reached through a symbolic
    // link while the process reports the resolved path.
    EXPECT_EQ(QFileInfo(json::toQString(start["cwd"].get<std::string>())).canonicalFilePath(),
        QFileInfo(companion->folder()).canonicalFilePath());
}

TEST_F(BridgeTest, DefaultCompanionIsOnlyTheFolderBesideTheProgram)
{
    // A companion in the current folder must not be picked up.
    const QString saved = QDir::currentPath();
    // Makes the parent of a working companion folder the current one, so a lookup relative to the
    // current folder would have something nearby to find.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(companion->folder()).absolutePath()));
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("whatsapp_bridge"));
    EXPECT_EQ(WhatsappBridge::defaultCompanionFolder(), beside);
    WhatsappBridge defaults;
    // A real companion may lie beside the test program. start() could then succeed, so the failure
    // is expected only when that folder is absent.
    if (!QFileInfo::exists(beside)) {
        EXPECT_THROW(awaitTask(defaults.start()), WhatsappError);
        EXPECT_EQ(defaults.message(), QStringLiteral("Collegamento WhatsApp non installato."));
    }
    // The current folder is shared by the whole process and would affect later tests. The checks
    // since the change use EXPECT and not ASSERT, so a failed one still gets here.
    QDir::setCurrent(saved);
}

} // namespace
} // namespace quillory
