/*
 * Joins a real controller and HTTP client to the service double and supplies the fake tool runner.
 * A test scripts a thread's run replies and sends a prompt; the route serves the script by session
 * id, and FakeRunner carries out a tool call by changing a document in the fake workspace or
 * waiting for an approval, then reports through the turn surface. The store, workspace and fakes
 * belong to the fixture and outlast the container, so start() can build a new one over them.
 */
#include "turn_fixture.h"

#include "core/async/completer.h"
#include "l10n/app_localizations.h"

namespace quillory::testing {

namespace {

// Keeps a reference to FakeTools, which must outlive it. The approvals passed in have to be the
// FakeApprovals made by FakeTools::approvals, because the constructor's cast is unchecked.
class FakeRunner : public TurnToolRunner {
public:
    FakeRunner(FakeTools& tools, std::shared_ptr<TurnSurface> surface, std::shared_ptr<TurnToolHost> host,
        std::shared_ptr<RunningTurn> turn, std::shared_ptr<TurnApprovals> approvals)
        : tools_(tools), surface_(std::move(surface)), host_(std::move(host)), turn_(std::move(turn)),
          approvals_(std::static_pointer_cast<FakeApprovals>(std::move(approvals)))
    {
    }

    Task<> run(AgentToolCall call) override
    {
        // After a co_await the code uses just locals and the by-value call, so the coroutine does
        // not depend on the runner still being there.
        auto surface = surface_;
        auto turn = turn_;
        // Noted and counted before the crash branch throws, so a failed call still shows up in
        // both.
        tools_.ran << call.name;
        turn->addTool();
        if (call.name == "crash")
            throw std::runtime_error("kaputt");
        if (call.name == "ask") {
            surface->phase(AgentPhase::waiting, QStringLiteral("In attesa della tua approvazione"));
            // The id must be pending before an answer comes, since resolve() ignores ids it does
            // not find there.
            approvals_->pending << call.id;
            // The answer's completer lives only in the handler, not here.
            Task<bool> waiting = [this] {
                Completer<bool> answer;
                approvals_->onResolve = [answer](const QString&, bool ok) { answer.complete(ok); };
                return answer.future();
            }();
            const bool ok = co_await std::move(waiting);
            // The turn may have ended during the wait; a surface that is no longer live gets no
            // phase and no result.
            if (!surface->live())
                co_return;
            surface->phase(AgentPhase::thinking, QStringLiteral("Esamino la richiesta"));
            Json result = Json::object();
            result["ok"] = ok;
            result["summary"] = ok ? std::string("ok") : std::string("rifiutato");
            Task<> reporting = surface->reportJson(call, std::move(result));
            co_await std::move(reporting);
            co_return;
        }
        // Any name other than crash and ask ends up here, not just retitle. A missing page
        // argument means page 0.
        surface->phase(AgentPhase::working, QStringLiteral("Preparo il documento"));
        const DocumentPtr before = host_->activeDocument();
        const DocumentPtr after = DocumentService::instance().apply(before,
            UpdatePage{.pageIndex = json::optInteger(call.arguments, "page").value_or(0),
                .title = json::optString(call.arguments, "title")});
        // Stored and recorded before the live check below, so the change stands even when no
        // result is reported.
        tools_.ws_.documents.insert(after->id(), after);
        turn->record(before, after);
        surface->log(QStringLiteral("tool"), call.name);
        if (!surface->live())
            co_return;
        surface->phase(AgentPhase::thinking, QStringLiteral("Esamino la richiesta"));
        Json result = Json::object();
        result["ok"] = true;
        result["summary"] = "fatto";
        Task<> reporting = surface->reportJson(call, std::move(result));
        co_await std::move(reporting);
    }

private:
    FakeTools& tools_;
    std::shared_ptr<TurnSurface> surface_;
    std::shared_ptr<TurnToolHost> host_;
    std::shared_ptr<RunningTurn> turn_;
    std::shared_ptr<FakeApprovals> approvals_;
};

} // namespace

std::shared_ptr<TurnToolRunner> FakeTools::runner(std::shared_ptr<TurnSurface> surface, std::shared_ptr<ChatClock>,
    std::shared_ptr<TurnToolHost> host, std::shared_ptr<RunningTurn> turn, std::shared_ptr<TurnApprovals> approvals)
{
    return std::make_shared<FakeRunner>(*this, std::move(surface), std::move(host), std::move(turn), std::move(approvals));
}

void TurnTest::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(startService());
    // The script is looked up when the request arrives, so one set after SetUp still counts. A
    // thread without a script gets a lone done event.
    service.on("POST", "/v1/agent/runs", [this](const RecordedRequest& request) {
        const QString id = json::toQString(request.json().value("sessionId", std::string()));
        return runReply(scripts.value(id, Json::array({Json{{"type", "done"}}})));
    });
    limits.runSilence = std::chrono::milliseconds(400);
    store = std::make_shared<LocalStore>(home.filePath("data"));
    start();
}

void TurnTest::TearDown()
{
    container.reset();
    restoreHome();
}

void TurnTest::start()
{
    // Plain assignment would destroy the old container after the new one was built; resetting
    // first keeps two from working on one store.
    container.reset();
    auto client = std::make_shared<HttpAgentClient>(AgentServerConfig(service.baseUrl(), QStringLiteral("key-1")),
        *credentials, []() -> const AppLocalizations& { return currentL10n(); }, limits);
    auto snapshots = std::make_shared<SnapshotStore>(store);
    // ws is a member of the fixture, so the deleter must do nothing.
    auto workspace = std::shared_ptr<SessionWorkspace>(&ws, [](SessionWorkspace*) {});
    // useFakeUploads and picker are read here, and SetUp already calls start(), so a test body
    // that changes them has to call start() again.
    container = std::make_unique<ProviderContainer>(ContainerOptions{
        .overrides = {localStoreProvider.overrideWithValue(store),
            agentClientProvider.overrideWithValue(std::shared_ptr<AgentClient>(client)),
            snapshotStoreProvider.overrideWithValue(snapshots),
            sessionWorkspaceProvider.overrideWithValue(workspace),
            turnToolsProvider.overrideWithValue(std::shared_ptr<TurnTools>(toolSet)),
            sessionUploadsProvider.overrideWithValue(
                useFakeUploads ? std::shared_ptr<SessionUploads>(uploads) : std::shared_ptr<SessionUploads>()),
            attachmentPickerProvider.overrideWithValue(picker)},
        .scheduler = &scheduler});
}

AgentController& TurnTest::controller()
{
    // Callers must not keep the returned reference across start(), which drops the container
    // behind it.
    const std::shared_ptr<AgentController> c = container->notifier(agentProvider);
    if (awaitArchives && c->restoring()) {
        EXPECT_TRUE(waitUntil([&] { return !c->restoring(); })) << "the archives were not read";
    }
    return *c;
}

std::shared_ptr<ChatTranscript> TurnTest::chat(const QString& id)
{
    AgentController& c = controller();
    std::shared_ptr<ChatTranscript> transcript = c.chatFor(id);
    if (awaitArchives && c.restoring(id)) {
        EXPECT_TRUE(waitUntil([&] { return !c.restoring(id); })) << "the archive of " << id.toStdString() << " was not read";
    }
    return transcript;
}

void TurnTest::script(const QString& threadId, const Json& steps) { scripts.insert(threadId, steps); }

void TurnTest::addThread(const QString& id, bool bound)
{
    ws.threads << id;
    if (!bound)
        return;
    // activeThread stays unset, so ws.activeDocument() is still null after this, while FakeHost
    // finds the document by its thread id.
    DocumentPtr doc = docTemplates().front().build(QStringLiteral("p1"));
    ws.documents.insert(doc->id(), doc);
    ws.boundDocument.insert(id, doc->id());
}

// Result cards are recognised first, then errors, then plain text: a progress card with status
// done gives "card:progress:done". Any author other than "user" counts as the agent.
QString TurnTest::lineOf(const ChatMessage& m)
{
    const QString kind = m.resultKind();
    if (!kind.isEmpty()) {
        const Json* data = m.resultData();
        QString extra;
        if (kind == "progress" && data)
            extra = ":" + json::stringOr(*data, "status");
        return "card:" + kind + extra;
    }
    if (m.isError)
        return "failure:" + m.text;
    return (m.author.id == "user" ? "user:" : "agent:") + m.text;
}

QStringList TurnTest::transcript(const QString& id)
{
    QStringList out;
    for (const ChatMessage& m : chat(id)->messages())
        out << lineOf(m);
    return out;
}

QStringList TurnTest::logKinds(const QString& id)
{
    QStringList out;
    for (const AgentLogEntry& e : state(id)->log)
        out << e.kind;
    return out;
}

void TurnTest::sendInBackground(const QString& id, const QString& text, bool& ended)
{
    // The lambda captures nothing, because this temporary may be gone before the coroutine ends,
    // while parameters live in the coroutine's frame. The flag is still a reference, so ended must
    // outlive the turn; it stays false if send throws.
    spawn([](AgentController& c, QString thread, QString prompt, bool& flag) -> Task<> {
        Task<> sending = c.send(std::move(thread), std::move(prompt));
        co_await std::move(sending);
        flag = true;
    }(controller(), id, text, ended), {});
}

QString TurnTest::chatFile(const QString& id) const { return store->pathOf(LocalStore::chatName(id)); }

} // namespace quillory::testing
