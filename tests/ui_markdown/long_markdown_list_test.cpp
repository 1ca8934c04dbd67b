#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/markdown_list_view.h"
#include "ui/chat/markdown/markdown_text.h"

#include "long_answers.h"
#include "markdown_widget_fixture.h"

#include <QAccessible>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace quillory;
using namespace quillory::testing;

namespace {

// An agent message of one width inside a viewport of `height` pixels, moved
// under it as the transcript scrolls it.
struct ListScreen {
    ListScreen(int width, int height) : width(width)
    {
        viewport.resize(width, height);
        markdown = new AgentMarkdown(&viewport);
        viewport.show();
    }
    void layOut(int scroll = 0)
    {
        QCoreApplication::sendPostedEvents();
        markdown->setGeometry(0, -scroll, width, markdown->heightForWidth(width));
        QCoreApplication::sendPostedEvents();
    }
    void show(const QString& text, bool streaming)
    {
        markdown->setMarkdown(text, streaming);
        markdown->flush();
        layOut();
    }
    // The outermost list of the message.
    MarkdownListView* list() const
    {
        for (MarkdownListView* l : markdown->findChildren<MarkdownListView*>()) {
            bool nested = false;
            for (QWidget* w = l->parentWidget(); w && w != markdown; w = w->parentWidget())
                nested = nested || qobject_cast<MarkdownListView*>(w);
            if (!nested)
                return l;
        }
        return nullptr;
    }
    // The scroll that puts an item's top at the viewport's top.
    int scrollTo(int item) const
    {
        MarkdownListView* l = list();
        return l->mapTo(markdown, QPoint(0, l->itemTop(item))).y();
    }
    int width;
    QWidget viewport;
    AgentMarkdown* markdown;
};

// What an item shows: its marker, its place and the words of its texts
// (nested items included), in order.
std::string describeItem(const MarkdownListView& list, int index)
{
    MarkdownBody* body = list.item(index);
    if (!body)
        return "(none)";
    QString out = list.markers().value(index) + QStringLiteral(" @%1,%2 %3x%4:")
                                                      .arg(body->x())
                                                      .arg(body->y())
                                                      .arg(body->width())
                                                      .arg(body->height());
    for (MarkdownText* text : body->findChildren<MarkdownText*>()) {
        if (text->isHidden())
            continue;
        out += QStringLiteral(" [%1 @%2,%3 %4x%5]")
                   .arg(text->visibleText())
                   .arg(text->mapTo(body, QPoint()).x())
                   .arg(text->mapTo(body, QPoint()).y())
                   .arg(text->width())
                   .arg(text->height());
    }
    return out.toStdString();
}

struct LongList {
    const char* name;
    std::function<QString()> text;
};

void PrintTo(const LongList& list, std::ostream* out)
{
    *out << list.name;
}

QString taskListWithSubitems(int items)
{
    QString text;
    for (int i = 1; i <= items; ++i) {
        text += QStringLiteral("- [%1] Verificare la clausola %2 del contratto di fornitura\n").arg(i % 3 ? u' ' : u'x').arg(i);
        text += QStringLiteral("  - termine di **%1 giorni** dalla consegna\n  - penale dello `0,%2%` per giorno\n").arg(10 + i % 50).arg(i % 9 + 1);
    }
    return text;
}

QString looseListOfLongItems(int items)
{
    QString text;
    for (int i = 1; i <= items; ++i) {
        text += QStringLiteral("- Obbligo %1: il fornitore garantisce che i beni consegnati sono conformi al contratto, privi di vizi "
                               "e idonei all'uso cui sono destinati, per tutta la durata della garanzia.\n\n"
                               "  Il committente denuncia i vizi entro otto giorni dalla scoperta.\n\n")
                    .arg(i);
    }
    return text;
}

const LongList kLongLists[] = {
    {"numbered1200", [] { return obligationList(1200); }},
    {"tasksWithSubitems400", [] { return taskListWithSubitems(400); }},
    {"looseLongItems300", [] { return looseListOfLongItems(300); }},
};

// The narrowest message and the widest.
const int kWidths[] = {300, 1600};

class LazyListEqualsWhole : public ::testing::TestWithParam<std::tuple<LongList, int>> {
protected:
    void SetUp() override
    {
        useMarkdownTheme(Brightness::light);
        text_ = std::get<0>(GetParam()).text();
        width_ = std::get<1>(GetParam());
        // The list built whole: a viewport taller than the message puts
        // every item on screen.
        whole_ = std::make_unique<ListScreen>(width_, 900);
        whole_->show(text_, false);
        whole_->viewport.resize(width_, whole_->markdown->height() + 2000);
        whole_->layOut();
        ASSERT_NE(whole_->list(), nullptr);
        ASSERT_EQ(whole_->list()->builtItems(), whole_->list()->itemCount());
        // Laid out again now that every item is measured.
        whole_->layOut();
    }

    // Every item the lazy list has built shows as the whole list's, at the
    // same place; what stands for the others is as tall as they are.
    void expectAsWhole(const ListScreen& lazy, const char* where)
    {
        SCOPED_TRACE(where);
        MarkdownListView* l = lazy.list();
        MarkdownListView* w = whole_->list();
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->itemCount(), w->itemCount());
        EXPECT_EQ(l->markers(), w->markers());
        EXPECT_LT(l->builtItems(), l->itemCount() / 2);
        int built = 0;
        for (int i = 0; i < l->itemCount(); ++i) {
            if (!l->item(i))
                continue;
            ++built;
            EXPECT_EQ(describeItem(*l, i), describeItem(*w, i)) << i;
        }
        EXPECT_GT(built, 1);
        EXPECT_EQ(l->height(), w->height());
        EXPECT_EQ(lazy.markdown->height(), whole_->markdown->height());
    }

    QString text_;
    int width_ = 0;
    std::unique_ptr<ListScreen> whole_;
};

TEST_P(LazyListEqualsWhole, AtItsTopMiddleAndEndAndShownAgain)
{
    ListScreen lazy(width_, 900);
    lazy.show(text_, false);
    ASSERT_NE(lazy.list(), nullptr);
    expectAsWhole(lazy, "top");
    ASSERT_NE(lazy.list()->item(0), nullptr);

    // The middle item keeps its place while the items around it are built:
    // the view does not jump.
    const int middle = lazy.list()->itemCount() / 2;
    const int top = lazy.list()->itemTop(middle);
    lazy.layOut(lazy.scrollTo(middle));
    EXPECT_EQ(lazy.list()->itemTop(middle), top);
    ASSERT_NE(lazy.list()->item(middle), nullptr);
    EXPECT_EQ(lazy.list()->item(2), nullptr);
    expectAsWhole(lazy, "middle");

    const int end = lazy.markdown->height() - lazy.viewport.height();
    lazy.layOut(end);
    ASSERT_NE(lazy.list()->item(lazy.list()->itemCount() - 1), nullptr);
    expectAsWhole(lazy, "end");

    // Hidden and shown again where it was.
    lazy.viewport.hide();
    QCoreApplication::sendPostedEvents();
    lazy.viewport.show();
    lazy.layOut(lazy.scrollTo(middle));
    ASSERT_NE(lazy.list()->item(middle), nullptr);
    expectAsWhole(lazy, "shown again");

    // Back to the top: the first items are built again as they were.
    lazy.layOut(0);
    ASSERT_NE(lazy.list()->item(1), nullptr);
    expectAsWhole(lazy, "top again");
}

// Streamed in random pieces: a streamed item is added (the widgets of the
// finished items stay), and the list ends as the whole one.
TEST_P(LazyListEqualsWhole, Streamed)
{
    ListScreen lazy(width_, 900);
    QString shown;
    MarkdownListView* list = nullptr;
    MarkdownBody* first = nullptr;
    int updates = 0;
    for (const QString& piece : randomChunks(text_, 400)) {
        shown += piece;
        lazy.markdown->setMarkdown(shown, true);
        lazy.markdown->flush();
        if (++updates % 8 == 0)
            lazy.layOut();
        if (!list && lazy.list() && lazy.list()->itemCount() > 2) {
            list = lazy.list();
            first = list->item(0);
        }
    }
    ASSERT_NE(list, nullptr);
    ASSERT_NE(first, nullptr);
    lazy.show(text_, false);
    EXPECT_EQ(lazy.list(), list);
    EXPECT_EQ(list->item(0), first);
    expectAsWhole(lazy, "streamed");
    lazy.layOut(lazy.scrollTo(list->itemCount() / 2));
    expectAsWhole(lazy, "streamed, middle");
}

INSTANTIATE_TEST_SUITE_P(Cases, LazyListEqualsWhole, ::testing::Combine(::testing::ValuesIn(kLongLists), ::testing::ValuesIn(kWidths)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
                         });

class LazyListTest : public ::testing::Test {
protected:
    void SetUp() override { useMarkdownTheme(Brightness::light); }
};

// A screen reader reads the items that have widgets (those on screen and
// the margin), each named by its marker, as it reads a long table's rows.
TEST_F(LazyListTest, TheScreenReaderReadsTheItemsOnScreenByTheirMarkers)
{
    ListScreen screen(760, 900);
    screen.show(obligationList(1200), false);
    MarkdownListView* list = screen.list();
    ASSERT_NE(list, nullptr);
    screen.layOut(screen.scrollTo(700));
    ASSERT_NE(list->item(700), nullptr);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::List);
    EXPECT_EQ(reader->childCount(), list->builtItems());
    QStringList names;
    for (int i = 0; i < reader->childCount(); ++i) {
        QAccessibleInterface* child = reader->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), QAccessible::ListItem);
        names << child->text(QAccessible::Name);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("701."))) << names.join(u' ').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("3.")));
    // The item's words are read from its text.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(list->item(700));
    ASSERT_NE(item, nullptr);
    ASSERT_GT(item->childCount(), 0);
    QAccessibleTextInterface* words = item->child(0)->textInterface();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->text(0, words->characterCount()), QStringLiteral("Il fornitore consegna il lotto 701 entro trenta giorni."));
}

// Short lists, and long ones of few items, are built whole as before.
TEST_F(LazyListTest, AShortListIsBuiltWhole)
{
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"twelve items", obligationList(12)},
        {"forty short items", obligationList(40)},
        {"few long items", looseListOfLongItems(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListScreen screen(760, 300);
        screen.show(c.text, false);
        MarkdownListView* list = screen.list();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->builtItems(), list->itemCount());
    }
}

// The text the user selects in an item far down is the item's own, and it
// stays selectable after the item is dropped and built again.
TEST_F(LazyListTest, AnItemBuiltAgainIsSelectableAsBefore)
{
    ListScreen screen(760, 900);
    screen.show(obligationList(1200), false);
    MarkdownListView* list = screen.list();
    ASSERT_NE(list, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        screen.layOut(screen.scrollTo(1100));
        ASSERT_NE(list->item(1100), nullptr);
        auto* text = list->item(1100)->findChild<MarkdownText*>();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isSelectable());
        text->selectAll();
        EXPECT_EQ(text->selectedText(), QStringLiteral("Il fornitore consegna il lotto 1101 entro trenta giorni."));
        screen.layOut(0);
        EXPECT_EQ(list->item(1100), nullptr);
    }
}

} // namespace

namespace {

// The item the user selected in keeps its widgets (and the selection to
// copy) when it scrolls away, and is dropped once the focus leaves it.
TEST_F(LazyListTest, TheItemHoldingTheFocusStaysBuilt)
{
    ListScreen screen(760, 900);
    screen.show(obligationList(1200), false);
    MarkdownListView* list = screen.list();
    ASSERT_NE(list, nullptr);
    screen.layOut(screen.scrollTo(900));
    ASSERT_NE(list->item(900), nullptr);
    auto* text = list->item(900)->findChild<MarkdownText*>();
    ASSERT_NE(text, nullptr);
    text->setFocus();
    text->selectAll();
    screen.layOut(0);
    ASSERT_EQ(list->item(900), text->parentWidget());
    EXPECT_EQ(text->selectedText(), QStringLiteral("Il fornitore consegna il lotto 901 entro trenta giorni."));
    EXPECT_LT(list->builtItems(), 80);
    // Its place is its own: the items on screen are where they were.
    EXPECT_EQ(list->itemTop(900), list->item(900)->y());

    list->item(0)->findChild<MarkdownText*>()->setFocus();
    screen.layOut(screen.scrollTo(10));
    screen.layOut(0);
    EXPECT_EQ(list->item(900), nullptr);
}

// A finished reply holding the long list among many segments builds it over
// the turns of the loop like any other segment, with a window of items only,
// and the list shows its middle's words once scrolled there.
TEST_F(LazyListTest, AReplyHoldingALongListBuildsItInTheBackground)
{
    QString text;
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("Paragrafo %1: il fornitore risponde dei ritardi.\n\n$$x_{%1}$$\n\n").arg(i);
    text += QStringLiteral("Gli obblighi:\n\n") + obligationList(1200) + u'\n';
    for (int i = 61; i <= 120; ++i)
        text += QStringLiteral("Paragrafo %1: il committente paga entro trenta giorni.\n\n$$y_{%1}$$\n\n").arg(i);
    ListScreen screen(760, 900);
    screen.markdown->setMarkdown(text, false);
    screen.layOut(screen.markdown->heightForWidth(760) - 900);
    ASSERT_GT(screen.markdown->pendingSegments(), 0);
    QElapsedTimer waited;
    waited.start();
    while ((screen.markdown->pendingSegments() > 0 || screen.markdown->heldSegments() > 0) && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(screen.markdown->pendingSegments(), 0);
    screen.layOut(screen.markdown->height() - 900);
    MarkdownListView* list = screen.list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemCount(), 1200);
    EXPECT_LT(list->builtItems(), 80);
    screen.layOut(screen.scrollTo(600));
    ASSERT_NE(list->item(600), nullptr);
    auto* words = list->item(600)->findChild<MarkdownText*>();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->visibleText(), QStringLiteral("Il fornitore consegna il lotto 601 entro trenta giorni."));
    EXPECT_EQ(list->markers().value(600), QStringLiteral("601."));
}

// The items are set in by the widest marker as drawn, however many there
// are and wherever the numbers grow a digit.
TEST_F(LazyListTest, TheIndentHoldsTheWidestMarker)
{
    QString from998;
    for (int i = 998; i < 1030; ++i)
        from998 += QStringLiteral("%1) Voce %1\n").arg(i);
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"numbered to 1200", obligationList(1200)},
        {"numbered from 998", from998},
        {"bullets", QStringLiteral("- voce\n").repeated(200)},
        {"tasks among numbers", QStringLiteral("1. voce\n2. [x] fatto\n3. [ ] da fare\n").repeated(30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListScreen screen(760, 900);
        screen.show(c.text, false);
        MarkdownListView* list = screen.list();
        ASSERT_NE(list, nullptr);
        const QFontMetricsF m(markdownStyle().bullet.font());
        double widest = 0;
        for (const QString& marker : list->markers())
            widest = std::max(widest, marker.startsWith(u'[') ? 14.0 : m.horizontalAdvance(marker));
        ASSERT_NE(list->item(0), nullptr);
        EXPECT_EQ(list->item(0)->x(), std::max(int(markdownStyle().listIndent), int(std::ceil(widest)) + 6));
    }
}

} // namespace
