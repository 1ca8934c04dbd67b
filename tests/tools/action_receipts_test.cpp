/*
 * Checks that ActionReceipts::once runs the work for a call's id a single time and gives a repeat
 * the first answer, whether the work is still going, has failed or was abandoned. The calls share
 * one tool name and differ in id and arguments; counters in the work show how often it really
 * started.
 */
#include "features/agent/tools/action_receipts.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

AgentToolCall call(const char* id, const char* arguments)
{
    return AgentToolCall{QString::fromLatin1(id), QStringLiteral("set_theme"), json::parse(arguments)};
}

Task<ActionReceipts::Outcome> answer(ToolResult result)
{
    co_return result;
}

TEST(ActionReceipts, fingerprintIsTheCompactNameAndArguments)
{
    EXPECT_EQ(ActionReceipts::fingerprint(call("a", R"({"accent": "#112233", "brandName": "S"})")),
              R"(["set_theme",{"accent":"#112233","brandName":"S"}])");
    // The order of the keys counts: the same two members the other way round give another
    // fingerprint.
    EXPECT_NE(ActionReceipts::fingerprint(call("a", R"({"a":1,"b":2})")),
              ActionReceipts::fingerprint(call("a", R"({"b":2,"a":1})")));
}

TEST(ActionReceipts, aRepeatWaitingForTheFirstRunGetsItsResult)
{
    ActionReceipts receipts;
    Completer<ActionReceipts::Outcome> first;
    int runs = 0;
    // The lambda holds a copy of the completer, so the test relies on copies sharing one result:
    // completing first below must finish the future handed out here.
    auto slow = [&runs, first]() -> Task<ActionReceipts::Outcome> {
        ++runs;
        return first.future();
    };
    std::optional<ActionReceipts::Outcome> a;
    std::optional<ActionReceipts::Outcome> b;
    auto collect = [](Task<ActionReceipts::Outcome> task, std::optional<ActionReceipts::Outcome>* into) -> Task<> {
        *into = co_await std::move(task);
    };
    Task<> runA = collect(receipts.once(call("x", "{}"), slow), &a);
    Task<> runB = collect(receipts.once(call("x", "{}"), slow), &b);
    EXPECT_FALSE(a || b);
    first.complete(ToolResult::success(QStringLiteral("Tema aggiornato")));
    ASSERT_TRUE(testing::waitUntil([&] { return a && b; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ((*a)->summary, "Tema aggiornato");
    EXPECT_EQ((*b)->summary, "Tema aggiornato");
}

TEST(ActionReceipts, failuresAndAbandonedRunsAreRemembered)
{
    ActionReceipts receipts;
    int runs = 0;
    auto throws = [&runs]() -> Task<ActionReceipts::Outcome> {
        ++runs;
        throw std::runtime_error("boom");
        // Not reached, but it makes the lambda a coroutine, so that the exception goes through the
        // task and not straight out of the call.
        co_return std::nullopt;
    };
    auto abandoned = [&runs]() -> Task<ActionReceipts::Outcome> {
        ++runs;
        throw Cancelled();
        co_return std::nullopt;
    };
    const ActionReceipts::Outcome crashed = testing::awaitTask(receipts.once(call("c", "{}"), throws));
    ASSERT_TRUE(crashed);
    EXPECT_EQ(crashed->toJson().dump(),
              R"({"ok":false,"summary":"Azione interrotta: verifica il documento prima di riprovare."})");
    EXPECT_EQ(testing::awaitTask(receipts.once(call("c", "{}"), throws))->summary, crashed->summary);
    EXPECT_EQ(testing::awaitTask(receipts.once(call("s", "{}"), abandoned)), std::nullopt);
    EXPECT_EQ(testing::awaitTask(receipts.once(call("s", "{}"), abandoned)), std::nullopt);
    // Four calls, two runs: one for id c and one for id s.
    EXPECT_EQ(runs, 2);
    // Id s is taken even though its run gave no result, so other arguments under it are refused.
    const ActionReceipts::Outcome reused = testing::awaitTask(
        receipts.once(call("s", R"({"brandName":"X"})"), [] { return answer(ToolResult::success("x")); }));
    EXPECT_EQ(reused->summary, "Identificativo di azione riutilizzato con contenuto diverso: azione non eseguita.");
}

} // namespace
} // namespace quillory
