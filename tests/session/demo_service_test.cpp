// The demo service as scripts/run starts it (the real program with the
// repository's scenario), walked by the application's own client, agent
// controller, document tools and export, without screens.

#include "core/state/state.h"
#include "features/access/access_texts.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/chat/chat_message.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/agent_server_config.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/domain/source_reference.h"
#include "features/agent/session/agent_controller.h"
#include "features/document/data/doc_templates.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/document/export/pdf_export.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "support/await_task.h"
#include "support/demo_service.h"
#include "support/memory_vault.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

// Both paths are fixed at compile time: the program is taken from the build directory, so it must
// have been built, and the scenario from the source tree.
const QString kDouble = QStringLiteral(QUILLORY_BINARY_DIR "/quillory-service-double");
const QString kScenario = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/support/demo/scenario.json");
const QString kKey = QStringLiteral("jlv_Demo-key_for_this_run_0123456789abcdefghijk");
const QString kThread = QStringLiteral("thread-demo");

class SaveTo final : public SaveFileDialog {
public:
    explicit SaveTo(QString path) : path_(std::move(path)) {}
    // Answers at once with the fixed path, whatever name is proposed, so an export runs through
    // without a user.
    Task<std::optional<QString>> askSavePath(QString) override { co_return path_; }

private:
    QString path_;
};

class DemoServiceWalk : public ::testing::Test {
protected:
    // The order matters: HOME is changed before the start because the child process inherits the
    // environment, while QUILLORY_URL can be set only after the service has printed the port it
    // got.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Four characters of prefix and 43 more; the refused key in the first walk is built to the
        // same length, so it differs in value and not in form.
        ASSERT_EQ(kKey.size(), 47);
        savedHome = qgetenv("HOME");
        savedUrl = qgetenv("QUILLORY_URL");
        qputenv("HOME", QFile::encodeName(home.path()));

        // Port 0 lets the system pick a free port, so runs side by side do not collide. The real
        // one is read from the program's output.
        service.start(kDouble, {QStringLiteral("--demo"), kScenario, QStringLiteral("--port"), QStringLiteral("0"),
                                QStringLiteral("--key"), kKey});
        ASSERT_TRUE(service.waitForStarted(10000));
        QString out;
        static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        // The output may arrive in pieces, so it is gathered before matching. A program that has
        // exited also ends the wait, so a failed start is reported at once by the empty address
        // below and not after ten seconds.
        ASSERT_TRUE(waitUntil([&] {
            out += QString::fromUtf8(service.readAllStandardOutput());
            return listening.match(out).hasMatch() || service.state() == QProcess::NotRunning;
        }, 10000)) << out.toStdString() << service.readAllStandardError().toStdString();
        url = listening.match(out).captured(1);
        ASSERT_FALSE(url.isEmpty()) << out.toStdString();
        qputenv("QUILLORY_URL", url.toUtf8());

        credentials = std::make_unique<DesktopCredentials>(std::make_shared<MemoryVault>());
        awaitTask(credentials->initialize());
    }

    // The container goes first, while the service it talks to still runs; the environment is put
    // back last.
    void TearDown() override
    {
        container.reset();
        service.terminate();
        service.waitForFinished(5000);
        qputenv("HOME", savedHome);
        // A null value means the variable was not set before, which is not the same as set but
        // empty, so it is removed again.
        if (savedUrl.isNull())
            qunsetenv("QUILLORY_URL");
        else
            qputenv("QUILLORY_URL", savedUrl);
    }

    // The application's container over a store in the temporary home, with
    // one thread bound to a template document, and the client of the stored
    // configuration.
    void startApplication()
    {
        // The configuration is loaded from the credentials, so a test saves the key before it
        // calls this.
        const AccessTexts& texts = AccessTexts::of(currentL10n());
        const AgentServerConfig config = AgentServerConfig::load(texts, *credentials);
        ASSERT_EQ(config.baseUri(), QUrl(url)) << "QUILLORY_URL names the service";
        client = std::make_shared<HttpAgentClient>(config, *credentials,
                                                   []() -> const AppLocalizations& { return currentL10n(); });

        const DateTime at = DateTime::now();
        auto first = std::make_shared<StoredWorkspace>();
        first->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
        // Kept as the first version of the document: its id finds the later versions, and the
        // object itself serves to show that nothing was changed.
        document = docTemplates()[1].build(QStringLiteral("p1"));
        first->documents = {{document->id(), document}};
        first->threads = {{kThread, std::make_shared<const ChatThread>(kThread, QStringLiteral("p1"), QStringLiteral("Demo"),
                                                                        at, at, document->id())}};
        first->activeThreadId = kThread;

        // Starts from the application's own overrides and replaces only what must differ here: the
        // store's place, the first workspace, the client, which the test also calls directly, and
        // the save dialog.
        std::vector<Override> overrides = agentServiceOverrides();
        overrides.push_back(localStoreProvider.overrideWithValue(std::make_shared<LocalStore>(home.filePath("data"))));
        overrides.push_back(firstRunWorkspaceProvider.overrideWithValue(StoredWorkspacePtr(first)));
        overrides.push_back(agentClientProvider.overrideWithValue(std::shared_ptr<AgentClient>(client)));
        overrides.push_back(saveFileDialogProvider.overrideWithValue(
            std::shared_ptr<SaveFileDialog>(std::make_shared<SaveTo>(home.filePath("Diffida.pdf")))));
        container = std::make_unique<ProviderContainer>(ContainerOptions{.overrides = std::move(overrides)});
        container->read(workspaceProvider);
    }

    AgentController& controller() { return *container->notifier(agentProvider); }
    // Looks the document up by id on each call, so it gives the version after the latest edit,
    // while "document" stays the one from the start.
    DocumentPtr current() { return container->read(workspaceProvider)->documents().value(document->id()); }

    // Returns a copy, so a test can walk the list even if the chat changes meanwhile.
    std::vector<ChatMessage> messages() { return controller().chatFor(kThread)->messages(); }

    // Declared first and so destroyed last: the directory outlives the process and the container
    // that use it.
    QTemporaryDir home;
    QByteArray savedHome;
    QByteArray savedUrl;
    QProcess service;
    QString url;
    std::unique_ptr<DesktopCredentials> credentials;
    std::shared_ptr<HttpAgentClient> client;
    DocumentPtr document;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(DemoServiceWalk, AcceptsOnlyItsKeyAndPlaysTheScenarioThroughTheApplication)
{
    const AccessTexts& texts = AccessTexts::of(currentL10n());
    // Sign-in: the run's key is accepted, any other key of the same form refused.
    const KeyCheckResult other =
        awaitTask(AgentServerConfig::check(QStringLiteral("jlv_") + QString(43, QLatin1Char('x')), texts, {}, credentials.get()));
    EXPECT_EQ(other.outcome, KeyCheck::rejected);
    const KeyCheckResult mine = awaitTask(AgentServerConfig::check(kKey, texts, {}, credentials.get()));
    ASSERT_EQ(mine.outcome, KeyCheck::accepted) << mine.text.value_or(QString()).toStdString();
    // startApplication reads the key back from these credentials.
    awaitTask(AgentServerConfig::saveKey(kKey, *credentials));
    startApplication();

    // The greeting.
    awaitTask(controller().send(kThread, QStringLiteral("Ciao!")), 30000);
    // The prompt and at least one reply; the check also guards the call of back() below.
    ASSERT_GE(messages().size(), 2u);
    const QString greeting = messages().back().text;
    EXPECT_TRUE(greeting.startsWith(QStringLiteral("Ciao! Sono l’agente di prova"))) << greeting.toStdString();
    // Compares pointers: the workspace still holds the very object it began with.
    EXPECT_EQ(current(), document) << "a greeting changes nothing";

    // The prompt: a streamed reply with markdown and citations, the norms
    // card, the tool's new page, and the rest of the reply after its result.
    const std::size_t before = messages().size();
    // Counted before the run, which is expected to add exactly one page.
    const int pages = int(document->pages().size());
    awaitTask(controller().send(kThread, QStringLiteral("Prepara una diffida ad adempiere per Beta S.p.A.")), 60000);
    QStringList kinds;
    QString reply;
    std::optional<Json> norms;
    const std::vector<ChatMessage> turn = messages();
    // Begins after the greeting's messages. A message with a result kind is a card and only its
    // kind is noted; the other texts, except the user's, are joined, because cards can split one
    // reply into several messages.
    for (std::size_t i = before; i < turn.size(); ++i) {
        const ChatMessage& m = turn[i];
        EXPECT_FALSE(m.isError) << m.text.toStdString();
        if (!m.resultKind().isEmpty()) {
            kinds << m.resultKind();
            if (m.resultKind() == "norms" && m.resultData())
                norms = *m.resultData();
        } else if (m.author.id != "user") {
            reply += m.text;
        }
    }
    EXPECT_TRUE(kinds.contains("norms")) << kinds.join(',').toStdString();
    EXPECT_TRUE(kinds.contains("tool_call")) << kinds.join(',').toStdString();
    EXPECT_TRUE(kinds.contains("change_summary")) << kinds.join(',').toStdString();
    // Stops here when no such card came, since the value is dereferenced next.
    ASSERT_TRUE(norms);
    EXPECT_EQ((*norms)["norms"].size(), 2u);
    EXPECT_TRUE(reply.contains(QStringLiteral("## Diffida ad adempiere"))) << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("**entro 30 giorni**")));
    EXPECT_TRUE(reply.contains(QStringLiteral("Ho aggiunto al documento la pagina **Diffida ad adempiere**")))
        << "the reply goes on once the tool result is in\n" << reply.toStdString();

    const DocumentPtr edited = current();
    ASSERT_EQ(int(edited->pages().size()), pages + 1);
    EXPECT_EQ(edited->pages().back()->title(), "Diffida ad adempiere");

    // The cited source, by the hash of its link and by its name.
    static const QRegularExpression link(QStringLiteral("\\]\\((jelvor-source://[^\\s)]+)\\)"));
    // The first link in the reply is enough; the captured group is the address without the
    // brackets of the markdown.
    const std::optional<SourceReference> cited = SourceReference::fromUri(link.match(reply).captured(1));
    ASSERT_TRUE(cited) << reply.toStdString();
    EXPECT_EQ(cited->page, 2);
    const std::optional<SourceDocument> page2 =
        awaitTask(client->readSource(kThread, QStringLiteral("sha256:") + cited->sourceHash, cited->page, true));
    // Asked for by hash and with the last argument true, the page comes back as text, with no file
    // bytes.
    ASSERT_TRUE(page2);
    EXPECT_EQ(page2->name, "contratto_fornitura.pdf");
    EXPECT_EQ(page2->pages, 3);
    EXPECT_TRUE(page2->text.contains(QStringLiteral("entro 30 giorni")));
    EXPECT_FALSE(page2->fileBytes);
    // The name works in place of the hash. Page 3 is the last of the three; page 4 gives an empty
    // result and not an exception.
    EXPECT_TRUE(awaitTask(client->readSource(kThread, cited->name, 3, false)));
    EXPECT_FALSE(awaitTask(client->readSource(kThread, cited->name, 4, false))) << "a page past the end is not found";

    // Export: rendered, reviewed complete without findings, written.
    const std::optional<QString> written =
        awaitTask(container->read(exportServiceProvider)->exportDocument(edited), 60000);
    ASSERT_TRUE(written);
    // Reads the text back with the external pdftotext, which must be on the PATH; "-" sends it to
    // standard output. If the program cannot be started, the wait below fails.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {*written, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Diffida ad adempiere")));
}

TEST_F(DemoServiceWalk, WithoutABoundDocumentTheAgentCreatesOne)
{
    // Stored without a check first: the previous test covers signing in.
    awaitTask(AgentServerConfig::saveKey(kKey, *credentials));
    startApplication();
    // A second thread, without a document.
    const QString created =
        container->notifier(workspaceProvider)->createThread(QStringLiteral("p1"), QStringLiteral("Senza documento"))->id();
    // The workspace already holds the demo thread's document, so the growth is measured and not
    // the total.
    const qsizetype documents = container->read(workspaceProvider)->documents().size();
    awaitTask(controller().send(created, QStringLiteral("Prepara una diffida")), 60000);
    // Joins the agent's plain texts and leaves out cards and the prompt, as the sentence looked
    // for may come after a tool card.
    QString reply;
    const std::vector<ChatMessage> all = controller().chatFor(created)->messages();
    for (const ChatMessage& m : all)
        if (m.resultKind().isEmpty() && m.author.id != "user")
            reply += m.text;
    EXPECT_TRUE(reply.contains(QStringLiteral("Ho creato il documento **Diffida ad adempiere**"))) << reply.toStdString();
    EXPECT_EQ(container->read(workspaceProvider)->documents().size(), documents + 1);
}

// The tool step of a scenario, in-process: the run stays open with blank
// lines while the application works, then goes on by the result it got.
TEST(DemoService, ARunWaitsForItsToolResultAndGoesOnByItsOutcome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    ServiceDouble service;
    ASSERT_TRUE(service.listen());
    // A single run serves both requests below. The result's "ok" selects the branch that goes on,
    // and {summary} is replaced by the summary sent with the result: "pagina troppo piena" becomes
    // "non riuscito: pagina troppo piena".
    DemoService demo(service, json::parse(R"({"runs": [{"reply": [
        {"type": "tool_call", "id": "edit", "name": "add_page", "arguments": {}},
        {"awaitToolResult": {"keepAliveMs": 50,
            "ok": [{"type": "text", "text": "fatto"}],
            "failed": [{"type": "text", "text": "non riuscito: {summary}"}]}},
        {"type": "done"}]}]})"), kKey);
    DesktopCredentials credentials(std::make_shared<MemoryVault>());
    awaitTask(credentials.initialize());
    AgentClientLimits limits;
    // Short enough to test quickly, yet six times the 50 ms between blank lines, so some delay in
    // their arrival does not end the run.
    limits.runSilence = std::chrono::milliseconds(300);
    HttpAgentClient client(AgentServerConfig(service.baseUrl(), kKey), credentials,
                           []() -> const AppLocalizations& { return currentL10n(); }, limits);

    struct Case {
        bool ok;
        const char* text;
    };
    int run = 0;
    // The failure comes first and the success second, over the same service and client, so the
    // second round also shows that a failed tool leaves nothing behind that stops the next run.
    for (const Case c : {Case{false, "non riuscito: pagina troppo piena"}, Case{true, "fatto"}}) {
        SCOPED_TRACE(c.text);
        AgentRequest request;
        // The space is deliberate: an id used in a request path has to be escaped, and a plain id
        // would not show it.
        request.sessionId = QStringLiteral("s 1");
        request.prompt = QStringLiteral("modifica");
        std::shared_ptr<AgentEventStream> stream = client.run(request);
        const std::optional<AgentEvent> call = awaitTask(stream->next());
        ASSERT_TRUE(call && std::holds_alternative<AgentToolCall>(*call));
        const QString id = std::get<AgentToolCall>(*call).id;
        // The scenario's id "edit" gets the number of the run: "edit-1", then "edit-2".
        EXPECT_EQ(id, QStringLiteral("edit-%1").arg(++run)) << "call ids are unique in every run";
        // The refusal must not release the waiting run either: the right id is still accepted
        // further down.
        EXPECT_THROW(awaitTask(client.submitToolResult(request.sessionId, QStringLiteral("other"), Json{{"ok", true}})),
                     AgentServiceError)
            << "a result nobody waits for is refused";
        spinFor(500); // past the client's silence limit: only the blank lines keep the run alive
        // Both rounds send the same summary; only the failed branch has a place for it, so success
        // gives just "fatto".
        awaitTask(client.submitToolResult(request.sessionId, id, Json{{"ok", c.ok}, {"summary", "pagina troppo piena"}}));
        const std::optional<AgentEvent> text = awaitTask(stream->next());
        ASSERT_TRUE(text && std::holds_alternative<AgentTextDelta>(*text));
        EXPECT_EQ(std::get<AgentTextDelta>(*text).text, c.text);
        const std::optional<AgentEvent> done = awaitTask(stream->next());
        EXPECT_TRUE(done && std::holds_alternative<AgentDone>(*done));
        EXPECT_FALSE(awaitTask(stream->next())) << "the reply ends after done";
    }
    qputenv("HOME", savedHome);
}

// Each scenario is valid JSON, so the refusal comes from the scenario check and not from the
// parser. The reason is compared as a part of the message, which leaves the rest of the wording
// free.
TEST(DemoScenario, RefusesAFileItCannotPlayWithAClearReason)
{
    struct Case {
        const char* name;
        const char* scenario;
        const char* reason;
    };
    // Each row is meant to break one rule. The last has a hash of full length, so that its empty
    // page list is what gets refused.
    const Case cases[] = {
        {"not an object", "[]", "non-empty list \"runs\""},
        {"no runs", R"({"runs": []})", "non-empty list \"runs\""},
        {"run without reply", R"({"runs": [{}]})", "runs[0]: a run needs its \"reply\""},
        {"unknown step", R"({"runs": [{"reply": [{"wait": 1}]}]})", "runs[0].reply[0]: unknown step"},
        {"tool call without id", R"({"runs": [{"reply": [{"type": "tool_call"}]}]})", "a tool call needs an \"id\""},
        {"bad pattern", R"({"runs": [{"when": ["("], "reply": []}]})", "not a valid pattern: ("},
        {"short hash", R"({"runs": [{"reply": []}], "sources": [{"name": "a", "sha256": "ab", "pages": ["x"]}]})",
         "sources[0]: \"sha256\" is 64"},
        {"no pages", R"({"runs": [{"reply": []}], "sources": [{"name": "a", "sha256": "d09026566b8b62b4132bacd619690ceaa584df60dddfe183e8af94b5988d41ee", "pages": []}]})",
         "sources[0]: \"pages\" is a non-empty list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DemoService::checkScenario(json::parse(c.scenario), QStringLiteral("s.json"));
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const DemoScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the file's name.
            EXPECT_EQ(std::string(e.what()).rfind("s.json: ", 0), 0u) << e.what();
        }
    }
    // The other side of the check: rules strict enough to refuse the rows above must still accept
    // the file that the walks play.
    EXPECT_NO_THROW(DemoService::loadScenario(kScenario)) << "the repository's own scenario";
}

} // namespace
} // namespace quillory::testing
