/*
 * Checks the undo history that the workspace keeps for each document. A successful apply or
 * restore puts a new version in place and adds a labelled step; undo and redo move the active
 * thread's document along its steps and return the label of the one they crossed. Versions are
 * shared objects, so many checks compare pointers to prove that a version was kept or left alone,
 * not rebuilt. A failing apply has to leave state, history and reviews as they were.
 */
#include "features/document/service/document_operation_exception.h"
#include "workspace_fixture.h"

#include <functional>
#include <set>
#include <variant>

namespace quillory::testing {
namespace {

using Ops = std::vector<DocOperation>;

// Applied without a label of its own, this list becomes a step called "Aggiorna dettagli".
Ops retitle(const QString& title)
{
    return {UpdateMetadata{.title = title}};
}

class WorkspaceHistory : public WorkspaceFixture {
protected:
    // Without arguments the sample workspace is used and no store is made, and thread ta makes
    // document a the active one.
    void SetUp() override { start(); }
};

// One scripted step: an action on the workspace, the label it returns (for
// undo and redo) and the title of each document afterwards.
struct HistoryStep {
    const char* what;
    std::function<std::optional<QString>(WorkspaceNotifier&)> action;
    // Empty for edits and switches, and also for an undo or redo that finds no step.
    std::optional<QString> label;
    QString titleA;
    QString titleB;
};

TEST_F(WorkspaceHistory, UndoAndRedoFollowTheActiveDocumentWithTheirLabels)
{
    // Read from the sample, because undoing the first edit of a must lead back to this title.
    const QString a0 = doc("a")->metadata().title();
    const QString b0 = doc("b")->metadata().title();
    // Takes the label before the id, while apply takes the id before the label. Both are optional
    // strings, so a mix-up would compile. The captures are copies, as the action runs long after
    // this call has returned.
    auto run = [](Ops ops, std::optional<QString> label = std::nullopt, std::optional<QString> id = std::nullopt) {
        return [=](WorkspaceNotifier& w) -> std::optional<QString> {
            w.apply(ops, id, label);
            return std::nullopt;
        };
    };
    auto select = [](const char* id) {
        return [id](WorkspaceNotifier& w) -> std::optional<QString> {
            w.selectThread(QString::fromLatin1(id));
            return std::nullopt;
        };
    };
    auto undo = [](WorkspaceNotifier& w) { return w.undo(); };
    auto redo = [](WorkspaceNotifier& w) { return w.redo(); };

    // The steps build on each other. The edit of b goes to b's history although a is active, so
    // the undo that follows still finds a's own step. b's page edit leaves its title alone, so
    // only the label "Aggiorna pagina 2" shows that it was undone. A new edit of b empties b's
    // redo but not a's, which still works after switching back.
    const std::vector<HistoryStep> steps = {
        {"edit a, default label", run(retitle("A1")), std::nullopt, "A1", b0},
        {"edit a, own label", run(retitle("A2"), QStringLiteral("Titolo dal agente")), std::nullopt, "A2", b0},
        {"edit b by id while a is active", run({UpdatePage{.pageIndex = 1, .title = QStringLiteral("P")}}, std::nullopt, QStringLiteral("b")),
         std::nullopt, "A2", b0},
        {"undo on a", undo, QStringLiteral("Titolo dal agente"), "A1", b0},
        {"switch to b", select("tb"), std::nullopt, "A1", b0},
        {"undo on b: its page edit", undo, QStringLiteral("Aggiorna pagina 2"), "A1", b0},
        {"nothing left on b", undo, std::nullopt, "A1", b0},
        {"edit b", run(retitle("B1")), std::nullopt, "A1", "B1"},
        {"redo on b: emptied by the edit", redo, std::nullopt, "A1", "B1"},
        {"back to a", select("ta"), std::nullopt, "A1", "B1"},
        {"redo on a", redo, QStringLiteral("Titolo dal agente"), "A2", "B1"},
        {"undo on a", undo, QStringLiteral("Titolo dal agente"), "A1", "B1"},
        {"undo on a again", undo, QStringLiteral("Aggiorna dettagli"), a0, "B1"},
        {"redo on a", redo, QStringLiteral("Aggiorna dettagli"), "A1", "B1"},
    };
    for (const HistoryStep& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.action(workspace()), step.label);
        EXPECT_EQ(doc("a")->metadata().title(), step.titleA);
        EXPECT_EQ(doc("b")->metadata().title(), step.titleB);
    }
}

// The undo label of each kind of operation, with values that differ from
// one case to the next: a label read off the wrong operation, or off the
// wrong field of the right one, shows here.
TEST(OperationLabels, EveryOperationIsLabelledAsItself)
{
    struct Case {
        DocOperation operation;
        const char* italian;
        const char* english;
    };
    // Labels count pages from 1 and operations from 0: moving page index 2 to 0 is labelled with
    // the source, page 3. The page index 6 of the replacement and the index 7 of the added page
    // must not appear in their labels.
    const std::vector<Case> cases = {
        {UpdateMetadata{.title = QStringLiteral("T")}, "Aggiorna dettagli", "Update details"},
        {SetTheme{DocTheme(0xff112233u, QStringLiteral("Studio"))}, "Cambia tema", "Change theme"},
        {InsertBlock{.pageIndex = 1, .block = std::make_shared<ParagraphBlock>("p", "Testo")},
         "Inserisci paragrafo", "Insert paragraph"},
        {UpdateBlock{.block = std::make_shared<HeadingBlock>("h", "Titolo", 2)}, "Modifica titolo", "Edit heading"},
        {MoveBlock{.blockId = QStringLiteral("b"), .offset = 4}, "Sposta blocco", "Move block"},
        {RemoveBlock{.blockId = QStringLiteral("b")}, "Rimuovi blocco", "Remove block"},
        {ReplaceText{.find = QStringLiteral("Alfa"), .replace = QStringLiteral("Beta"), .pageIndex = 6},
         "Sostituisci «Alfa»", "Replace \"Alfa\""},
        {AddPage{.index = 7}, "Aggiungi pagina", "Add page"},
        {UpdatePage{.pageIndex = 1}, "Aggiorna pagina 2", "Update page 2"},
        {MovePage{.from = 2, .to = 0}, "Sposta pagina 3", "Move page 3"},
        {DeletePage{.pageIndex = 4}, "Elimina pagina 5", "Delete page 5"},
    };
    const auto it = lookupAppLocalizations(QStringLiteral("it"));
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    std::set<std::size_t> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(operationName(c.operation));
        covered.insert(c.operation.index());
        // The facts are taken once and hold no language, so both translations are made from the
        // same ones.
        const OperationLabelFacts facts = operationLabelFacts(c.operation);
        EXPECT_EQ(ModelLabels(*it).operation(facts), QString::fromUtf8(c.italian));
        EXPECT_EQ(ModelLabels(*en).operation(facts), QString::fromUtf8(c.english));
    }
    // Compares the kinds met with the number of alternatives in the variant, so a new kind of
    // operation fails here until it has a case above.
    EXPECT_EQ(covered.size(), std::variant_size_v<DocOperation>);
}

TEST_F(WorkspaceHistory, UndoThenRedoGivesBackTheSameObjects)
{
    const DocumentPtr original = doc("a");
    workspace().apply(retitle("A1"));
    const DocumentPtr edited = doc("a");
    ASSERT_NE(edited, original);

    EXPECT_EQ(workspace().undo(), QStringLiteral("Aggiorna dettagli"));
    EXPECT_EQ(doc("a"), original);
    EXPECT_EQ(workspace().redo(), QStringLiteral("Aggiorna dettagli"));
    // The same object and not merely an equal one: redo puts the kept version back, where running
    // the operation again would build another.
    EXPECT_EQ(doc("a"), edited);
    EXPECT_EQ(doc("a")->metadata().updatedAt(), edited->metadata().updatedAt());
}

TEST_F(WorkspaceHistory, KeepsTheNewestHundredStepsOfADocument)
{
    // One edit more than the limit of 100, so step 1 falls out and step 2 becomes the oldest.
    for (int i = 1; i <= 101; ++i)
        workspace().apply(retitle(QStringLiteral("A%1").arg(i)), std::nullopt, QStringLiteral("step %1").arg(i));
    const DocHistoryPtr history = state()->historyOf("a");
    // Asserted, since front() on an empty history would be undefined.
    ASSERT_EQ(history->undoCount(), 100);
    EXPECT_EQ(history->undoEntries().front().label, QStringLiteral("step 2"));

    // Steps 101 down to 2 make exactly 100 undos. Undoing step 2 gives the version before it,
    // titled "A1".
    for (int i = 101; i >= 2; --i)
        ASSERT_EQ(workspace().undo(), QStringLiteral("step %1").arg(i));
    EXPECT_EQ(workspace().undo(), std::nullopt);
    // The first step was dropped: its version before is gone for good.
    EXPECT_EQ(doc("a")->metadata().title(), QStringLiteral("A1"));
    // Every undone step moved to the redo side, and none was lost on the way.
    EXPECT_EQ(state()->historyOf("a")->redoCount(), 100);
}

TEST_F(WorkspaceHistory, RestorePutsAVersionBackAsAStepThatUndoReverts)
{
    const DocumentPtr before = doc("a");
    workspace().apply(retitle("A1"));
    const DocumentPtr edited = doc("a");

    workspace().restore(before, QStringLiteral("Modifiche della richiesta annullate"));
    EXPECT_EQ(doc("a"), before);
    // Restoring does not rewind the history. It adds a step under the given label, so undo leads
    // to the version that was replaced.
    EXPECT_EQ(workspace().undo(), QStringLiteral("Modifiche della richiesta annullate"));
    EXPECT_EQ(doc("a"), edited);

    workspace().deleteDocument("a");
    const WorkspaceStatePtr afterDelete = state();
    // A document no longer in the workspace is not brought back by restore; the state object stays
    // the same.
    workspace().restore(before, QStringLiteral("x"));
    EXPECT_EQ(state(), afterDelete);
}

// The cases where apply has nothing to act on, or an operation fails.
struct FailingApply {
    const char* what;
    std::optional<const char*> activeThread;
    // When given, it is used instead of the active document. An unknown id fails and does not fall
    // back to a, which is active in that case.
    std::optional<QString> documentId;
    Ops operations;
    DocumentFailure failure;
};

TEST_F(WorkspaceHistory, FailingApplyChangesNothing)
{
    // In the last case the title change ahead of the bad page index is valid, yet nothing of it
    // may reach the state.
    const std::vector<FailingApply> cases = {
        {"no open thread", std::nullopt, std::nullopt, retitle("X"), DocumentFailure::noDocument},
        {"thread without a document", "tn", std::nullopt, retitle("X"), DocumentFailure::noDocument},
        {"unknown document id", "ta", QStringLiteral("zz"), retitle("X"), DocumentFailure::noDocument},
        {"failure in the middle of the list", "ta", std::nullopt,
         {UpdateMetadata{.title = QStringLiteral("X")}, DeletePage{.pageIndex = 7}, UpdateMetadata{.title = QStringLiteral("Y")}},
         DocumentFailure::noPage},
    };
    workspace().apply(retitle("A1")); // a history that must stay as it is
    for (const FailingApply& c : cases) {
        SCOPED_TRACE(c.what);
        workspace().selectThread(c.activeThread ? std::optional(QString::fromLatin1(*c.activeThread)) : std::nullopt);
        scheduler.advance(1000);
        // Taken after the switch of thread, which changes the state itself, so the comparison
        // covers apply alone.
        const WorkspaceStatePtr before = state();
        const std::size_t reviews = reviewed.size();
        // Caught by hand because the failure kind and the message are checked, not just the type.
        try {
            workspace().apply(c.operations, c.documentId);
            ADD_FAILURE() << "apply did not throw";
        } catch (const DocumentOperationException& e) {
            EXPECT_EQ(e.failure(), c.failure);
            if (c.failure == DocumentFailure::noDocument) {
                EXPECT_EQ(e.message(), QStringLiteral("Nessun documento aperto."));
                EXPECT_TRUE(e.arguments().isEmpty());
            }
        }
        EXPECT_EQ(state(), before);
        // The one step from before the loop, neither dropped nor joined by another.
        EXPECT_EQ(state()->historyOf("a")->undoCount(), 1);
        EXPECT_EQ(reviewed.size(), reviews);
    }
}

TEST_F(WorkspaceHistory, ApplyCopiesOnlyWhatItChanges)
{
    const WorkspaceStatePtr before = state();
    workspace().apply(retitle("A1"));
    const WorkspaceStatePtr after = state();
    EXPECT_NE(after->documents().value("a"), before->documents().value("a"));
    // Untouched documents, threads and projects are shared between the two states, so comparing
    // pointers is enough to find what an edit changed.
    for (const char* id : {"b", "c"})
        EXPECT_EQ(after->documents().value(id), before->documents().value(id)) << id;
    EXPECT_EQ(after->documents().entries().front().first, QStringLiteral("a")); // position kept
    for (const char* id : {"ta", "tb", "tn"})
        EXPECT_EQ(after->threads().value(id), before->threads().value(id)) << id;
    EXPECT_EQ(after->projects().front(), before->projects().front());
    EXPECT_EQ(after->historyOf("b"), DocHistory::empty());
}

} // namespace
} // namespace quillory::testing
