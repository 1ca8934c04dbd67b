// The page, diff, document, outline and chart cards over the sample
// workspace: props in, visible texts, colours by role and actions out.

#include "core/json/json.h"
#include "features/document/service/doc_operation.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "ui/chat/components/work/chart_card.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/component_registry.h"
#include "ui/chat/components/page/document_card.h"
#include "ui/chat/components/page/document_outline_card.h"
#include "ui/chat/components/page/pdf_diff_card.h"
#include "ui/chat/components/page/pdf_page_card.h"
#include "ui/common/elided_label.h"
#include "ui/common/page_thumbnail.h"
#include "ui/common/pill.h"
#include "ui_cards/ui_cards_fixture.h"

#include <QDir>
#include <QFile>

namespace quillory {
namespace {

using testing::CardsFixture;
using testing::visibleText;
using testing::visibleTexts;

Json props(const char* text)
{
    return Json::parse(text);
}

// Runs every test on a container whose snapshot store is the one held here, so a version the test
// records is one a card can find by its key.
class PageCardsTest : public CardsFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before begin. The store already exists by then, because
        // members are initialised before SetUp runs.
        CardsFixture::SetUp();
        begin({snapshotStoreProvider.overrideWithValue(snapshots)});
    }

    // Props naming a recorded version of the document.
    Json versionOf(const QString& documentId, const char* more = "{}")
    {
        // The key that put returns is written after the extra props are parsed, so it replaces a
        // "snapshot" given in them. The extra text must be a JSON object.
        Json p = props(more);
        p["snapshot"] = snapshots->put(doc(documentId)).toStdString();
        return p;
    }

    // Empty when the card has no frame, as when it shows only its missing notice, so a comparison
    // fails instead of dereferencing null.
    QString title(ComponentCard* card)
    {
        auto* frame = card->findChild<ComponentFrame*>();
        return frame ? frame->titleLabel()->text() : QString();
    }

    QString subtitle(ComponentCard* card)
    {
        // isVisibleTo asks whether the label would show if the card did, so the answer does not
        // depend on the window being on screen. A hidden subtitle reads as empty, whatever text it
        // still holds.
        auto* frame = card->findChild<ComponentFrame*>();
        return frame && frame->subtitleLabel()->isVisibleTo(card) ? frame->subtitleLabel()->text() : QString();
    }

    std::shared_ptr<SnapshotStore> snapshots = std::make_shared<SnapshotStore>(nullptr);
};

TEST_F(PageCardsTest, PageCardClampsThePageAndReadsCaptionAndAddedLeniently)
{
    struct Case {
        const char* props;
        int page;
        QString subtitle;
    };
    // The document has two pages, so 0 and -4 end at page 1 and 9 at page 2. The string "2" is no
    // number and falls back to page 1. Likewise only a boolean true counts for "added", and a
    // caption then takes the place of the standard wording.
    const Case cases[] = {
        {R"({"page":0})", 1, {}},
        {R"({"page":-4})", 1, {}},
        {R"({"page":9})", 2, {}},
        {R"({"page":2.9})", 2, {}},
        {R"({"page":"2"})", 1, {}},
        {R"({"added":"true"})", 1, {}},
        {R"({"added":true})", 1, "Pagina nuova"},
        {R"({"added":true,"caption":"Come richiesto"})", 1, "Come richiesto"},
    };
    for (const Case& c : cases) {
        auto* card = show(new PdfPageCard(inThread("ta"), versionOf("a", c.props)));
        // Asserted rather than expected, because the page number indexes the zero-based page list
        // just below.
        ASSERT_EQ(card->shownPage(), std::optional<int>(c.page)) << c.props;
        const DocumentPtr a = doc("a");
        EXPECT_EQ(title(card), "Pagina " + QString::number(c.page) + " · " + a->pages()[c.page - 1]->title()) << c.props;
        EXPECT_EQ(subtitle(card), c.subtitle) << c.props;
        EXPECT_EQ(visibleTexts(card, "PageCardFactLabel"), QStringList({"Impaginazione", "Parole", "Blocchi", "Pagina"}));
        // The page fact comes last, matching the order of the labels checked above.
        EXPECT_EQ(visibleTexts(card, "PageCardFactValue").last(), QString::number(c.page) + " di 2") << c.props;
        EXPECT_EQ(card->findChild<PageThumbnail*>()->width(), PdfPageCard::thumbnailWidth);
        delete card;
    }
}

TEST_F(PageCardsTest, PageCardWithoutAVersionToShowSaysThePageIsGone)
{
    // An unknown key and a key that climbs out of the versions folder.
    const Json cases[] = {props(R"({"snapshot":"nope@1"})"), props(R"({"snapshot":"../../workspace@1"})")};
    for (const Json& p : cases) {
        auto* card = show(new PdfPageCard(inThread("ta"), p));
        EXPECT_EQ(visibleText(card, "CardMissing"), "Questa pagina non è più disponibile.") << p.dump();
        // The notice stands in place of the frame, so neither a title nor a button is left to act
        // on a page that cannot be shown.
        EXPECT_EQ(card->findChild<ComponentFrame*>(), nullptr);
        delete card;
    }
    // This thread has no document, so empty props leave the card with neither a recorded version
    // nor a live document to fall back on. The notice then follows the language passed to
    // inThread.
    workspace().selectThread(QStringLiteral("tn"));
    auto* card = show(new PdfPageCard(inThread("tn", testing::english()), Json::object()));
    EXPECT_EQ(visibleText(card, "CardMissing"), "This page is no longer available.");
}

TEST_F(PageCardsTest, AVersionKeyNeverReadsOutsideTheVersionsFolder)
{
    // A real store: a document written where "../../workspace@1" would lead
    // if the key were a path.
    start({}, true, {});
    host->setParent(nullptr);
    // Binds the host to the container as start left it, so the card built below does its lookups
    // there.
    CardScope::install(host.get(), *container);
    const DocumentPtr a = doc("a");
    QDir root(store->root());
    // Where the climbing key would lead depends on how deep the versions folder lies: from one
    // level below the root, "../../" ends beside the root, and from two levels below, in the root
    // itself. Both places get a file.
    for (const QString& place : {root.filePath("workspace@1.json"), root.filePath("../workspace@1.json")}) {
        QFile f(place);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A complete document is written, so a card that did follow the path would show a page
        // instead of the notice. The file is closed by its destructor at the end of each round,
        // before the card is built.
        f.write(QByteArray::fromStdString(a->toJson().dump()));
    }
    auto* card = show(new PdfPageCard(inThread("ta"), props(R"({"snapshot":"../../workspace@1"})")));
    EXPECT_EQ(visibleText(card, "CardMissing"), "Questa pagina non è più disponibile.");
}

TEST_F(PageCardsTest, PageCardListsTheKindsOnThePageAndOpensItInThePreview)
{
    auto* card = show(new PdfPageCard(inThread("ta"), versionOf("a", R"({"page":2})")));
    QStringList kinds = visibleTexts(card, "Pill");
    EXPECT_FALSE(kinds.isEmpty());
    // removeDuplicates returns how many entries it dropped, so 0 means each kind has one pill
    // however many blocks share it. The check before it keeps an empty list from passing.
    EXPECT_EQ(kinds.removeDuplicates(), 0);
    card->findChild<ComponentButton*>("PageCardOpen")->click();
    EXPECT_EQ(thread("ta")->activeTab(), PanelTab::preview("a"));
    // Page 2 is the page the props name, so this shows that the button carries the card's page
    // along and does not just open the document at its start.
    EXPECT_EQ(container->read(viewerProvider)->page(), 2);

    // A page without blocks: 0 blocks, no pills, "Empty page".
    DocumentPtr bare = doc("b");
    // Each apply returns a document that replaces the local one, so the first block and its id are
    // read afresh in every round until the page is empty.
    while (!bare->pages()[0]->blocks().empty())
        bare = DocumentService::instance().apply(bare, RemoveBlock{bare->pages()[0]->blocks()[0]->id()});
    Json p = Json::object();
    p["snapshot"] = snapshots->put(bare).toStdString();
    auto* empty = show(new PdfPageCard(inThread("ta", testing::english()), p));
    // Index 2 is the block count, after layout and words.
    EXPECT_EQ(visibleTexts(empty, "PageCardFactValue")[2], "0");
    EXPECT_TRUE(visibleTexts(empty, "Pill").isEmpty());
    EXPECT_EQ(visibleText(empty, "CardMissing"), "Empty page");
}

TEST_F(PageCardsTest, DiffCardShowsTheChangeInWordsAndActsOnlyWithADocument)
{
    // A row that expects a pill must also set its colour, because the colour is dereferenced
    // whenever the card has a pill. A row without one leaves both empty.
    struct Case {
        const char* props;
        QString title;
        QString pill; // empty: none
        std::optional<ColorRole> colour;
        bool open;
    };
    // The pill shows words after minus words before, with a count that is missing or unusable
    // taken as 0: 9 - 10 gives one word less in the singular, and a "before" of "3" with an
    // "after" of 1 gives +1. The largest count accepted is 2147483647, so 2147483647.9 is cut to
    // it while 2147483648 reads as 0. A difference of 0 has no pill. The minus is U+2212, not a
    // hyphen.
    const Case cases[] = {
        {R"({"before":"a@1","after":"a@2","documentId":"a","page":3,"title":"Premesse","wordsBefore":5,"wordsAfter":5})",
         "Pagina 3 · Premesse", {}, {}, true},
        {R"({"before":"a@1","after":"a@2","documentId":"a","wordsBefore":10,"wordsAfter":9})", "Pagina 1 · ",
         "\u22121 parola", ColorRole::danger, true},
        {R"({"before":"a@1","after":"a@2","wordsBefore":0,"wordsAfter":12,"title":7})", "Pagina 1 · 7", "+12 parole",
         ColorRole::success, false},
        {R"({"before":"a@1","after":"a@2","wordsBefore":"3","wordsAfter":1})", "Pagina 1 · ", "+1 parola",
         ColorRole::success, false},
        // Counts no page can hold are missing: no sign turned over, no difference that overflows.
        {R"({"before":"a@1","after":"a@2","wordsBefore":10,"wordsAfter":-9223372036854775808})", "Pagina 1 · ",
         "\u221210 parole", ColorRole::danger, false},
        {R"({"before":"a@1","after":"a@2","wordsBefore":-9223372036854775808,"wordsAfter":9223372036854775807})",
         "Pagina 1 · ", {}, {}, false},
        {R"({"before":"a@1","after":"a@2","wordsBefore":18446744073709551615,"wordsAfter":-1e300})", "Pagina 1 · ",
         {}, {}, false},
        {R"({"before":"a@1","after":"a@2","wordsBefore":-4,"wordsAfter":2147483647.9})", "Pagina 1 · ",
         "+2147483647 parole", ColorRole::success, false},
        {R"({"before":"a@1","after":"a@2","wordsBefore":2147483648,"wordsAfter":3})", "Pagina 1 · ", "+3 parole",
         ColorRole::success, false},
    };
    for (const Case& c : cases) {
        auto* card = show(new PdfDiffCard(inThread("ta"), props(c.props)));
        EXPECT_EQ(title(card), c.title) << c.props;
        auto* pill = card->findChild<Pill*>("PdfDiffWords");
        EXPECT_EQ(pill ? pill->text() : QString(), c.pill) << c.props;
        if (pill) {
            EXPECT_EQ(pill->props().color, std::optional<Tint>(*c.colour)) << c.props;
        }
        // Only the document id decides this. Without it the change is still shown, but neither the
        // button nor a thumbnail has anything to open.
        EXPECT_EQ(card->findChild<ComponentButton*>("PdfDiffOpen") != nullptr, c.open) << c.props;
        for (const PageThumbnail* t : card->findChildren<PageThumbnail*>())
            EXPECT_EQ(t->isTappable(), c.open) << c.props;
        delete card;
    }
    // Both sides must be present as string keys: a missing "before" and a numeric "after" each
    // leave nothing to compare.
    for (const char* p : {R"({"after":"a@2"})", R"({"before":"a@1","after":5})"}) {
        auto* card = show(new PdfDiffCard(inThread("ta"), props(p)));
        EXPECT_EQ(visibleText(card, "CardMissing"), "Niente da confrontare.") << p;
        delete card;
    }
}

TEST_F(PageCardsTest, DiffCardLabelsLayoutsAndKeepsThumbnailsBetween120And260)
{
    struct Case {
        const char* layout;
        QString label;
    };
    // Case, underscores and spaces do not matter in a layout name, while an unknown name such as
    // "sidebar" gives an empty label rather than the raw text.
    const Case cases[] = {{"twoColumn", "Two columns"}, {"TWO_COLUMN", "Two columns"}, {"two columns", "Two columns"},
                          {"cover", "Cover"},           {"sidebar", ""},               {"", ""}};
    for (const Case& c : cases) {
        Json p = props(R"({"before":"a@1","after":"a@2"})");
        p["layoutAfter"] = c.layout;
        auto* card = show(new PdfDiffCard(inThread("ta", testing::english()), p));
        // The first entry is the "before" side, whose layout the props never give, so it stays
        // empty in every row.
        EXPECT_EQ(visibleTexts(card, "PdfDiffSideLayout"), QStringList({"", c.label})) << c.layout;
        EXPECT_EQ(visibleTexts(card, "PdfDiffSideName"), QStringList({"Before", "After"}));
        delete card;
    }
    // The width is held between 120 and 260: 60 is raised, 200 kept and 400 lowered.
    EXPECT_EQ(PdfDiffCard::thumbnailWidthFor(60), 120);
    EXPECT_EQ(PdfDiffCard::thumbnailWidthFor(200), 200);
    EXPECT_EQ(PdfDiffCard::thumbnailWidthFor(400), 260);
    // Half of a 200 px card is already only 100 px, so both thumbnails must rest at the lower
    // bound instead of shrinking with the card.
    auto* narrow = show(new PdfDiffCard(inThread("ta"), props(R"({"before":"a@1","after":"a@2"})")), 200);
    for (const PageThumbnail* t : narrow->findChildren<PageThumbnail*>())
        EXPECT_EQ(t->width(), 120);
}

TEST_F(PageCardsTest, DocumentCardFollowsTheThreadsDocumentAndDisablesItsActionsOnceItIsGone)
{
    // With no snapshot in the props the card follows the live document of its thread, which is
    // what lets the later edit reach it.
    auto* card = show(new DocumentCardComponent(inThread("ta"), Json::object()));
    ASSERT_TRUE(card->isShown());
    const DocumentPtr a = doc("a");
    EXPECT_EQ(visibleText(card, "DocumentCardTitle"), a->metadata().title());
    auto* open = card->findChild<ComponentButton*>("DocumentCardOpen");
    auto* exportButton = card->findChild<ComponentButton*>("DocumentCardExport");
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(open->props().primary);
    EXPECT_FALSE(exportButton->props().primary);
    // The project pill names the live project.
    EXPECT_TRUE(visibleTexts(card, "Pill").contains("Studio"));
    open->click();
    EXPECT_EQ(container->read(viewerProvider)->page(), 1);

    // Live: an edit of the document shows on the card.
    workspace().apply({UpdateMetadata{.title = QStringLiteral("Parere aggiornato")}}, QStringLiteral("a"));
    // Lets pending events run, so that the card has taken up the edit before its title is read.
    QApplication::processEvents();
    EXPECT_EQ(visibleText(card, "DocumentCardTitle"), "Parere aggiornato");

    // A stored version stays, its actions off once the document is gone.
    auto* stored = show(new DocumentCardComponent(inThread("ta"), versionOf("b")));
    workspace().deleteDocument(QStringLiteral("b"));
    ASSERT_TRUE(stored->isShown());
    EXPECT_FALSE(stored->findChild<ComponentButton*>("DocumentCardOpen")->isEnabled());
    EXPECT_FALSE(stored->findChild<ComponentButton*>("DocumentCardExport")->isEnabled());
    EXPECT_FALSE(stored->findChild<PageThumbnail*>()->isTappable());

    // A thread without a document: no card at all.
    workspace().selectThread(QStringLiteral("tn"));
    auto* none = show(new DocumentCardComponent(inThread("tn"), Json::object()));
    EXPECT_FALSE(none->isShown());
    // A card with nothing to show must also take up no room in the conversation, so its height is
    // checked besides its visibility.
    EXPECT_EQ(none->height(), 0);
}

TEST_F(PageCardsTest, DocumentCardCountsInTheLocalesPluralAndLeavesOutEmptyFacts)
{
    DocumentPtr one = doc("c");
    // The edits strip the copy to a single page without blocks, subtitle, client or brand name, so
    // that each optional fact is absent and both plural forms are reached, 1 for the pages and 0
    // for the words.
    one = DocumentService::instance().apply(one, DeletePage{1});
    while (one->pages()[0]->blocks().size() > 0)
        one = DocumentService::instance().apply(one, RemoveBlock{one->pages()[0]->blocks()[0]->id()});
    one = DocumentService::instance().apply(one, UpdateMetadata{.subtitle = QString(), .client = QString()});
    // The accent is carried over because the theme is replaced as a whole. Emptying the other
    // argument makes the card fall back to the general word checked below.
    one = DocumentService::instance().apply(one, SetTheme{DocTheme(one->theme().accent(), QString())});
    Json p = Json::object();
    p["snapshot"] = snapshots->put(one).toStdString();
    auto* card = show(new DocumentCardComponent(inThread("ta", testing::english()), p));
    ASSERT_TRUE(card->isShown());
    EXPECT_EQ(visibleText(card, "DocumentCardBrand"), "Document");
    // The label must not exist at all, since an empty one could still take up space in the layout.
    EXPECT_EQ(card->findChild<ElidedLabel*>("DocumentCardSubtitle"), nullptr);
    const QStringList pills = visibleTexts(card, "Pill");
    EXPECT_TRUE(pills.contains("1 page")) << pills.join("|").toStdString();
    // No words: the count in the plural form.
    EXPECT_TRUE(pills.contains("0 words")) << pills.join("|").toStdString();
}

TEST_F(PageCardsTest, OutlineBarsAreSharesOfTheFullestPage)
{
    auto* card = show(new DocumentOutlineCard(inThread("ta"), versionOf("a")));
    ASSERT_TRUE(card->isShown());
    EXPECT_EQ(title(card), "Struttura");
    EXPECT_EQ(subtitle(card), doc("a")->metadata().title() + " · 2 pagine");
    QList<double> shares;
    for (const QWidget* bar : card->findChildren<QWidget*>("OutlineShare"))
        shares << bar->property("fraction").toDouble();
    ASSERT_EQ(shares.size(), 2);
    // Each bar is a page's words over those of the fullest page, so with words in the document the
    // largest share is exactly 1, whichever page holds it.
    EXPECT_DOUBLE_EQ(*std::max_element(shares.begin(), shares.end()), 1.0);
    EXPECT_EQ(visibleTexts(card, "OutlineNumber"), QStringList({"1", "2"}));
    // The second row has index 1 and opens page 2: rows count from zero, the viewer's pages from
    // one.
    QTest::mouseClick(card->findChildren<QWidget*>("OutlineRow")[1], Qt::LeftButton);
    EXPECT_EQ(container->read(viewerProvider)->page(), 2);

    // Pages without words: every bar empty.
    DocumentPtr bare = doc("b");
    for (int page = 0; page < 2; ++page)
        while (!bare->pages()[page]->blocks().empty())
            bare = DocumentService::instance().apply(bare, RemoveBlock{bare->pages()[page]->blocks()[0]->id()});
    Json p = Json::object();
    p["snapshot"] = snapshots->put(bare).toStdString();
    auto* empty = show(new DocumentOutlineCard(inThread("ta"), p));
    // With no words the largest count is 0, and dividing by it would give NaN. NaN equals nothing,
    // so this comparison would also catch that case.
    for (const QWidget* bar : empty->findChildren<QWidget*>("OutlineShare"))
        EXPECT_EQ(bar->property("fraction").toDouble(), 0.0);
    EXPECT_EQ(visibleTexts(empty, "OutlineWords"), QStringList({"0", "0"}));

    // An unknown version hides the outline altogether, unlike the page card, which stays and shows
    // a notice.
    auto* none = show(new DocumentOutlineCard(inThread("ta"), props(R"({"snapshot":"nope@1"})")));
    EXPECT_FALSE(none->isShown());
}

TEST_F(PageCardsTest, ChartReadsItsSeriesLenientlyAndScalesBarsToTheLargestValue)
{
    // The entries cover the ways a series can be malformed: "7" is a string and reads as 0, the
    // bare "x" is no object and is dropped, and the last entry has no label but keeps its row with
    // an empty one.
    auto* card = show(new ChartCard(inThread("ta"),
                                    props(R"({"title":"Ore","unit":"h","series":[{"label":"A","value":3},
                                              {"label":"B","value":12.5},{"label":"C","value":"7"},"x",{"value":-5}]})")));
    ASSERT_TRUE(card->isShown());
    EXPECT_EQ(title(card), "Ore");
    EXPECT_EQ(subtitle(card), "h");
    EXPECT_EQ(visibleTexts(card, "ChartLabel"), QStringList({"A", "B", "C", ""}));
    EXPECT_EQ(visibleTexts(card, "ChartValue"), QStringList({"3", "12.5", "0", "-5"}));
    QList<double> fractions;
    for (const QWidget* bar : card->findChildren<QWidget*>("ChartBar"))
        fractions << bar->property("fraction").toDouble();
    // Bars scale by magnitude against 12.5, so -5 draws 5 / 12.5 = 0.4 of the length, not a
    // negative one.
    EXPECT_EQ(fractions, QList<double>({3 / 12.5, 1.0, 0.0, 5 / 12.5}));
    QList<Tint> tints;
    for (const ElidedLabel* v : card->findChildren<ElidedLabel*>("ChartValue"))
        tints << v->tint();
    // Only the row with the largest value takes the full text colour; the others stay muted.
    EXPECT_EQ(tints, QList<Tint>({ColorRole::muted, ColorRole::text, ColorRole::muted, ColorRole::muted}));

    // A bar is its share of the available width, but at least 2 px so that a zero stays visible.
    // The available width caps that minimum, and a negative width counts as 0.
    EXPECT_EQ(ChartCard::barWidthFor(0.0, 300), 2);
    EXPECT_EQ(ChartCard::barWidthFor(1.0, 300), 300);
    EXPECT_EQ(ChartCard::barWidthFor(0.5, 1), 1); // narrower than the minimum: never reversed bounds
    EXPECT_EQ(ChartCard::barWidthFor(0.5, -3), 0);
    // Values show at most one decimal, and a whole number drops it.
    EXPECT_EQ(ChartCard::valueText(12.0), "12");
    EXPECT_EQ(ChartCard::valueText(12.34), "12.3");

    // A numeric title is not converted here but replaced by the default, whereas the diff card
    // shows its title 7 as text. A series whose only value is 0 still makes a chart.
    auto* untitled = show(new ChartCard(inThread("ta", testing::english()),
                                        props(R"({"title":5,"unit":"","series":[{"label":"A","value":0}]})")));
    EXPECT_EQ(title(untitled), "Chart");
    EXPECT_EQ(subtitle(untitled), "");
    // There is no chart when the series is an object instead of a list, is missing, or holds no
    // entry that is an object.
    for (const char* p : {R"({"series":{"label":"A"}})", R"({})", R"({"series":["a",1]})"}) {
        auto* none = show(new ChartCard(inThread("ta"), props(p)));
        EXPECT_FALSE(none->isShown()) << p;
        EXPECT_EQ(none->height(), 0);
        delete none;
    }
}

TEST_F(PageCardsTest, OutlinePillsKeepTheirDistanceFromTitleAndBarAtEveryCardWidth)
{
    for (const int width : {360, 460, 580}) {
        SCOPED_TRACE(width);
        auto* card = show(new DocumentOutlineCard(inThread("ta"), versionOf("a")), width);
        const QList<QWidget*> rows = card->findChildren<QWidget*>("OutlineRow");
        ASSERT_EQ(rows.size(), 2);
        for (QWidget* row : rows) {
            auto* title = row->findChild<QWidget*>("OutlineTitle");
            auto* pill = row->findChild<QWidget*>("OutlineLayout");
            auto* bar = row->findChild<QWidget*>("OutlineShare");
            ASSERT_TRUE(title && pill && bar);
            const QRect pillBox = pill->geometry();
            // A widget's geometry is relative to its parent. The bar sits one level deeper than
            // the title and the pill, so its box is moved by its parent's position to be measured
            // in the row's coordinates.
            const QRect barBox = bar->geometry().translated(bar->parentWidget()->pos());
            // QRect::right() is the last pixel inside the box, hence the extra 1: a title ending
            // at right() 99 and a pill starting at 108 are 108 - 99 - 1 = 8 px apart.
            EXPECT_GE(pillBox.left() - title->geometry().right() - 1, DocumentOutlineCard::pillGap);
            EXPECT_GE(barBox.left() - pillBox.right() - 1, DocumentOutlineCard::pillGap);
        }
        delete card;
    }
}

TEST_F(PageCardsTest, ChartValuesOfManyDigitsStayClearOfTheirBars)
{
    // One row of a figure of each length; the widest decides for all rows.
    for (const char* series : {R"([{"label":"A","value":12},{"label":"B","value":7}])",
                               R"([{"label":"A","value":1250000},{"label":"B","value":480000}])",
                               R"([{"label":"A","value":987654321.5},{"label":"B","value":3}])"}) {
        SCOPED_TRACE(series);
        Json p = props(R"({"title":"Valore"})");
        p["series"] = Json::parse(series);
        auto* card = show(new ChartCard(inThread("ta"), p), 580);
        // Must be the font the value labels draw with, or the text edge computed from it below
        // would be off.
        const QFontMetricsF metrics(TextTheme::of().labelMedium.font());
        const QList<QWidget*> bars = card->findChildren<QWidget*>("ChartBar");
        const QList<ElidedLabel*> values = card->findChildren<ElidedLabel*>("ChartValue");
        ASSERT_EQ(bars.size(), values.size());
        for (int i = 0; i < bars.size(); ++i) {
            const ElidedLabel* value = values[i];
            EXPECT_FALSE(value->isElided());
            // Wrapped text would need more height at the label's own width than at 1000 px, so
            // equal heights mean it fits on one line.
            EXPECT_EQ(value->heightForWidth(value->width()), value->heightForWidth(1000)) << "on one line";
            // The text is taken as aligned to the label's right edge, so its left end is that edge
            // less the text's advance: with right() at 299 and an advance of 60 it starts at 300 -
            // 60 = 240. Measuring from the label's left side would count its empty part as text.
            const double textLeft = value->geometry().right() + 1 - metrics.horizontalAdvance(value->text());
            // The bar's full length, whatever share it draws of it.
            EXPECT_GE(textLeft - (bars[i]->geometry().right() + 1), ChartCard::valueGap) << value->text().toStdString();
            // The column takes the width of the longest value, so the bars of all rows end at the
            // same place and their lengths can be compared.
            EXPECT_EQ(value->width(), values[0]->width()) << "one column for every row";
        }
        delete card;
    }
}

TEST_F(PageCardsTest, TheRegistryBuildsEachCardOfItsType)
{
    // The second name is the widget's object name, not its class: the class behind "document_card"
    // is DocumentCardComponent.
    const std::pair<const char*, const char*> types[] = {{"pdf_page", "PdfPageCard"},
                                                         {"pdf_diff", "PdfDiffCard"},
                                                         {"document_card", "DocumentCard"},
                                                         {"document_outline", "DocumentOutlineCard"},
                                                         {"chart", "ChartCard"}};
    for (const auto& [type, name] : types) {
        // The card is never handed to show, so the unique_ptr owns and deletes it. Empty props
        // must be enough to build each type, even where the card then has nothing to display.
        std::unique_ptr<ComponentCard> card(buildComponent(inThread("ta"), QString::fromLatin1(type), Json::object()));
        ASSERT_NE(card, nullptr) << type;
        EXPECT_EQ(card->objectName(), QString::fromLatin1(name));
    }
}

} // namespace
} // namespace quillory
