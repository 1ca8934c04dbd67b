/*
 * Drives the outline editor with key presses and button clicks and checks the document that
 * results, the number of undo steps and the widgets that remain. A test opens a document with
 * begin, finds an editor by block id, types or clicks, and reads the block back from the
 * workspace. Typed text reaches the document once the fixture's scheduler has been advanced past
 * the field's pause, while a button's edit is there right after the click. Each edit replaces the
 * block, so the tests fetch it again after a step instead of keeping the old pointer. The last
 * test needs no editor and checks the parsing of bullet text alone.
 */
#include "outline_editor_fixture.h"

#include "features/workspace/active_document_provider.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "ui/common/app_messenger.h"
#include "ui/common/pill.h"
#include "ui/common/toolbar_button.h"
#include "ui/document/block_row.h"
#include "ui/document/details_card.h"
#include "ui/document/document_blocks.h"
#include "ui/document/image_editor.h"
#include "ui/document/metrics_editor.h"
#include "ui/document/outline_editor.h"
#include "ui/document/page_card.h"
#include "ui/document/synced_text_field.h"
#include "ui/document/table_editor.h"
#include "ui/document/text_block_editor.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>

namespace quillory::testing {
namespace {

// The step count is checked on both sides of the 500 ms pause. Only 300 ms pass between the two
// bursts, so the second one restarts the wait; 499 ms after it nothing is stored, and one more
// millisecond commits both bursts together.
TEST_F(OutlineEditorTest, ABurstOfTypingInAParagraphIsOneLabelledUndoStep)
{
    begin();
    auto* field = editorOf<TextBlockEditor>("a-p0-0")->first();
    field->input()->setFocus();
    // The typed text has to be appended, because the final comparison expects the old text
    // followed by both bursts.
    field->textEdit()->moveCursor(QTextCursor::End);
    const QString before = field->text();
    QTest::keyClicks(field->input(), QStringLiteral(" Nuovo"));
    scheduler.advance(300);
    QTest::keyClicks(field->input(), QStringLiteral(" testo"));
    scheduler.advance(499);
    EXPECT_EQ(undoCount(QStringLiteral("a")), 0);
    scheduler.advance(1);
    EXPECT_EQ(undoCount(QStringLiteral("a")), 1);
    EXPECT_FALSE(lastUndoLabel(QStringLiteral("a")).isEmpty());
    EXPECT_EQ(blockAs<ParagraphBlock>("a-p0-0")->text(), before + QStringLiteral(" Nuovo testo"));
    // The field stayed (rows are kept by id) and kept its focus and cursor.
    EXPECT_EQ(editorOf<TextBlockEditor>("a-p0-0")->first(), field);
    EXPECT_TRUE(field->input()->hasFocus());
    // A commit that wrote the text back into the widget could move the cursor, so it must still
    // stand after the last typed character.
    EXPECT_EQ(field->textEdit()->textCursor().position(), field->text().size());
}

// All cases share one document and run in order, so a later case sees the earlier edits. The
// callout text case, for example, expects the title "Attenzione" that the case before it typed.
// The expected values hold the typed text alone, so the test relies on typeInto replacing what the
// field held and committing it.
TEST_F(OutlineEditorTest, EveryBlockKindIsEditedThroughItsEditorAndReadBack)
{
    begin(everyKindJson());
    // The field and the check are functions so that the widget and the block are looked up when
    // the case runs, after the edits of the cases before it, and not when the list is built.
    struct Case {
        const char* name;
        std::function<SyncedTextField*()> field;
        QString typed;
        std::function<void()> check;
    };
    // The bullets case types "- primo", an empty line and "* secondo", and gets two items back:
    // either marker is stripped and the empty line makes no item.
    const std::vector<Case> cases = {
        {"heading", [&] { return editorOf<TextBlockEditor>("h")->first(); }, QStringLiteral("Oggetto"),
         [&] {
             EXPECT_EQ(blockAs<HeadingBlock>("h")->text(), QStringLiteral("Oggetto"));
             // An edit replaces the whole block, so an attribute the text field doesn't show, such
             // as the level, would be lost here if the editor failed to carry it over.
             EXPECT_EQ(blockAs<HeadingBlock>("h")->level(), 1);
         }},
        {"paragraph", [&] { return editorOf<TextBlockEditor>("p")->first(); }, QStringLiteral("Nuovo"),
         [&] { EXPECT_EQ(blockAs<ParagraphBlock>("p")->text(), QStringLiteral("Nuovo")); }},
        {"bullets", [&] { return editorOf<TextBlockEditor>("l")->first(); }, QStringLiteral("- primo\n\n* secondo"),
         [&] { EXPECT_EQ(blockAs<BulletListBlock>("l")->items(), (QStringList{"primo", "secondo"})); }},
        {"quote text", [&] { return editorOf<TextBlockEditor>("q")->first(); }, QStringLiteral("Detto"),
         [&] {
             EXPECT_EQ(blockAs<QuoteBlock>("q")->text(), QStringLiteral("Detto"));
             EXPECT_EQ(blockAs<QuoteBlock>("q")->author(), QStringLiteral("Autore"));
         }},
        {"quote author", [&] { return editorOf<TextBlockEditor>("q")->second(); }, QStringLiteral("Rossi"),
         [&] { EXPECT_EQ(blockAs<QuoteBlock>("q")->author(), QStringLiteral("Rossi")); }},
        {"callout title", [&] { return editorOf<TextBlockEditor>("c")->first(); }, QStringLiteral("Attenzione"),
         [&] { EXPECT_EQ(blockAs<CalloutBlock>("c")->title(), QStringLiteral("Attenzione")); }},
        {"callout text", [&] { return editorOf<TextBlockEditor>("c")->second(); }, QStringLiteral("Scadenza"),
         [&] {
             EXPECT_EQ(blockAs<CalloutBlock>("c")->text(), QStringLiteral("Scadenza"));
             EXPECT_EQ(blockAs<CalloutBlock>("c")->title(), QStringLiteral("Attenzione"));
         }},
        {"third metric's value", [&] { return editorOf<MetricsEditor>("m")->cards().at(2).value; },
         QStringLiteral("30"),
         [&] {
             // The edit must reach the item at index 2 and nothing else: its label and delta stay
             // as they were, and the item before it keeps its value "2".
             const auto m = blockAs<MetricsBlock>("m");
             ASSERT_EQ(m->items().size(), 5);
             EXPECT_EQ(m->items().at(2).value(), QStringLiteral("30"));
             EXPECT_EQ(m->items().at(2).label(), QStringLiteral("C"));
             EXPECT_EQ(m->items().at(2).delta(), QStringLiteral("+1"));
             EXPECT_EQ(m->items().at(1).value(), QStringLiteral("2"));
         }},
        {"table header", [&] { return editorOf<TableEditor>("t")->header(1); }, QStringLiteral("Importo"),
         [&] {
             EXPECT_EQ(blockAs<TableBlock>("t")->columns(), (QStringList{"Voce", "Importo", "Nota"}));
             // A header edit leaves the rows as they were.
             EXPECT_EQ(blockAs<TableBlock>("t")->rows().at(1), (QStringList{"b"}));
         }},
        {"table cell", [&] { return editorOf<TableEditor>("t")->cell(0, 2); }, QStringLiteral("y"),
         [&] {
             // Any cell edit brings every row to the table's width.
             EXPECT_EQ(blockAs<TableBlock>("t")->rows(),
                       (QList<QStringList>{{"a", "1", "y"}, {"b", "", ""}, {"c", "3", "z"}}));
         }},
        {"table caption", [&] { return editorOf<TableEditor>("t")->caption(); }, QStringLiteral("Costi"),
         [&] { EXPECT_EQ(blockAs<TableBlock>("t")->caption(), QStringLiteral("Costi")); }},
        {"image caption", [&] { return editorOf<ImageEditor>("i")->caption(); }, QStringLiteral("Planimetria"),
         [&] {
             EXPECT_EQ(blockAs<ImageBlock>("i")->caption(), QStringLiteral("Planimetria"));
             EXPECT_EQ(blockAs<ImageBlock>("i")->height(), 240.0);
             // The image has no data in this document, and a caption edit must leave it absent
             // while it also keeps the height.
             EXPECT_FALSE(blockAs<ImageBlock>("i")->data().has_value());
         }},
    };
    // The running total demands exactly one more step per case, which catches a lost commit as
    // well as a field that commits twice.
    int steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeInto(c.field(), c.typed);
        EXPECT_EQ(undoCount(QStringLiteral("a")), ++steps);
        c.check();
    }
}

// The stored rows need not match the number of columns. Here the row {"a", "1", "cut"} has three
// cells under two headers: the editor shows the first two, and the third stays stored until an
// action refits the rows.
TEST_F(OutlineEditorTest, TableEditorShowsRowsAtTheColumnCountAndItsActionsShapeTheTable)
{
    Json doc = documentJson(QStringLiteral("a"), QStringLiteral("p1"), 1);
    doc["pages"][0]["blocks"] = Json::array(
        {{{"id", "t"}, {"type", "table"}, {"columns", {"Item", "Value"}}, {"rows", {{"a", "1", "cut"}}}}});
    begin(doc);
    auto* table = editorOf<TableEditor>("t");
    EXPECT_EQ(table->shownColumns(), 2);
    EXPECT_EQ(table->cell(0, 1)->text(), QStringLiteral("1"));
    // There is no field for a cell beyond the last header, so the lookup gives null even though
    // the row has a third value.
    EXPECT_EQ(table->cell(0, 2), nullptr);
    // The remove button is hidden while the table has a single row, so clicking can't empty the
    // table. It appears with the second row and goes again when one row is left.
    EXPECT_TRUE(table->removeRowButton()->isHidden());

    table->addRowButton()->click();
    // Adding a row leaves the other rows as stored, so "cut" survives this step; the new row gets
    // one empty cell per column.
    EXPECT_EQ(blockAs<TableBlock>("t")->rows(), (QList<QStringList>{{"a", "1", "cut"}, {"", ""}}));
    table = editorOf<TableEditor>("t");
    EXPECT_EQ(table->shownRows(), 2);
    EXPECT_FALSE(table->removeRowButton()->isHidden());

    table->addColumnButton()->click();
    const auto t = blockAs<TableBlock>("t");
    EXPECT_EQ(t->columns(), (QStringList{"Item", "Value", "Colonna"}));
    // Each row is brought to the old width before the empty cell for the new column is added:
    // {"a", "1", "cut"} becomes {"a", "1"} and then {"a", "1", ""}. Without the cut, the hidden
    // text would surface under the new header.
    EXPECT_EQ(t->rows(), (QList<QStringList>{{"a", "1", ""}, {"", "", ""}}));
    EXPECT_EQ(table->shownColumns(), 3);

    table->removeRowButton()->click();
    EXPECT_EQ(blockAs<TableBlock>("t")->rows().size(), 1);
    EXPECT_TRUE(table->removeRowButton()->isHidden());
    // The three clicks make three steps, since button actions aren't merged the way a burst of
    // typing is.
    EXPECT_EQ(undoCount(QStringLiteral("a")), 3);
}

// In a narrow panel the table's buttons wrap and its caption moves below
// them, rather than squeezing every button under its text.
TEST_F(OutlineEditorTest, TableActionsKeepTheirWholeTextAtEveryPanelWidth)
{
    begin(everyKindJson()); // a table of three rows, so all three buttons show
    struct Case {
        int width;
        bool oneLine;
    };
    // The widths lie on either side of the point where the actions wrap. Going from 760 to 420 on
    // the same editor also checks that a table already laid out is arranged again when the panel
    // shrinks.
    for (const Case c : {Case{760, true}, Case{420, false}}) {
        SCOPED_TRACE(c.width);
        editor->setGeometry(QRect(0, 0, c.width, 900));
        window->resize(c.width, 900);
        // Qt posts layout requests as events, so geometry read before they are processed could
        // still belong to the previous width.
        QCoreApplication::processEvents();
        auto* table = editorOf<TableEditor>("t");
        EXPECT_EQ(table->actionsOnOneLine(), c.oneLine);
        const QRect tableBox = table->rect();
        int buttonsBottom = 0;
        for (QPushButton* b : {table->addRowButton(), table->addColumnButton(), table->removeRowButton()}) {
            // The size hint is the room the button asks for to show its whole text, so a narrower
            // button would cut it.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
            // Positions are mapped into the table's own coordinates, so that widgets with
            // different parents can be compared with the same box.
            const QRect box(b->mapTo(table, QPoint()), b->size());
            EXPECT_TRUE(tableBox.contains(box)) << b->objectName().toStdString();
            // The buttons may wrap onto several lines, so the lowest edge among them is the one
            // the caption has to clear.
            buttonsBottom = std::max(buttonsBottom, box.bottom());
        }
        const QRect caption(table->caption()->mapTo(table, QPoint()), table->caption()->size());
        EXPECT_TRUE(tableBox.contains(caption));
        EXPECT_GE(caption.width(), TableEditor::captionMinWidth);
        if (!c.oneLine) {
            // QRect::bottom is the last pixel row inside the box, so a strictly greater top means
            // the caption shares no row with the buttons.
            EXPECT_GT(caption.top(), buttonsBottom);
        }
    }
}

TEST_F(OutlineEditorTest, AnImageWithoutDataShowsThePlaceholder)
{
    begin(everyKindJson());
    auto* image = editorOf<ImageEditor>("i");
    EXPECT_TRUE(image->showsPlaceholder());
    // Without data there are no image dimensions to scale from, so the picture has to take the
    // placeholder's fixed size.
    EXPECT_EQ(image->picture()->size(), QSize(ImageEditor::placeholderWidth, ImageEditor::placeholderHeight));
}

// The move buttons go off at the two ends of a list, where a move would leave its range. The same
// rule holds for pages in the document and for blocks in their page.
TEST_F(OutlineEditorTest, PageAndBlockActionsAreEnabledByPosition)
{
    begin(); // two pages of a heading and two paragraphs
    EXPECT_FALSE(card(0)->moveUpButton()->isEnabled());
    EXPECT_TRUE(card(0)->moveDownButton()->isEnabled());
    EXPECT_TRUE(card(1)->moveUpButton()->isEnabled());
    EXPECT_FALSE(card(1)->moveDownButton()->isEnabled());
    EXPECT_TRUE(card(0)->deleteButton()->isEnabled());
    const auto& rows = card(0)->rows();
    // The lines below index the rows directly, so the test has to stop here if the count differs.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0]->moveUpButton()->isEnabled());
    EXPECT_TRUE(rows[0]->moveDownButton()->isEnabled());
    EXPECT_TRUE(rows[1]->moveUpButton()->isEnabled());
    EXPECT_FALSE(rows[2]->moveDownButton()->isEnabled());

    card(1)->deleteButton()->click();
    ASSERT_EQ(editor->pageCards().size(), 1u);
    // The remaining card must be updated although its own page didn't change: it is now both first
    // and last, and the last page left can't be deleted.
    EXPECT_FALSE(card(0)->deleteButton()->isEnabled());
    EXPECT_FALSE(card(0)->moveDownButton()->isEnabled());
}

TEST_F(OutlineEditorTest, ADeletedPageComesBackWithOneUndo)
{
    begin();
    // Keeps the document as it was before the delete, to compare with the one the undo restores.
    const DocumentPtr original = doc("a");
    const QString secondId = original->pages().at(1)->id();
    card(1)->deleteButton()->click();
    EXPECT_EQ(doc("a")->pages().size(), 1u);
    EXPECT_EQ(undoCount(QStringLiteral("a")), 1);
    EXPECT_EQ(editor->pageCardFor(secondId), nullptr);

    EXPECT_TRUE(workspace().undo().has_value());
    ASSERT_EQ(doc("a")->pages().size(), 2u);
    EXPECT_EQ(doc("a")->pages().at(1)->id(), secondId);
    // Comparing the whole JSON also covers the page's title, blocks and order, which the id alone
    // would not.
    EXPECT_EQ(doc("a")->toJson(), original->toJson());
    ASSERT_NE(editor->pageCardFor(secondId), nullptr);
    EXPECT_EQ(editor->pageCardFor(secondId)->index(), 1);
}

// A card belongs to a page id and not to a position. The first page's title is being typed when
// MovePage{0, 1} puts that page second; the same card must then report index 1, keep the
// uncommitted text and commit it to the page at its new place.
TEST_F(OutlineEditorTest, MovingAPageKeepsTheTypingWithItsCard)
{
    begin();
    const QString firstId = doc("a")->pages().at(0)->id();
    PageCard* moving = card(0);
    auto* title = moving->titleField();
    title->input()->setFocus();
    // The argument false moves the cursor without selecting, so the keys append to the title and
    // don't replace it.
    title->lineEdit()->end(false);
    QTest::keyClicks(title->input(), QStringLiteral(" bis"));
    // The agent (or another control) moves the page while the user types.
    workspace().apply({MovePage{0, 1}}, QStringLiteral("a"));
    EXPECT_EQ(editor->pageCardFor(firstId), moving);
    EXPECT_EQ(moving->index(), 1);
    EXPECT_EQ(title->text(), QStringLiteral("Pagina bis"));
    scheduler.advance(SyncedTextField::commitDelayMs);
    // Both pages start with the title "Pagina", so a commit sent to the old position would show up
    // as " bis" on the wrong page.
    EXPECT_EQ(doc("a")->pages().at(1)->title(), QStringLiteral("Pagina bis"));
    EXPECT_EQ(doc("a")->pages().at(0)->title(), QStringLiteral("Pagina"));
}

TEST_F(OutlineEditorTest, AddPageAndAddBlockAppendTheirNewPieces)
{
    begin();
    editor->addPageButton()->click();
    ASSERT_EQ(doc("a")->pages().size(), 3u);
    // A new page goes to the end and isn't empty: it holds a level 1 heading that repeats the page
    // title, and a paragraph without text.
    const PagePtr page = doc("a")->pages().at(2);
    EXPECT_EQ(page->title(), QStringLiteral("Nuova sezione"));
    EXPECT_EQ(page->layout(), PageLayout::standard);
    ASSERT_EQ(page->blocks().size(), 2u);
    const auto heading = std::dynamic_pointer_cast<const HeadingBlock>(page->blocks().at(0));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("Nuova sezione"));
    EXPECT_EQ(heading->level(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<const ParagraphBlock>(page->blocks().at(1))->text(), QString());

    // "Add block" offers the eight kinds in order and appends at the page's end.
    card(0)->openAddBlockMenu();
    // The menu is a child of the button and is found by its object name. Its actions are triggered
    // by position, so index 3 has to be the table.
    auto* menu = card(0)->addBlockButton()->findChild<QMenu*>(QStringLiteral("editorMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions().at(3)->text(), QStringLiteral("Tabella"));
    menu->actions().at(3)->trigger();
    const PagePtr first = doc("a")->pages().at(0);
    ASSERT_EQ(first->blocks().size(), 4u);
    const auto table = std::dynamic_pointer_cast<const TableBlock>(first->blocks().at(3));
    ASSERT_TRUE(table);
    // A new table already has two named columns and one row of empty cells, so there is something
    // to type into at once.
    EXPECT_EQ(table->columns(), (QStringList{"Voce", "Valore"}));
    EXPECT_EQ(table->rows(), (QList<QStringList>{{"", ""}}));
    // Adding the page and adding the block are one step each, with the page's heading and
    // paragraph included in the first.
    EXPECT_EQ(undoCount(QStringLiteral("a")), 2);
}

TEST_F(OutlineEditorTest, ShowInPreviewSwitchesModeAndRevealsThePage)
{
    begin(documentJson(QStringLiteral("a"), QStringLiteral("p1"), 3));
    container->notifier(uiProvider)->setEditorMode(EditorMode::edit);
    // The request is a running number, so the test remembers its value and expects the click to
    // raise it by exactly one.
    const int requests = container->read(viewerProvider)->revealRequest();
    card(2)->showButton()->click();
    EXPECT_EQ(container->read(uiProvider)->editorMode(), EditorMode::preview);
    EXPECT_EQ(container->read(viewerProvider)->revealRequest(), requests + 1);
    // The viewer counts pages from 1 and the cards from 0, so the card at index 2 reveals page 3.
    EXPECT_EQ(container->read(viewerProvider)->page(), 3);
}

TEST_F(OutlineEditorTest, AccentSwatchesMarkOnlyAnExactPaletteColour)
{
    Json json = documentJson(QStringLiteral("a"), QStringLiteral("p1"), 1);
    json["theme"] = {{"accent", "#112233"}};
    begin(json);
    // The JSON colour has no alpha, and reading it adds a full one: "#112233" becomes 0xFF112233.
    EXPECT_EQ(doc("a")->theme().accent(), 0xFF112233u);
    // A colour outside the palette marks no swatch; the nearest one isn't chosen in its place.
    EXPECT_EQ(DetailsCard::selectedSwatch(0xFF112233u), std::nullopt);
    // The tooltip leaves the alpha out and writes the colour as upper-case hex digits.
    EXPECT_EQ(DetailsCard::swatchTooltip(DetailsCard::kAccentPalette[7]), QStringLiteral("#0F766E"));
    EXPECT_EQ(editor->detailsCard()->swatch(7)->toolTip(), QStringLiteral("#0F766E"));
    QTest::mouseClick(editor->detailsCard()->swatch(7), Qt::LeftButton);
    EXPECT_EQ(doc("a")->theme().accent(), DetailsCard::kAccentPalette[7]);
    EXPECT_EQ(DetailsCard::selectedSwatch(doc("a")->theme().accent()), 7);
}

// The client is stored in the metadata and the brand in the theme. After each edit the values that
// weren't typed are checked too, so a field that sent stale copies of its neighbours would fail.
TEST_F(OutlineEditorTest, DetailFieldsSendOnlyTheirOwnChange)
{
    begin();
    const DocMetadata before = doc("a")->metadata();
    typeInto(editor->detailsCard()->clientField(), QStringLiteral("Rossi S.r.l."));
    EXPECT_EQ(doc("a")->metadata().client(), QStringLiteral("Rossi S.r.l."));
    EXPECT_EQ(doc("a")->metadata().title(), before.title());
    typeInto(editor->detailsCard()->brandField(), QStringLiteral("Studio"));
    EXPECT_EQ(doc("a")->theme().brandName(), QStringLiteral("Studio"));
    EXPECT_EQ(doc("a")->metadata().client(), QStringLiteral("Rossi S.r.l."));
    EXPECT_EQ(undoCount(QStringLiteral("a")), 2);
}

// A duplicated document keeps its page and block ids: its rows must be new
// rows, so typing in the original's field goes to the original.
TEST_F(OutlineEditorTest, ADuplicateWithTheSameIdsGetsRowsOfItsOwn)
{
    begin();
    auto* field = editorOf<TextBlockEditor>("a-p0-0")->first();
    field->input()->setFocus();
    QTest::keyClicks(field->input(), QStringLiteral("Z"));
    // The scheduler hasn't moved since the key press, so "Z" is still waiting in the field and
    // this is the text without it.
    const QString original = doc("a")->pages().at(0)->blocks().at(1)->plainText();
    workspace().duplicate(QStringLiteral("a"));
    const DocumentPtr copy = container->read(activeDocumentProvider);
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->id(), QStringLiteral("a"));
    // Lets the editor rebuild for the copy, which duplicating has made the active document.
    QCoreApplication::processEvents();
    EXPECT_EQ(copy->pages().at(0)->blocks().at(1)->id(), QStringLiteral("a-p0-0"));
    // The old pointer is only compared and not followed, because the row it belonged to may be
    // gone by now.
    EXPECT_NE(editorOf<TextBlockEditor>("a-p0-0")->first(), field);
    scheduler.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc("a")->pages().at(0)->blocks().at(1)->plainText(), QStringLiteral("Z") + original);
    // A commit that looked up the active document when it ran would have put "Z" here, since both
    // documents have a block with this id.
    EXPECT_EQ(doc(copy->id())->pages().at(0)->blocks().at(1)->plainText(), original);
}

// At most one marker is taken from the front of a line, along with the spaces around the text. So
// "-- quattro" keeps its second dash, and "1. cinque" is left whole because a number isn't a
// marker.
TEST(BulletText, MarkersAndEmptyLinesAreDroppedFromEachLine)
{
    struct Case {
        const char* text;
        QStringList items;
    };
    // A line that holds nothing but a marker or spaces gives no item, so a bullet sign on one line
    // and a dash on the next yield an empty list.
    const Case cases[] = {
        {"- uno", {"uno"}},
        {"  \u2022   due  ", {"due"}},
        {"*tre", {"tre"}},
        {"-- quattro", {"- quattro"}},
        {"1. cinque", {"1. cinque"}},
        {"uno\n\n   \ndue", {"uno", "due"}},
        {"\u2022 \n-", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The bullet sign isn't ASCII, so the bytes have to be decoded as UTF-8 for the marker to
        // be recognised.
        EXPECT_EQ(bulletItems(QString::fromUtf8(c.text)), c.items);
    }
    EXPECT_EQ(bulletText({"a", "b"}), QStringLiteral("\u2022 a\n\u2022 b"));
    // An item that itself begins with a dash survives the round trip: it is written with a bullet
    // sign in front, and reading removes that sign only.
    EXPECT_EQ(bulletItems(bulletText({"a", "- b"})), (QStringList{"a", "- b"}));
}

} // namespace
} // namespace quillory::testing
