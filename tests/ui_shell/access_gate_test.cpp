/*
 * Runs AccessGate against a scripted local service, from typing a key to the shell, and from there
 * to a rejected key or a service banner. openGate() builds the container and the gate; signIn()
 * works the form, and a status check then decides whether the shell stays, a banner appears or the
 * form returns. Stored keys and scripted replies that the first check must meet have to be set
 * before openGate(). The service address in QUILLORY_URL and the DesktopCredentials instance
 * outlive a single gate, so a test that opens several must reset them in between.
 */
#include "shell_fixture.h"

#include "features/agent/data/agent_client_provider.h"
#include "l10n/l10n_provider.h"
#include "ui/access/access_form.h"
#include "ui/access/access_key.h"
#include "ui/access/service_banner.h"
#include "ui/shell/access_gate.h"
#include "ui/shell/app_shell.h"
#include "ui/sidebar/app_sidebar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

namespace quillory {
namespace {

using testing::awaitTask;
using testing::goodKey;
using testing::waitUntil;

// Gives a local port on which connections are refused: listening on port 0 lets the system pick a
// free one, and closing the server leaves nobody listening there.
quint16 refusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

class AccessGateTest : public testing::ShellFixture {
protected:
    AccessGate* openGate()
    {
        // The container comes first, since the gate is built from it and the tests read the
        // providers through the same one.
        makeContainer();
        gate = place(new AccessGate(*container));
        return gate;
    }

    // Types the key, ticks the notice and presses Enter in the field.
    void signIn(const QString& key)
    {
        // There is a form only while the gate is in its sign-in state, so signIn() must not be
        // called once the shell is up.
        AccessForm* form = gate->form();
        ASSERT_TRUE(form);
        // A form can come back already holding a key, as it does after a rejection, and typing
        // would add to it.
        form->keyField()->clear();
        QTest::keyClicks(form->keyField(), key);
        // Has to come before Enter, which does nothing while the notice is unticked.
        form->noticeBox()->setChecked(true);
        QTest::keyClick(form->keyField(), Qt::Key_Return);
    }

    // One status check after the one in flight, if any, has ended (a check
    // asked for during another does nothing).
    void checkStatus()
    {
        // Read afresh on each call because a sign-in replaces the status object. The shared
        // pointer keeps it alive through the wait, even if the check's outcome makes the container
        // drop it.
        const std::shared_ptr<ServiceStatus> status = container->read(serviceStatusProvider);
        waitUntil([&] { return !status->checking(); });
        awaitTask(status->check());
    }

    AccessGate* gate = nullptr;
};

TEST_F(AccessGateTest, TheFormSaysWhatBecameOfEachKey)
{
    struct Case {
        const char* what;
        QString key;
        bool serviceDown;
        // None: access granted.
        std::optional<QString> error;
        // False for keys turned down by their shape alone, before any request is sent.
        bool asksTheService;
    };
    const QString malformed = QStringLiteral("Inserisci una chiave Jelvor completa, con prefisso jlv_.");
    // Prefix and 43 characters make 47, the length of a good key, so this one passes the local
    // check and only the service can refuse it.
    const QString wrong = QStringLiteral("jlv_") + QString(43, QLatin1Char('B'));
    // A good key has 47 characters, so 46 and 48 test the length from both sides. The dot and the
    // blank replace the character at index 20 and the capitals replace the prefix; the length
    // stays 47, and only the content can be at fault.
    const Case cases[] = {
        {"a good key", goodKey, false, std::nullopt, true},
        {"blanks around a good key", QStringLiteral("  ") + goodKey + QStringLiteral("  "), false, std::nullopt, true},
        {"a key the service refuses", wrong, false, QStringLiteral("Chiave di accesso non valida."), true},
        {"46 characters", goodKey.left(46), false, malformed, false},
        {"48 characters", goodKey + QLatin1Char('A'), false, malformed, false},
        {"the prefix in capitals", QStringLiteral("JLV_") + goodKey.mid(4), false, malformed, false},
        {"a dot inside", goodKey.left(20) + QLatin1Char('.') + goodKey.mid(21), false, malformed, false},
        {"a blank inside", goodKey.left(20) + QLatin1Char(' ') + goodKey.mid(21), false, malformed, false},
        {"the service down", goodKey, true,
         QStringLiteral("Il collegamento a Quillory non è attivo su questo computer: avvialo e riprova."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old gate goes before its key and address are changed beneath it. On the first round
        // the pointer is null, which delete accepts.
        delete gate;
        gate = nullptr;
        forgetKey();
        // Set before openGate(), so that each gate starts with the address of its own case.
        if (c.serviceDown)
            qputenv("QUILLORY_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(refusedPort()));
        else
            qputenv("QUILLORY_URL", service.baseUrl().toString().toUtf8());
        openGate();
        ASSERT_EQ(gate->state(), AccessGate::State::signIn);
        // Drops what earlier rounds and the opening of this gate sent, so the later look at
        // /v1/tools sees this sign-in alone.
        service.clearRequests();
        signIn(c.key);
        if (!c.error) {
            // The state and the shell are awaited together, because the checks below need the
            // finished change.
            ASSERT_TRUE(waitUntil([&] { return gate->state() == AccessGate::State::granted && gate->shell(); }));
            EXPECT_FALSE(gate->form());
            // Compared with the bare key: in the case with blanks around it, they must be gone
            // before it is stored.
            EXPECT_EQ(DesktopCredentials::instance().key(), goodKey);
            EXPECT_TRUE(DesktopCredentials::instance().validated());
            EXPECT_TRUE(DesktopCredentials::instance().disclosure());
            continue;
        }
        AccessForm* form = gate->form();
        // Both conditions are needed: before a check starts the form is not checking either, but
        // it has no error yet.
        ASSERT_TRUE(waitUntil([&] { return !form->isChecking() && !form->shownError().isEmpty(); }, 15000));
        EXPECT_EQ(form->shownError(), *c.error);
        EXPECT_EQ(gate->state(), AccessGate::State::signIn);
        EXPECT_FALSE(DesktopCredentials::instance().key()) << "nothing is stored";
        // With the service down the request goes to the refused port and is never recorded here,
        // so the expected value is true && !true, which is false.
        EXPECT_EQ(!requestsTo(QStringLiteral("/v1/tools")).isEmpty(), c.asksTheService && !c.serviceDown);
        // The field was locked during the check and must open again for another try.
        EXPECT_TRUE(form->keyField()->isEnabled());
    }
    // The old address back for the status of the last gate.
    qputenv("QUILLORY_URL", service.baseUrl().toString().toUtf8());
}

TEST_F(AccessGateTest, AGoodSignInRenewsTheClientAndTheStatusSoTheNextRequestCarriesTheNewKey)
{
    openGate();
    // Holding the old status and client keeps them alive, so the new ones cannot land at the same
    // addresses and the comparisons below mean something. It also allows disposed() to be read
    // after the change.
    const std::shared_ptr<ServiceStatus> before = container->read(serviceStatusProvider);
    const std::shared_ptr<AgentClient> clientBefore = container->read(agentClientProvider);
    signIn(goodKey);
    ASSERT_TRUE(waitUntil([&] { return gate->shell() != nullptr; }));
    EXPECT_NE(container->read(serviceStatusProvider), before);
    EXPECT_NE(container->read(agentClientProvider), clientBefore);
    EXPECT_TRUE(before->disposed());
    // The fresh status checks at once; with the stored key that is a presence report.
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(QStringLiteral("/v1/client/presence")).isEmpty(); }, 15000));
    const testing::RecordedRequest presence = requestsTo(QStringLiteral("/v1/client/presence")).last();
    // The header must carry the key just typed; a client left from before the sign-in could not
    // know it.
    EXPECT_EQ(presence.header("authorization"), "Bearer " + goodKey.toUtf8());
    EXPECT_EQ(presence.header("x-jelvor-area"), "chat");
}

TEST_F(AccessGateTest, OneCheckAtATimeAndNothingWithoutTheNotice)
{
    // The service takes its time over the key.
    service.reply("GET", QStringLiteral("/v1/tools"), testing::ScriptedReply::json(200, Json{{"tools", Json::array()}}).headDelay(400));
    openGate();
    AccessForm* form = gate->form();
    // The key is malformed on purpose: if Enter got as far as the shape check, an error would
    // show.
    QTest::keyClicks(form->keyField(), QStringLiteral("jlv_short"));
    QTest::keyClick(form->keyField(), Qt::Key_Return);
    EXPECT_EQ(form->shownError(), QString()) << "Enter without the notice does nothing";
    EXPECT_FALSE(form->activateButton()->isEnabled());

    form->keyField()->clear();
    QTest::keyClicks(form->keyField(), goodKey);
    // Clicks 8 pixels from the left at half height, where the box itself is drawn, so the tick
    // comes from a real click.
    QTest::mouseClick(form->noticeBox(), Qt::LeftButton, {}, QPoint(8, form->noticeBox()->height() / 2));
    ASSERT_TRUE(form->noticeBox()->isChecked());
    EXPECT_TRUE(form->activateButton()->isEnabled());
    QTest::keyClick(form->keyField(), Qt::Key_Return);
    // Read straight after the key press, with no wait: the form must lock itself in the same call,
    // or a fast second Enter could get through.
    EXPECT_TRUE(form->isChecking());
    EXPECT_FALSE(form->keyField()->isEnabled());
    EXPECT_FALSE(form->noticeBox()->isEnabled());
    EXPECT_FALSE(form->activateButton()->isEnabled());
    EXPECT_EQ(form->activateButton()->text(), "Verifico la chiave…");
    // Calling submit() goes round the disabled button, so the form itself has to turn down a
    // second check.
    form->submit();
    QTest::keyClick(form->keyField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return gate->shell() != nullptr; }));
    // Three attempts with the good key, one request.
    EXPECT_EQ(requestsTo(QStringLiteral("/v1/tools")).size(), 1);
}

TEST_F(AccessGateTest, AKeyTheStatusCheckRejectsReturnsToTheFormWithTheServiceMessage)
{
    // With a key already stored, the gate starts as granted and shows no form.
    storeGoodKey();
    openGate();
    ASSERT_EQ(gate->state(), AccessGate::State::granted);
    ASSERT_TRUE(waitUntil([&] { return gate->shell() && gate->shell()->isLoaded(); }));
    // A QPointer turns null when the shell is destroyed, which is how its removal is seen below.
    QPointer<AppShell> shell = gate->shell();

    // Scripted only once the shell has loaded, so that the rejection arrives while the user is at
    // work and not at the start.
    service.reply("POST", QStringLiteral("/v1/client/presence"),
                  testing::ScriptedReply::json(401, Json{{"detail", "Chiave revocata dall'amministratore."}}));
    checkStatus();
    ASSERT_TRUE(waitUntil([&] { return gate->state() == AccessGate::State::signIn && gate->form(); }));
    EXPECT_FALSE(shell) << "the shell and everything in it are gone";
    EXPECT_EQ(gate->form()->shownError(), "Chiave revocata dall'amministratore.");
    // The refused key is put back in the field, so it can be corrected instead of typed again.
    EXPECT_EQ(gate->form()->keyField()->text(), goodKey);
    // A rejection is told in the form; the banner is for the state of the service.
    EXPECT_FALSE(gate->banner()->isVisible());
}

TEST_F(AccessGateTest, TheBannerFollowsTheStatusAndNeverRebuildsTheShell)
{
    struct Case {
        const char* what;
        // The status reply; none: the service is down.
        std::optional<Json> status;
        // None: no banner is expected.
        std::optional<QString> title;
        QString text;
    };
    // All cases run on one gate, and the order counts: the last one needs the banner of the case
    // before it, or its absence would prove nothing. An empty maintenance message must give the
    // standard text.
    const Case cases[] = {
        {"maintenance with a message", Json{{"schema", 1}, {"maintenance", true}, {"message", "Fino alle 14."}},
         QStringLiteral("Jelvor è in manutenzione"), QStringLiteral("Fino alle 14.")},
        {"maintenance without a message", Json{{"schema", 1}, {"maintenance", true}, {"message", ""}},
         QStringLiteral("Jelvor è in manutenzione"),
         QStringLiteral("Le nuove richieste sono temporaneamente sospese. Il lavoro già salvato resta disponibile sul computer.")},
        {"the service unreachable", std::nullopt, QStringLiteral("Connessione al servizio non disponibile"),
         QStringLiteral("Non è stato possibile verificare lo stato del servizio. Il lavoro locale resta disponibile; controlla la rete e riprova.")},
        {"all well again", Json{{"schema", 1}, {"maintenance", false}}, std::nullopt, QString()},
    };
    storeGoodKey();
    openGate();
    ASSERT_TRUE(waitUntil([&] { return gate->shell() && gate->shell()->isLoaded(); }));
    QPointer<AppShell> shell = gate->shell();
    AppSidebar* sidebar = shell->findChild<AppSidebar*>();
    ASSERT_TRUE(sidebar);
    // Text typed in the filter lives in the widget, so a rebuilt shell would lose it.
    sidebar->toggleFilter();
    QTest::keyClicks(sidebar->filterField(), QStringLiteral("a"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::ScriptedReply reply = c.status ? testing::ScriptedReply::json(200, *c.status)
                                                      : testing::ScriptedReply::hangUp();
        // Both addresses get the same reply, so the case holds whether the check is a plain status
        // request or a presence report.
        service.reply("GET", QStringLiteral("/v1/client/status"), reply);
        service.reply("POST", QStringLiteral("/v1/client/presence"), reply);
        checkStatus();
        // The banner of the case before may still be up: wait for this case's text.
        ASSERT_TRUE(waitUntil([&] {
            ServiceBanner* b = gate->banner();
            // When no title is expected, a hidden banner is enough. Otherwise the text must match
            // and the retry button be enabled, which shows that the check has ended.
            return b->isVisible() == c.title.has_value() &&
                   (!c.title || (b->texts() && b->texts()->text == c.text && b->tryAgainButton()->isEnabled()));
        }));
        ServiceBanner* banner = gate->banner();
        if (c.title) {
            ASSERT_TRUE(banner->texts());
            EXPECT_EQ(banner->texts()->title, *c.title);
            EXPECT_EQ(banner->texts()->text, c.text);
            QTest::mouseClick(banner->detailsButton(), Qt::LeftButton);
            auto details = openDialog<ServiceDetailsDialog>();
            ASSERT_TRUE(details);
            EXPECT_EQ(details->windowTitle(), *c.title);
            EXPECT_EQ(details->gotItButton()->text(), "Ho capito");
            QTest::mouseClick(details->gotItButton(), Qt::LeftButton);
            // Closing may hide the dialog or delete it, and either counts as closed.
            EXPECT_TRUE(waitUntil([&] { return !details || !details->isVisible(); }));
            EXPECT_EQ(banner->tryAgainButton()->text(), "Riprova");
            EXPECT_TRUE(banner->tryAgainButton()->isEnabled());
        }
        // Compared with the shell from before the first case, so a rebuild in any round shows up
        // here.
        EXPECT_EQ(gate->shell(), shell.data()) << "the shell stays the same";
        EXPECT_EQ(sidebar->filterField()->text(), "a") << "and so does what it holds";
    }
}

TEST_F(AccessGateTest, TryAgainChecksAtOnceAndWaitsForTheCheckInFlight)
{
    storeGoodKey();
    // Scripted before the gate opens, so its very first check fails and brings up the banner.
    service.reply("POST", QStringLiteral("/v1/client/presence"), testing::ScriptedReply::hangUp());
    openGate();
    ASSERT_TRUE(waitUntil([&] { return gate->banner()->isVisible(); }));
    ServiceBanner* banner = gate->banner();
    // Replaces the hang-up for the next check. The delay of 300 leaves time to see the button
    // disabled while that check runs.
    service.reply("POST", QStringLiteral("/v1/client/presence"),
                  testing::ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}).headDelay(300));
    QTest::mouseClick(banner->tryAgainButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !banner->tryAgainButton()->isEnabled(); }));
    // The good reply alone must take the banner away, with no further click.
    EXPECT_TRUE(waitUntil([&] { return !banner->isVisible(); }));
}

TEST_F(AccessGateTest, WithTheGateOffOnlyTheShellIsShown)
{
    // No key is stored and nothing is awaited: with the gate off, the shell must be there as soon
    // as the gate is built.
    makeContainer(false);
    gate = place(new AccessGate(*container));
    // Off is a state of its own, distinct from granted, which stands for an accepted key.
    EXPECT_EQ(gate->state(), AccessGate::State::off);
    EXPECT_TRUE(gate->shell());
    EXPECT_FALSE(gate->form());
}

} // namespace
} // namespace quillory
