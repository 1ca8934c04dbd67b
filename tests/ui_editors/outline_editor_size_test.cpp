#include "outline_editor_fixture.h"

#include "ui_common/fit_checks.h"

#include "core/theme/app_theme.h"
#include "ui/common/elided_label.h"
#include "ui/common/pill.h"
#include "ui/document/details_card.h"
#include "ui/document/image_editor.h"
#include "ui/document/metrics_editor.h"
#include "ui/document/table_editor.h"
#include "ui/document/text_block_editor.h"

#include <QEnterEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace quillory::testing {
namespace {

// A document of n pages, each a heading and two paragraphs.
Json pagesJson(int n) { return documentJson(QStringLiteral("a"), QStringLiteral("p1"), n); }

// One table block of `columns` columns and three rows on the first page.
Json wideTableJson(int columns)
{
    Json doc = documentJson(QStringLiteral("a"), QStringLiteral("p1"), 1);
    Json names = Json::array();
    Json rows = Json::array();
    for (int c = 0; c < columns; ++c)
        names.push_back(QStringLiteral("Colonna %1").arg(c + 1).toStdString());
    for (int r = 0; r < 3; ++r) {
        Json row = Json::array();
        for (int c = 0; c < columns; ++c)
            row.push_back(QStringLiteral("%1.%2").arg(r).arg(c).toStdString());
        rows.push_back(row);
    }
    doc["pages"][0]["blocks"] = Json::array({{{"id", "t"}, {"type", "table"}, {"columns", names}, {"rows", rows}}});
    return doc;
}

class OutlineEditorSize : public OutlineEditorTest {
protected:
    QString pageId(int index) { return doc("a")->pages().at(std::size_t(index))->id(); }
    // Scrolls as the user does, and lets the cards that wants be built.
    void scrollTo(int value)
    {
        editor->verticalScrollBar()->setValue(value);
        editor->flushLayout();
        QCoreApplication::processEvents();
    }
    // Where the card's top stands in the viewport.
    int topInView(const QWidget* w) { return w->mapTo(editor->viewport(), QPoint()).y(); }
    void resizeEditor(int width, int height = 900)
    {
        window->resize(width, height);
        editor->setGeometry(0, 0, width, height);
        QCoreApplication::processEvents();
    }
};

// Only the pages on screen and near it have cards, whatever the length of
// the document; the scroll range stands for all of them.
TEST_F(OutlineEditorSize, ALongDocumentBuildsOnlyThePagesNearTheScreen)
{
    begin(pagesJson(1000), QSize(600, 800));
    EXPECT_EQ(editor->pageCount(), 1000);
    const auto built = editor->pageCards();
    ASSERT_FALSE(built.empty());
    EXPECT_LT(built.size(), 20u);
    EXPECT_EQ(built.front()->index(), 0);
    EXPECT_GT(editor->contentHeight(), 1000 * 150);
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), editor->contentHeight() - editor->viewport()->height());

    // At the end: the last page and "Add page" are on screen, the first card went.
    scrollTo(editor->verticalScrollBar()->maximum());
    PageCard* last = editor->pageCardFor(pageId(999));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->index(), 999);
    EXPECT_TRUE(editor->viewport()->rect().contains(QRect(editor->addPageButton()->geometry())));
    EXPECT_EQ(editor->pageCardFor(pageId(0)), nullptr);
    EXPECT_LT(editor->pageCards().size(), 20u);
    // Cards sit one under the other, 16 apart, in page order.
    const auto cards = editor->pageCards();
    for (std::size_t i = 1; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->index(), cards[i - 1]->index() + 1);
        EXPECT_EQ(cards[i]->geometry().top(), cards[i - 1]->geometry().bottom() + 1 + OutlineEditor::cardGap);
    }
}

// A jump far down builds nothing in its own frame: the pages on screen
// show outlines, and the turns of the idle loop build their cards (and the
// margin around them) a few rows at a time, those on screen first.
TEST_F(OutlineEditorSize, AJumpIsBuiltByTheIdleTurnsOnScreenFirst)
{
    begin(pagesJson(1000), QSize(600, 800));
    QCoreApplication::processEvents();
    editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum() / 2);
    const int top = editor->rowAtScroll();
    EXPECT_EQ(editor->pageCardFor(pageId(top)), nullptr);
    EXPECT_TRUE(editor->buildsPending());
    int turns = 0;
    bool onScreenFirst = true;
    while (editor->buildsPending() && turns < 500) {
        QCoreApplication::processEvents();
        ++turns;
        // While the margin is still being built, every page on screen has
        // its whole card already, or is the one being built.
        int unfinished = 0;
        for (int i = editor->rowAtScroll(); i <= editor->rowAtScroll(editor->viewport()->height()); ++i) {
            PageCard* c = editor->pageCardFor(pageId(i));
            unfinished += !c || !c->isComplete();
        }
        const bool marginBuilt = editor->pageCardFor(pageId(top + 5)) != nullptr;
        onScreenFirst = onScreenFirst && !(marginBuilt && unfinished > 0);
    }
    EXPECT_FALSE(editor->buildsPending());
    EXPECT_GT(turns, 3);
    EXPECT_TRUE(onScreenFirst);
    PageCard* card = editor->pageCardFor(pageId(top));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isComplete());
    EXPECT_EQ(card->rows().size(), 3u);
    ASSERT_GT(editor->rowAtScroll(editor->viewport()->height()), top + 1);
    ASSERT_LT(editor->rowAtScroll(editor->viewport()->height()), top + 5);
    EXPECT_NE(editor->pageCardFor(pageId(top + 5)), nullptr); // in the margin below
    EXPECT_LT(editor->pageCards().size(), 20u);
}

// Typing stays in its field while the user scrolls far away, and commits
// to its page; the agent adding pages above the one being read does not
// move it on screen.
// Scrolling faster than the idle turns can build (a page down a frame, one
// idle turn between frames) never lets the cards that left the window pile
// up, and once the scrolling stops every one of them goes.
TEST_F(OutlineEditorSize, FastScrollingLeavesOnlyTheWindowsCardsBuilt)
{
    begin(pagesJson(1000), QSize(600, 800));
    QCoreApplication::processEvents();
    QScrollBar* bar = editor->verticalScrollBar();
    std::size_t most = 0;
    for (int frame = 0; frame < 80; ++frame) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(); // one idle turn
        most = std::max(most, editor->pageCards().size());
    }
    EXPECT_LT(most, 20u);
    for (int turn = 0; turn < 500 && editor->buildsPending(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(editor->buildsPending());
    const int above = editor->rowAtScroll(-OutlineEditor::buildMargin);
    const int below = editor->rowAtScroll(editor->viewport()->height() + OutlineEditor::buildMargin);
    for (PageCard* c : editor->pageCards()) {
        EXPECT_GE(c->index(), above);
        EXPECT_LE(c->index(), below);
    }
    PageCard* top = editor->pageCardFor(pageId(editor->rowAtScroll()));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isComplete());
}

TEST_F(OutlineEditorSize, TypingAndTheReadingPlaceSurviveScrollingAndPagesAddedAbove)
{
    begin(pagesJson(1000), QSize(600, 800));
    PageCard* card = editor->revealPage(500);
    ASSERT_NE(card, nullptr);
    const QString id = pageId(500);
    typeAtEnd(card->titleField(), QStringLiteral(" bis"));
    const int top = topInView(card);

    std::vector<DocOperation> adds;
    for (int i = 0; i < 50; ++i)
        adds.push_back(AddPage{.page = std::make_shared<const DocPage>(QStringLiteral("n%1").arg(i), QStringLiteral("Nuova"),
                                                                        PageLayout::standard, BlockList{}),
                               .index = 0});
    workspace().apply(adds, QStringLiteral("a"), QStringLiteral("Agente"));
    QCoreApplication::processEvents();
    ASSERT_EQ(editor->pageCardFor(id), card);
    EXPECT_EQ(card->index(), 550);
    EXPECT_EQ(topInView(card), top);
    EXPECT_EQ(card->titleField()->text(), QStringLiteral("Pagina bis"));

    // Far away the card stays built while it holds the typing.
    scrollTo(0);
    ASSERT_EQ(editor->pageCardFor(id), card);
    EXPECT_TRUE(card->titleField()->input()->hasFocus());
    scheduler.advance(SyncedTextField::commitDelayMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc("a")->pages().at(550)->title(), QStringLiteral("Pagina bis"));
    EXPECT_EQ(doc("a")->pages().at(551)->title(), QStringLiteral("Pagina"));
    // Once it left the field, the card goes with the next layout.
    editor->detailsCard()->setFocus();
    scrollTo(1);
    EXPECT_EQ(editor->pageCardFor(id), nullptr);
}

// Hidden and shown again, or at another width, the editor shows the page
// that was at the top of the view, with its cards laid out again.
TEST_F(OutlineEditorSize, ThePageBeingReadStaysAcrossHideShowAndWidthChanges)
{
    begin(pagesJson(300), QSize(900, 800));
    PageCard* reading = editor->revealPage(120);
    ASSERT_NE(reading, nullptr);
    const QString id = pageId(120);
    auto topOfReading = [&] {
        PageCard* c = editor->pageCardFor(id);
        return c ? topInView(c) : -100000;
    };
    const int top = topOfReading();
    EXPECT_GE(top, -OutlineEditor::cardGap);
    EXPECT_LE(top, OutlineEditor::cardGap);

    editor->hide();
    QCoreApplication::processEvents();
    editor->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(topOfReading(), top);

    for (const int width : {360, 560, 900}) {
        SCOPED_TRACE(width);
        resizeEditor(width);
        EXPECT_EQ(topOfReading(), top);
        PageCard* c = editor->pageCardFor(id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->width(), editor->columnWidth());
        QLayout* l = c->layout();
        EXPECT_EQ(c->height(), l->hasHeightForWidth() ? l->totalHeightForWidth(c->width()) : l->totalSizeHint().height());
    }
}

// Fifty columns: every cell shows at least six characters and the table
// scrolls sideways inside its editor, which stays within its card.
TEST_F(OutlineEditorSize, AFiftyColumnTableGivesEveryCellSixCharactersAndScrollsSideways)
{
    for (const int width : {600, 900}) {
        SCOPED_TRACE(width);
        begin(wideTableJson(50), QSize(width, 900));
        auto* table = editorOf<TableEditor>("t");
        ASSERT_EQ(table->shownColumns(), 50);
        const QFontMetricsF body(TextTheme::of().bodySmall.font());
        for (int c = 0; c < 50; ++c) {
            SyncedTextField* cell = table->cell(0, c);
            const QRect text = cell->lineEdit()->contentsRect().marginsRemoved(cell->lineEdit()->textMargins());
            EXPECT_GE(text.width() - 2 * SyncedTextField::denseSpacing, int(6 * body.averageCharWidth())) << c;
            EXPECT_GE(cell->width(), TableEditor::minimumColumnWidth()) << c;
        }
        EXPECT_GE(table->cell(0, 0)->width(), TableEditor::minimumColumnWidth() * 3 / 2);
        QScrollArea* scroller = table->tableScroller();
        EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
        EXPECT_GT(scroller->horizontalScrollBar()->maximum(), 0);
        // The editor stays within its card; the table scrolls under it.
        const QRect inCard(table->mapTo(card(0), QPoint()), table->size());
        EXPECT_TRUE(card(0)->rect().contains(inCard));
        // The last column comes into view and takes typing.
        scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
        SyncedTextField* lastCell = table->cell(2, 49);
        const QRect shown(lastCell->mapTo(scroller->viewport(), QPoint()), lastCell->size());
        EXPECT_TRUE(scroller->viewport()->rect().contains(shown));
        typeInto(lastCell, QStringLiteral("fine"));
        EXPECT_EQ(blockAs<TableBlock>("t")->rows().at(2).at(49), QStringLiteral("fine"));
        end();
    }
    // A table that fits does not scroll, and its first column is one and a
    // half times as wide as each other one.
    begin(wideTableJson(3), QSize(760, 900));
    auto* table = editorOf<TableEditor>("t");
    EXPECT_FALSE(table->tableScroller()->horizontalScrollBar()->isVisible());
    EXPECT_NEAR(table->cell(0, 0)->width(), 1.5 * table->cell(0, 1)->width(), 2.0);
}

// At the panel's narrowest width and up, no control of the editor is drawn
// narrower than it needs: the page header wraps, the block buttons float,
// the number and the layout pill keep their whole text.
TEST_F(OutlineEditorSize, AtEveryPanelWidthNoControlIsSqueezed)
{
    for (const int width : {360, 560, 900}) {
        SCOPED_TRACE(width);
        begin(everyKindJson(), QSize(width, 2400));
        // The pointer over every row, so the buttons show too.
        for (BlockRow* r : card(0)->rows()) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(r, &enter);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(squeezed(editor->viewport()), QStringList());
        // Multi-line fields are as high as their text, below the hint of an
        // empty text edit: their height must not go under their minimum.
        for (const QWidget* w : editor->viewport()->findChildren<QWidget*>())
            if (w->isVisibleTo(editor)) {
                EXPECT_GE(w->height(), w->minimumHeight()) << w->metaObject()->className() << " " << w->objectName().toStdString();
            }
        for (const ElidedLabel* label : editor->viewport()->findChildren<ElidedLabel*>())
            if (label->isVisibleTo(editor)) {
                EXPECT_TRUE(wholeOrInItsTooltip(label));
            }
        for (PageCard* c : editor->pageCards()) {
            auto* number = c->findChild<ElidedLabel*>(QStringLiteral("pageNumber"));
            ASSERT_NE(number, nullptr);
            EXPECT_GE(number->width(), number->sizeHint().width());
            EXPECT_GE(c->layoutPill()->width(), c->layoutPill()->sizeHint().width());
            EXPECT_GE(c->titleField()->width(), 120);
            EXPECT_EQ(c->headerOnOneLine(), width >= 560);
            // Everything in the card lies within it.
            for (QWidget* w : c->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(c) || w->parentWidget() == nullptr)
                    continue;
                if (qobject_cast<QScrollArea*>(w->parentWidget()->parentWidget()))
                    continue; // a table's grid scrolls under its box
                const QRect in(w->mapTo(c, QPoint()), w->size());
                EXPECT_TRUE(c->rect().contains(in)) << w->metaObject()->className() << " " << w->objectName().toStdString();
            }
        }
        auto* image = editorOf<ImageEditor>("i");
        EXPECT_EQ(image->picture()->size(), QSize(ImageEditor::placeholderWidth, ImageEditor::placeholderHeight));
        EXPECT_EQ(row("i")->actionsFloat(), width < 560);
        EXPECT_FALSE(row("p")->actionsFloat());
        end();
    }
}

// The empty change of a metric shows its hint as a hint, not in the success
// colour of a value; what the user types there is in the success colour.
TEST_F(OutlineEditorSize, AnEmptyMetricChangeShowsItsHintAsAHint)
{
    begin(everyKindJson());
    auto* metrics = editorOf<MetricsEditor>("m");
    SyncedTextField* empty = metrics->cards().at(0).change;
    SyncedTextField* label = metrics->cards().at(0).label;
    ASSERT_TRUE(empty->text().isEmpty());
    const QColor success = colorOf(ColorRole::success);
    auto hint = [](SyncedTextField* f) { return f->lineEdit()->palette().color(QPalette::PlaceholderText); };
    EXPECT_NE(hint(empty).rgb(), success.rgb());
    EXPECT_EQ(hint(empty), hint(label));
    typeInto(empty, QStringLiteral("+2%"));
    EXPECT_EQ(empty->lineEdit()->palette().color(QPalette::Text).rgb(), success.rgb());
    EXPECT_EQ(metrics->cards().at(2).change->lineEdit()->palette().color(QPalette::Text).rgb(), success.rgb());
}

} // namespace
} // namespace quillory::testing
