/*
 * Runs agent tools by name against the sample workspace and checks which document, thread and
 * history they touch. Each call to run builds a new host and executor for the given thread, parses
 * the JSON arguments and waits for the result; the tests then compare workspace snapshots from
 * before and after. The thread passed in decides the target, not the one on screen.
 */
#include "features/agent/tools/document_tool_executor.h"
#include "support/await_task.h"
#include "workspace_tool_fixture.h"

namespace quillory::testing {
namespace {

class WorkspaceToolHostTest : public WorkspaceToolTest {
protected:
    ToolResult run(const char* threadId, const char* tool, const char* arguments)
    {
        DocumentToolExecutor executor(hostFor(threadId));
        return awaitTask(executor.execute(
            AgentToolCall{QStringLiteral("c"), QString::fromLatin1(tool), json::parse(arguments)}));
    }
};

TEST_F(WorkspaceToolHostTest, toolsWorkOnTheThreadsOwnDocumentAsLabelledUndoSteps)
{
    // t2 is the thread on screen; t1's tools still act on t1's document.
    EXPECT_EQ(hostFor("t1")->activeDocument(), doc(QStringLiteral("doc-1")));
    // Taken before the tool runs, so the later comparison shows whether the edit reached a
    // document other than t1's.
    const DocumentPtr memo = doc(QStringLiteral("doc-one"));
    const ToolResult result = run("t1", "replace_text", R"({"find":"contratto","replace":"accordo"})");
    ASSERT_TRUE(result.ok) << result.summary.toStdString();
    // The replacement is literal: the article "Il" stays although the new noun would want another
    // one, and the rest of the block is untouched.
    EXPECT_EQ(doc(QStringLiteral("doc-1"))->pages()[1]->blocks()[0]->plainText(),
              "Il accordo con Alfa Servizi è del 2020 (Alfa [x]).");
    EXPECT_EQ(doc(QStringLiteral("doc-one")), memo);
    const DocHistoryPtr& history = state()->historyOf(QStringLiteral("doc-1"));
    // One tool call makes one undo step. It carries the tool's summary as its label and the
    // document as it was before the edit, so the old wording is still found in it.
    ASSERT_EQ(history->undoCount(), 1);
    EXPECT_EQ(history->lastUndo()->label, "Agente · Sostituita 1 occorrenza");
    EXPECT_EQ(history->lastUndo()->document->pages()[1]->blocks()[0]->plainText(),
              "Il contratto con Alfa Servizi è del 2020 (Alfa [x]).");
}

TEST_F(WorkspaceToolHostTest, aCreatedDocumentIsBoundToItsThread)
{
    const ToolResult result = run("t0", "create_document", R"({"title":"Ricorso","pages":[{"title":"Fatti"}]})");
    ASSERT_TRUE(result.ok) << result.summary.toStdString();
    // The new id is not known in advance; it is read from the tool's result data and used for the
    // lookups that follow.
    const QString id = json::toQString((*result.data)["documentId"].get<std::string>());
    const DocumentPtr created = doc(id);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->projectId(), "proj-1"); // settled by the thread's project
    EXPECT_EQ(thread("t0")->documentId(), id);
    EXPECT_EQ(thread("t0")->activeTab(), PanelTab::preview(id));
    EXPECT_EQ(hostFor("t0")->activeDocument(), created);
    // The tool worked in t0, but the thread on screen stays t2.
    EXPECT_EQ(state()->activeThreadId(), "t2");
}

TEST_F(WorkspaceToolHostTest, aThreadWithoutDocumentChangesNothing)
{
    auto host = hostFor("t0");
    EXPECT_EQ(host->activeDocument(), nullptr);
    // Snapshots are compared as pointers at the end, so even a new state with equal content would
    // fail the test.
    const WorkspaceStatePtr before = state();
    EXPECT_EQ(run("t0", "set_theme", "{}").summary, "Nessun documento aperto.");
    // Called directly, the host throws when there is no document, while the theme tool above
    // answers with a summary.
    EXPECT_THROW(host->applyOperations({SetTheme{DocTheme(0, {})}}, QStringLiteral("x")), DocumentOperationException);
    EXPECT_EQ(awaitTask(host->exportActiveDocument()), std::nullopt);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(hostFor("unknown")->activeDocument(), nullptr);
}

TEST_F(WorkspaceToolHostTest, exportAndAttachmentsComeFromTheThreadsTurn)
{
    EXPECT_EQ(run("t1", "export_pdf", "{}").summary, "Salvato in /tmp/Parere Alfa.pdf");
    // An empty path stands for a cancelled export, which the tool reports with a text of its own.
    exportPath.reset();
    EXPECT_EQ(run("t1", "export_pdf", "{}").summary, "Esportazione annullata.");

    attachments = {AgentAttachment(QStringLiteral("logo.png"), QStringLiteral("image/png"), pngBytes()),
                   AgentAttachment(QStringLiteral("logo.png"), QStringLiteral("image/png"), QByteArray("second"))};
    auto host = hostFor("t1");
    ASSERT_TRUE(host->attachment(QStringLiteral("logo.png")));
    EXPECT_EQ(host->attachment(QStringLiteral("logo.png"))->bytes(), pngBytes()); // the first of that name
    // Names are matched with regard to case.
    EXPECT_FALSE(host->attachment(QStringLiteral("LOGO.png")));
    // The same host is asked again after the list is emptied, which shows that it keeps no copy of
    // its own.
    attachments.clear();
    EXPECT_FALSE(host->attachment(QStringLiteral("logo.png"))); // read when asked
}

} // namespace
} // namespace quillory::testing
