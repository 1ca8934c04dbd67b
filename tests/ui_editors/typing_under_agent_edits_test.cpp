/*
 * Plays an agent that changes the document while the user is still typing, and checks where the
 * waiting text ends up. A test opens the three-page document, types without advancing the
 * scheduler, applies one operation as the agent, and calls settle so that the waiting commit runs.
 * That commit has to find its page, cell, metric or block at its new place, or be dropped with a
 * notice if it is gone. The messenger that shows the notice belongs to the window and has to be
 * detached before the window is closed. The last test checks the matching of table rows and
 * columns by itself.
 */
#include "outline_editor_fixture.h"

#include "ui/common/app_messenger.h"
#include "ui/common/toolbar_button.h"

#include <QEnterEvent>
#include "ui/document/metrics_editor.h"
#include "ui/document/table_editor.h"
#include "ui/document/text_block_editor.h"

namespace quillory::testing {
namespace {

// Pages "Uno", "Due", "Tre"; the first holds a table t (columns A and B,
// rows r0 x0, r1 x1, r2 x2), metrics m (M0 to M2), a quote q and a
// paragraph p; the third a paragraph p3.
Json threePagesJson()
{
    // Only the titles and the blocks of the first and third page are replaced; the second page
    // keeps the blocks documentJson gave it.
    Json doc = documentJson(QStringLiteral("a"), QStringLiteral("p1"), 3);
    const char* titles[] = {"Uno", "Due", "Tre"};
    for (int i = 0; i < 3; ++i)
        doc["pages"][i]["title"] = titles[i];
    // The JSON library reads a braced list of pairs that start with a string as an object, so the
    // two-cell rows are built with Json::array to stay lists.
    doc["pages"][0]["blocks"] = Json::array({
        {{"id", "t"}, {"type", "table"}, {"columns", {"A", "B"}},
         {"rows", Json::array({Json::array({"r0", "x0"}), Json::array({"r1", "x1"}), Json::array({"r2", "x2"})})},
         {"caption", ""}},
        {{"id", "m"}, {"type", "metrics"},
         {"items", {{{"label", "M0"}, {"value", "0"}, {"delta", ""}}, {{"label", "M1"}, {"value", "1"}, {"delta", ""}},
                    {{"label", "M2"}, {"value", "2"}, {"delta", ""}}}}},
        {{"id", "q"}, {"type", "quote"}, {"text", "Detto"}, {"author", "Rossi"}},
        {{"id", "p"}, {"type", "paragraph"}, {"text", "Testo"}},
    });
    doc["pages"][2]["blocks"] = Json::array({{{"id", "p3"}, {"type", "paragraph"}, {"text", "Fine"}}});
    return doc;
}

// Adds a messenger to the outline editor fixture, along with helpers that act as the agent and
// find things by title or id.
class TypingUnderAgentEdits : public OutlineEditorTest {
protected:
    // The messenger is made after begin because it needs the window as its parent. Extra overrides
    // are passed on, for example to change the language.
    void beginWithMessenger(std::vector<Override> more = {})
    {
        begin(threePagesJson(), QSize(760, 2400), std::move(more));
        messenger = new AppMessenger(window.get());
        messengerKey().attach(messenger);
    }
    void TearDown() override
    {
        // The pointer is null when a test has already detached the messenger, as the table of
        // cases does after each case. Otherwise it is detached before the base class tears down
        // the rest.
        if (messenger)
            messengerKey().detach(messenger);
        messenger = nullptr;
        OutlineEditorTest::TearDown();
    }

    // Compares the title in the document and not the text in the field, so a title still being
    // typed doesn't count. Gives the first match, or null if there is none.
    PageCard* pageTitled(const char* title)
    {
        for (PageCard* c : editor->pageCards())
            if (c->page()->title() == QString::fromUtf8(title))
                return c;
        return nullptr;
    }
    // The editor is looked up on each call, since an agent's edit may have replaced it.
    TableEditor* table() { return editorOf<TableEditor>("t"); }
    MetricsEditor* metrics() { return editorOf<MetricsEditor>("m"); }
    std::shared_ptr<const TableBlock> tableBlock() { return blockAs<TableBlock>("t"); }
    // What the agent's tool does: one operation applied to document a.
    void agent(DocOperation operation) { workspace().apply({std::move(operation)}, QStringLiteral("a"), QStringLiteral("Agente")); }
    void agentTable(QStringList columns, QList<QStringList> rows)
    {
        // The whole table is replaced under its old id, so nothing in the operation says which row
        // or column was moved, removed or edited.
        agent(UpdateBlock{std::make_shared<const TableBlock>(QStringLiteral("t"), columns, rows, QString())});
    }
    // The edits that wait for the rebuild run, then the pause passes.
    void settle()
    {
        QCoreApplication::processEvents();
        // Fields that stayed on screen are still waiting for their pause and commit here. Those
        // that were removed have handed over their text already, and it is applied when events are
        // processed.
        scheduler.advance(SyncedTextField::commitDelayMs);
        QCoreApplication::processEvents();
    }
    QStringList titles()
    {
        QStringList out;
        for (const PagePtr& page : doc("a")->pages())
            out << page->title();
        return out;
    }

    // Owned by the window; null while no messenger is attached.
    AppMessenger* messenger = nullptr;
};

// The text expected in the fixture's default language; another test checks the English one.
const QString kRemovedIt = QStringLiteral("Modifica non applicata: l'agente ha rimosso ciò che stavi modificando.");

// The user types into a field, the agent changes the same document before
// the pause, and the typing lands on the element the user typed in, or on
// nothing with a notice once the agent removed it.
TEST_F(TypingUnderAgentEdits, TheTypingGoesToWhatTheUserTypedInOrToNothing)
{
    struct Case {
        const char* name;
        // Called after the case's own document is open, since no widget exists when the list is
        // built.
        std::function<SyncedTextField*()> field;
        QString typed;
        std::function<void()> agentEdit;
        std::function<void()> check;
        // Decides both the notice and the step count that are expected. It is also true when the
        // block's id remains but now names a block of another kind, because the typed text has no
        // place in that one.
        bool removed;
        // The field stays on screen, with its focus and its text, when what it
        // shows is still there.
        bool fieldStays;
    };
    const std::vector<Case> cases = {
        {"page title, its page deleted", [&] { return pageTitled("Due")->titleField(); }, QStringLiteral(" bis"),
         [&] { agent(DeletePage{1}); },
         [&] { EXPECT_EQ(titles(), (QStringList{"Uno", "Tre"})); }, true, false},
        {"page title, an earlier page deleted", [&] { return pageTitled("Due")->titleField(); }, QStringLiteral(" bis"),
         [&] { agent(DeletePage{0}); },
         [&] { EXPECT_EQ(titles(), (QStringList{"Due bis", "Tre"})); }, false, true},
        {"page title, a page added before it", [&] { return pageTitled("Tre")->titleField(); }, QStringLiteral("!"),
         [&] {
             // The page "Tre" moves from index 2 to 3, and the "!" has to follow it there.
             agent(AddPage{.page = std::make_shared<const DocPage>(QStringLiteral("n"), QStringLiteral("Nuova"),
                                                                    PageLayout::standard, BlockList{}),
                           .index = 0});
         },
         [&] { EXPECT_EQ(titles(), (QStringList{"Nuova", "Uno", "Due", "Tre!"})); }, false, true},
        {"cell, the row above removed", [&] { return table()->cell(1, 0); }, QStringLiteral("+"),
         [&] { agentTable({"A", "B"}, {{"r1", "x1"}, {"r2", "x2"}}); },
         [&] { EXPECT_EQ(tableBlock()->rows(), (QList<QStringList>{{"r1+", "x1"}, {"r2", "x2"}})); }, false, true},
        {"cell, its row removed", [&] { return table()->cell(1, 0); }, QStringLiteral("+"),
         [&] { agentTable({"A", "B"}, {{"r0", "x0"}, {"r2", "x2"}}); },
         [&] { EXPECT_EQ(tableBlock()->rows(), (QList<QStringList>{{"r0", "x0"}, {"r2", "x2"}})); }, true, false},
        {"cell, its column removed", [&] { return table()->cell(1, 1); }, QStringLiteral("+"),
         [&] { agentTable({"A"}, {{"r0"}, {"r1"}, {"r2"}}); },
         [&] { EXPECT_EQ(tableBlock()->rows(), (QList<QStringList>{{"r0"}, {"r1"}, {"r2"}})); }, true, false},
        {"cell, a row added on top and the column before it removed", [&] { return table()->cell(1, 1); },
         QStringLiteral("+"), [&] { agentTable({"B"}, {{"new"}, {"x0"}, {"x1"}, {"x2"}}); },
         [&] {
             // The typed cell x1 was at row 1, column 1. With a row added on top and column A gone
             // it is at row 2, column 0, so both directions have to be followed at once.
             EXPECT_EQ(tableBlock()->rows(), (QList<QStringList>{{"new"}, {"x0"}, {"x1+"}, {"x2"}}));
         },
         false, true},
        {"cell, its row edited by the agent", [&] { return table()->cell(1, 0); }, QStringLiteral("+"),
         [&] { agentTable({"A", "B"}, {{"r0", "x0"}, {"r1", "y1"}, {"r2", "x2"}}); },
         [&] {
             // The user typed in the first cell of the row and the agent changed the second. Both
             // survive because the commit puts one cell into the row as it is now, not into the
             // row the user started from.
             EXPECT_EQ(tableBlock()->rows(), (QList<QStringList>{{"r0", "x0"}, {"r1+", "y1"}, {"r2", "x2"}}));
         },
         false, true},
        {"header, the column before it removed", [&] { return table()->header(1); }, QStringLiteral("2"),
         [&] { agentTable({"B"}, {{"x0"}, {"x1"}, {"x2"}}); },
         [&] { EXPECT_EQ(tableBlock()->columns(), (QStringList{"B2"})); }, false, true},
        {"metric, the one before it removed", [&] { return metrics()->cards().at(1).value; }, QStringLiteral("9"),
         [&] {
             agent(UpdateBlock{std::make_shared<const MetricsBlock>(
                 QStringLiteral("m"), QList<Metric>{Metric("M1", "1", ""), Metric("M2", "2", "")})});
         },
         [&] {
             const auto m = blockAs<MetricsBlock>("m");
             ASSERT_EQ(m->items().size(), 2);
             // M1 has moved from index 1 to 0 and gets "1" followed by "9". M2 now holds index 1,
             // and a commit by the old index would have changed it instead.
             EXPECT_EQ(m->items().at(0).value(), QStringLiteral("19"));
             EXPECT_EQ(m->items().at(1).value(), QStringLiteral("2"));
         },
         false, true},
        {"metric, its own removed", [&] { return metrics()->cards().at(1).value; }, QStringLiteral("9"),
         [&] {
             agent(UpdateBlock{std::make_shared<const MetricsBlock>(
                 QStringLiteral("m"), QList<Metric>{Metric("M0", "0", ""), Metric("M2", "2", "")})});
         },
         [&] {
             const auto m = blockAs<MetricsBlock>("m");
             EXPECT_EQ(m->items().at(0).value(), QStringLiteral("0"));
             // Index 1 now belongs to M2, so its unchanged value shows that the text meant for M1
             // was dropped and not written to its neighbour.
             EXPECT_EQ(m->items().at(1).value(), QStringLiteral("2"));
         },
         true, false},
        {"paragraph, its block removed", [&] { return editorOf<TextBlockEditor>("p")->first(); }, QStringLiteral("!"),
         [&] { agent(RemoveBlock{QStringLiteral("p")}); },
         [&] { EXPECT_FALSE(block("p")); }, true, false},
        {"paragraph, its block replaced by one of another kind", [&] { return editorOf<TextBlockEditor>("p")->first(); },
         QStringLiteral("!"),
         [&] { agent(UpdateBlock{std::make_shared<const HeadingBlock>(QStringLiteral("p"), QStringLiteral("Titolo"), 2)}); },
         [&] { EXPECT_EQ(blockAs<HeadingBlock>("p")->text(), QStringLiteral("Titolo")); }, true, false},
        {"quote, its author changed by the agent", [&] { return editorOf<TextBlockEditor>("q")->first(); },
         QStringLiteral("!"),
         [&] { agent(UpdateBlock{std::make_shared<const QuoteBlock>(QStringLiteral("q"), QStringLiteral("Detto"),
                                                                    QStringLiteral("Bianchi"))}); },
         [&] {
             // The text comes from the user and the author from the agent, so the commit must
             // start from the current quote and change only its text.
             EXPECT_EQ(blockAs<QuoteBlock>("q")->text(), QStringLiteral("Detto!"));
             EXPECT_EQ(blockAs<QuoteBlock>("q")->author(), QStringLiteral("Bianchi"));
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh document, so the undo counts start from zero again.
        beginWithMessenger();
        SyncedTextField* field = c.field();
        ASSERT_NE(field, nullptr);
        // The full text the field should show is worked out before typing, for the comparison
        // after the agent's edit.
        const QString typed = field->text() + c.typed;
        typeAtEnd(field, c.typed);
        // A QPointer turns null when the field is destroyed, so the raw pointer is used again only
        // where the field has to be alive.
        QPointer<SyncedTextField> kept(field);
        c.agentEdit();
        // The one step is the agent's; the typing is still uncommitted at this moment.
        EXPECT_EQ(undoCount(QStringLiteral("a")), 1);
        if (c.fieldStays) {
            ASSERT_TRUE(kept);
            EXPECT_TRUE(field->input()->hasFocus());
            EXPECT_EQ(field->text(), typed);
        }
        settle();
        c.check();
        EXPECT_EQ(messenger->currentNotice().value_or(QString()), c.removed ? kRemovedIt : QString());
        // A commit that found its element is one more step; one that did
        // not is none.
        EXPECT_EQ(undoCount(QStringLiteral("a")), c.removed ? 1 : 2);
        // Detached by hand before end, for the same reason as in TearDown, and then cleared so
        // that TearDown doesn't detach it twice.
        messengerKey().detach(messenger);
        messenger = nullptr;
        end();
    }
}

// The page's and the block's buttons leave the focus in the field: what
// was typed there is committed first, as a step of its own, so the user's
// own delete is no removal under their typing and one undo brings it back.
TEST_F(TypingUnderAgentEdits, TheUsersOwnButtonsCommitTheTypingFirst)
{
    beginWithMessenger();
    PageCard* due = pageTitled("Due");
    typeAtEnd(due->titleField(), QStringLiteral(" bis"));
    QTest::mouseClick(due->deleteButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(titles(), (QStringList{"Uno", "Tre"}));
    // The title edit is the first step and the delete the second. In the opposite order the commit
    // would find no page and leave a notice.
    EXPECT_EQ(undoCount(QStringLiteral("a")), 2);
    EXPECT_FALSE(messenger->currentNotice().has_value());
    ASSERT_TRUE(workspace().undo());
    // One undo takes back only the delete, so the page returns with the text typed just before it.
    EXPECT_EQ(titles(), (QStringList{"Uno", "Due bis", "Tre"}));

    typeAtEnd(editorOf<TextBlockEditor>("p")->first(), QStringLiteral("!"));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row("p"), &enter); // the row's buttons show under the pointer
    QTest::mouseClick(row("p")->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(block("p"));
    ASSERT_TRUE(workspace().undo());
    // The block's own button follows the same rule as the page's: the paragraph returns with its
    // "!".
    EXPECT_EQ(blockAs<ParagraphBlock>("p")->text(), QStringLiteral("Testo!"));
    EXPECT_FALSE(messenger->currentNotice().has_value());
}

TEST_F(TypingUnderAgentEdits, TheNoticeSpeaksTheInterfaceLanguage)
{
    // The language is overridden when the document is opened, and the same delete under a title is
    // played as in the Italian case.
    beginWithMessenger({l10nProvider.overrideWithValue(english())});
    typeAtEnd(pageTitled("Due")->titleField(), QStringLiteral(" bis"));
    agent(DeletePage{1});
    settle();
    EXPECT_EQ(messenger->currentNotice().value_or(QString()),
              QStringLiteral("Edit not applied: the agent removed what you were editing."));
    EXPECT_EQ(titles(), (QStringList{"Uno", "Tre"}));
}

// The rows of a table that the agent rewrote are followed by content: what
// stays is matched in order, a stretch of rows edited in place pairs up.
TEST(FollowTableRows, RowsAndColumnsAreFollowedThroughAReplacement)
{
    // The id and the caption are the same in every table, so that only columns and rows differ
    // between the two sides of a case.
    auto table = [](QStringList columns, QList<QStringList> rows) {
        return TableBlock(QStringLiteral("t"), std::move(columns), std::move(rows), QString());
    };
    // Entry i of either list is the new index of the old column or row i, or -1 if it is gone. The
    // lists are therefore as long as the old table, whatever the size of the new one.
    struct Case {
        const char* name;
        TableBlock from;
        TableBlock to;
        std::vector<int> columns;
        std::vector<int> rows;
    };
    // A changed stretch pairs up when both sides have the same length: "2" becoming "two" keeps
    // index 1. One row replaced by two can't be paired and gives -1, while the row after it is
    // still found at index 3. A missing cell counts as an empty one, so {"1"} matches {"1", ""}.
    const Case cases[] = {
        {"unchanged", table({"A"}, {{"1"}, {"2"}}), table({"A"}, {{"1"}, {"2"}}), {0}, {0, 1}},
        {"first row removed", table({"A"}, {{"1"}, {"2"}, {"3"}}), table({"A"}, {{"2"}, {"3"}}), {0}, {-1, 0, 1}},
        {"row inserted in the middle", table({"A"}, {{"1"}, {"3"}}), table({"A"}, {{"1"}, {"2"}, {"3"}}), {0}, {0, 2}},
        {"one row edited", table({"A"}, {{"1"}, {"2"}, {"3"}}), table({"A"}, {{"1"}, {"two"}, {"3"}}), {0}, {0, 1, 2}},
        {"two rows for one", table({"A"}, {{"1"}, {"2"}, {"3"}}), table({"A"}, {{"1"}, {"a"}, {"b"}, {"3"}}), {0},
         {0, -1, 3}},
        {"column removed", table({"A", "B"}, {{"1", "x"}, {"2", "y"}}), table({"B"}, {{"x"}, {"y"}}), {-1, 0}, {0, 1}},
        {"column removed and rows reordered", table({"A", "B"}, {{"1", "x"}, {"2", "y"}}), table({"B"}, {{"y"}, {"x"}}),
         {-1, 0}, {1, 0}},
        {"short rows match their padding", table({"A", "B"}, {{"1"}, {"2", ""}}), table({"A", "B"}, {{"1", ""}, {"2"}}),
         {0, 1}, {0, 1}},
        {"everything new", table({"A"}, {{"1"}}), table({"Z"}, {{"9"}, {"8"}}), {0}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Columns go first because rows are compared over the columns that remain. With column A
        // removed, {"1", "x"} matches {"x"} only once the "1" is left out.
        const std::vector<int> columns = TableEditor::followColumns(c.from, c.to);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(TableEditor::followRows(c.from, c.to, columns), c.rows);
    }
}

} // namespace
} // namespace quillory::testing
