/*
 * Gives a test one ToolRunner wired to a recording surface and to an HTTP service double. SetUp()
 * starts the service, then builds the client, the surface and the approvals, and the runner last,
 * because it is handed the others. A test runs a call with run(), then reads what the runner did
 * from the surface's public vectors and what reached the service from reported(). Chat, clock,
 * host, snapshots and contacts live as long as the fixture, so a runner made by a second
 * makeRunner() meets the state the first one left.
 */
#pragma once

// One turn of one thread for the runner tests: a surface that reports over
// real HTTP to the service double, a real transcript and clock, approvals on
// a fake clock, and the document host of tool_fixture.h.

#include "support/memory_vault.h"
#include "features/access/credential_vault.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/session/running_turn.h"
#include "features/agent/session/turn_surface.h"
#include "features/agent/tools/approvals.h"
#include "features/agent/tools/tool_runner.h"
#include "features/document/export/snapshot_store.h"
#include "l10n/app_localizations.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/service_double.h"
#include "tool_fixture.h"
#include "support/signed_in_service.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::testing {

// One call to log(). A failed report, for example, is kept as kind "error" with message "report
// failed" and the error text in data.
struct LogLine {
    QString kind;
    QString message;
    Json data;
};

// What the controller would do for the runner, recorded.
class TestSurface : public TurnSurface {
public:
    TestSurface(std::shared_ptr<AgentClient> client, std::shared_ptr<ChatTranscript> chat,
                std::shared_ptr<const AppLocalizations> l10n)
        : client_(std::move(client)), chat_(std::move(chat)), l10n_(std::move(l10n)),
          turn_(std::make_shared<RunningTurn>(QStringLiteral("turn1"), QStringLiteral("Sistema il parere")))
    {
    }

    const QString& threadId() const override { return threadId_; }
    const std::shared_ptr<RunningTurn>& turn() const override { return turn_; }
    const std::shared_ptr<AgentClient>& client() const override { return client_; }
    void phase(AgentPhase phase, std::optional<QString> activity) override
    {
        // A missing activity is stored as an empty string, so a test cannot tell the two apart
        // here.
        phases.push_back({phase, activity.value_or(QString())});
    }
    const AppLocalizations& l10n() const override { return *l10n_; }
    // Records the result before looking at the client, so a surface built with a null client still
    // shows in sent what the runner reported. An exception from the submission ends as an "error"
    // log line and does not reach the runner.
    Task<> reportJson(AgentToolCall call, Json result) override
    {
        // Raised before the request goes out, because reported() waits for this many requests.
        ++reports;
        sent.push_back(result);
        if (!client_)
            co_return;
        try {
            co_await client_->submitToolResult(threadId_, call.id, result);
        } catch (...) {
            log(QStringLiteral("error"), QStringLiteral("report failed"), json::toStd(errorText(std::current_exception())));
        }
    }
    bool live() const override { return alive; }
    void reveal(const QString& documentId, int page) override { reveals.push_back({documentId, page}); }
    void log(const QString& kind, const QString& message, const Json& data) override
    {
        logs.push_back({kind, message, data});
    }
    std::shared_ptr<ChatTranscript> chat() const override { return chat_; }
    void addComponent(const QString& type, const Json& props, const DocumentPtr&) override
    {
        components.push_back({type, props});
    }

    // What live() answers. A test sets it to false to play a turn that has ended.
    bool alive = true;
    int reports = 0;
    std::vector<Json> sent; // the results handed to report, in order
    std::vector<std::pair<AgentPhase, QString>> phases;
    std::vector<std::pair<QString, int>> reveals;
    std::vector<LogLine> logs;
    std::vector<std::pair<QString, Json>> components;

private:
    // The same id is given to Approvals in SetUp() and stands in the path that reported() asks
    // for, so the three must change together.
    QString threadId_ = QStringLiteral("thread-1");
    std::shared_ptr<AgentClient> client_;
    std::shared_ptr<ChatTranscript> chat_;
    std::shared_ptr<const AppLocalizations> l10n_;
    std::shared_ptr<RunningTurn> turn_;
};

class RunnerTest : public ::testing::Test, public SignedInService {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper alone. The wrapper makes
        // SetUp() return too, so service.baseUrl() is not read after a failed start.
        ASSERT_NO_FATAL_FAILURE(startService());
        // The lambda reads the fixture's l10n at the time of the call, while the surface keeps the
        // pointer it gets here. Replacing l10n later therefore reaches the client but not the
        // surface.
        client = std::make_shared<HttpAgentClient>(AgentServerConfig(service.baseUrl(), QStringLiteral("key-1")),
            *credentials, [this]() -> const AppLocalizations& { return *l10n; });
        surface = std::make_shared<TestSurface>(client, chat, l10n);
        approvals = std::make_shared<Approvals>(QStringLiteral("thread-1"), chat, clock,
            [this](const QString& status, const QString& title) { resolved.push_back({status, title}); }, approvalTime);
        makeRunner();
    }

    void TearDown() override
    {
        // Lets go of the runner before restoreHome(), and while the objects it was given still
        // exist.
        runner.reset();
        restoreHome();
    }

    // A new turn's runner over the host's current document.
    void makeRunner()
    {
        ToolRunner::Parts parts;
        // The parts are taken as they stand now. A test that replaces host or assigns whatsapp
        // afterwards has to call makeRunner() again for the runner to get the new value.
        parts.surface = surface;
        parts.clock = clock;
        parts.host = host;
        parts.turn = surface->turn();
        parts.approvals = approvals;
        parts.snapshots = snapshots;
        parts.whatsapp = whatsapp;
        parts.contacts = contacts;
        runner = std::make_shared<ToolRunner>(std::move(parts));
    }

    static AgentToolCall call(const char* id, const char* name, const char* arguments = "{}")
    {
        return AgentToolCall{QString::fromLatin1(id), QString::fromLatin1(name), json::parse(arguments)};
    }

    void run(const AgentToolCall& c) { awaitTask(runner->run(c)); }

    // The tool results the service received, in order: {"callId", "result"}.
    std::vector<Json> reported()
    {
        // The outcome of the wait is not looked at: if fewer requests arrive in time, the list is
        // short and the comparison in the test fails.
        service.waitForRequests(qsizetype(surface->reports), 3000);
        std::vector<Json> out;
        for (const RecordedRequest& request : service.requests(QStringLiteral("/v1/agent/runs/thread-1/tool-results")))
            out.push_back(request.json());
        return out;
    }

    // The "resultData" of the transcript's cards of one type, in order.
    std::vector<Json> cards(const char* type) const
    {
        std::vector<Json> out;
        for (const ChatMessage& message : chat->messages()) {
            // A matching card must carry data, since resultData() is dereferenced.
            if (message.resultKind() == QLatin1String(type))
                out.push_back(*message.resultData());
        }
        return out;
    }

    std::shared_ptr<const AppLocalizations> l10n = lookupAppLocalizations(QStringLiteral("it"));
    std::shared_ptr<HttpAgentClient> client;
    std::shared_ptr<ChatTranscript> chat = std::make_shared<ChatTranscript>();
    std::shared_ptr<ChatClock> clock = std::make_shared<ChatClock>(1000);
    // Declared before approvals, like resolved, so both outlive the fixture's pointer to the
    // object that uses them.
    FakeScheduler approvalTime;
    std::vector<std::pair<QString, QString>> resolved;
    std::shared_ptr<FakeToolHost> host = std::make_shared<FakeToolHost>();
    std::shared_ptr<SnapshotStore> snapshots = std::make_shared<SnapshotStore>(nullptr);
    WhatsappExecute whatsapp;
    std::shared_ptr<WhatsappContacts> contacts = std::make_shared<WhatsappContacts>();
    std::shared_ptr<TestSurface> surface;
    std::shared_ptr<Approvals> approvals;
    std::shared_ptr<ToolRunner> runner;
};

} // namespace quillory::testing
