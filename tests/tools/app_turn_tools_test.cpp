/*
 * Sends calls through the runner that AppTurnTools builds for one thread, while the test moves the
 * container's clock by hand. Approvals, host and runner come from the same AppTurnTools and work
 * on the container's document: a page deletion waits for an approval that expires, then a metadata
 * edit goes through and lands in the undo history. A second test checks what the runner asks for
 * when it is made.
 */
#include "features/agent/tools/app_turn_tools.h"

#include "runner_fixture.h"
#include "workspace_tool_fixture.h"

namespace quillory::testing {
namespace {

class AppTurnToolsTest : public WorkspaceToolTest {
protected:
    std::shared_ptr<ChatTranscript> chat = std::make_shared<ChatTranscript>();
    std::shared_ptr<ChatClock> clock = std::make_shared<ChatClock>(500);
    std::shared_ptr<const AppLocalizations> l10n = lookupAppLocalizations(QStringLiteral("it"));
};

// The application's tools for one thread: its workspace host, approvals on
// the container's clock, and a runner that edits the thread's document.
TEST_F(AppTurnToolsTest, aTurnsToolsWorkOnTheThreadWithTheContainersClock)
{
    AppTurnTools tools(*container);
    std::vector<std::pair<QString, QString>> outcomes;
    auto approvals = tools.approvals(QStringLiteral("t1"), chat, clock,
                                     [&outcomes](const QString& title, const QString& outcome) {
                                         outcomes.push_back({title, outcome});
                                     });
    auto host = tools.host(QStringLiteral("t1"), [] { return QList<AgentAttachment>(); });
    EXPECT_EQ(host->activeDocument(), doc(QStringLiteral("doc-1")));
    auto surface = std::make_shared<TestSurface>(nullptr, chat, l10n);
    auto runner = tools.runner(surface, clock, host, surface->turn(), approvals);

    bool done = false;
    // Sets the flag once the awaited task has ended, so that the test can move the clock in
    // between. A task that throws leaves it false, and the wait fails.
    auto drive = [](Task<> task, bool* flag) -> Task<> {
        co_await std::move(task);
        *flag = true;
    };
    const AgentToolCall deletion{QStringLiteral("d"), QStringLiteral("delete_page"), json::parse(R"({"page":2})")};
    Task<> running = drive(runner->run(deletion), &done);
    ASSERT_EQ(approvals->pendingIds().size(), 1);
    // The approval must be pending before the clock moves, or its time could not run out. Nobody
    // answers it, and the runner reports a result that is not ok.
    scheduler.advance(870'000);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(outcomes, (std::vector<std::pair<QString, QString>>{
                            {QStringLiteral("Elimino la pagina · pagina 2"), QStringLiteral("expired")}}));
    ASSERT_EQ(surface->sent.size(), 1u);
    EXPECT_EQ(surface->sent[0]["ok"], false);

    done = false;
    const AgentToolCall edit{QStringLiteral("e"), QStringLiteral("update_metadata"), json::parse(R"({"client":"Beta"})")};
    running = drive(runner->run(edit), &done);
    // The pause before the tool runs on the container's clock too.
    ASSERT_TRUE(waitUntil([this] { return scheduler.pendingCount() > 0; }));
    scheduler.advance(ToolRunner::kPauseMs);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(doc(QStringLiteral("doc-1"))->metadata().client(), "Beta");
    // The label is the agent's prefix and the summary of update_metadata.
    EXPECT_EQ(state()->historyOf(QStringLiteral("doc-1"))->lastUndo()->label, "Agente · Dati aggiornati");
    EXPECT_EQ(tools.describe(*l10n, deletion), "Elimino la pagina · pagina 2");
}

TEST_F(AppTurnToolsTest, aRunnerNeedsTheToolsOwnHostAndApprovals)
{
    AppTurnTools tools(*container);
    auto surface = std::make_shared<TestSurface>(nullptr, chat, l10n);
    auto approvals = tools.approvals(QStringLiteral("t1"), chat, clock, {});
    // The two calls differ in the approvals alone: null throws, while the same kind of fake host
    // is accepted with real ones.
    EXPECT_THROW(tools.runner(surface, clock, std::make_shared<FakeToolHost>(), surface->turn(), nullptr),
                 std::invalid_argument);
    EXPECT_NO_THROW(tools.runner(surface, clock, std::make_shared<FakeToolHost>(), surface->turn(), approvals));
}

} // namespace
} // namespace quillory::testing
