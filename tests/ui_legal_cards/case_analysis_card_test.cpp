/*
 * Builds case analysis cards from JSON and checks the resulting widget tree: texts, order,
 * tooltips, clicks and geometry. One large Italian sample feeds the first four card tests, while
 * smaller inline samples cover fallbacks and cards without usable links. Card tests get their
 * widget from the fixture's card() and look up children by object name, so renaming a widget
 * breaks them just as changing its text does. Clicks are checked through what they leave in the
 * fixture's opened and launcher. The last test needs no fixture and calls the static degree
 * conversion directly.
 */
#include "legal_cards_fixture.h"

#include "ui/chat/components/legal/case_analysis_card.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/legal/legal_open_link.h"
#include "ui/chat/components/legal/norm_tile.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/source_link.h"

namespace quillory::testing {
namespace {

class CaseAnalysisCardTest : public LegalCardsTest {};

// Input order differs from display order: C2 stands before C1 and the client's defence before its
// attack, so a card that copied the input order would fail. C4 and C5 have degrees that belong to
// no group, and the last two strategies have a kind and a party that neither column accepts. Four
// tests take their expected lists from here, so adding or moving an entry means updating all of
// them.
const char* const fullCase = R"({
  "title": "Analisi: infortunio in cantiere",
  "parties": {"client": "Mario Rossi", "opponent": "Edil Srl"},
  "links": [
    {"id": "C2", "title": "Mancata formazione", "effect": "favorevole", "degree": 2,
     "reasoning": "Il datore non ha formato il lavoratore.",
     "elements": [{"kind": "norm", "ref": "Art. 37 D.Lgs. 81/2008", "rubrica": "Formazione dei lavoratori",
                   "url": "https://www.normattiva.it/art37"}]},
    {"id": "C1", "title": "Caduta dal ponteggio", "effect": "sfavorevole", "degree": 1.0,
     "reasoning": "La caduta è documentata dal verbale.",
     "elements": [{"kind": "passage", "doc": 3, "name": "Verbale_ispezione.pdf", "page": 12,
                   "quote": "il ponteggio era privo di parapetto"},
                  {"kind": "passage", "doc": 0, "name": "Verbale.pdf", "page": 2, "quote": "sono caduto"},
                  {"kind": "passage", "doc": 4, "name": "Perizia.pdf", "quote": "altezza di 4 metri"}]},
    {"id": "C3", "title": "Concorso di colpa", "effect": "altro", "degree": 3, "reasoning": "Da valutare."},
    {"id": "C4", "title": "Grado testuale", "degree": "2"},
    {"id": "C5", "title": "Grado quattro", "degree": 4}
  ],
  "strategies": [
    {"party": "assistito", "kind": "difesa", "title": "Difesa sul concorso", "move": "Negare il concorso."},
    {"party": "assistito", "kind": "attacco", "title": "Responsabilità del datore", "move": "Chiedere il danno.",
     "counter": "Invocherà il concorso di colpa.", "links": ["C1", "C2"]},
    {"party": "controparte", "kind": "attacco", "title": "Concorso di colpa", "move": "Ridurre il danno.",
     "counter": "Provare la mancata formazione."},
    {"party": "controparte", "kind": "ricorso", "title": "Non mostrata"},
    {"party": "terzo", "kind": "attacco", "title": "Nemmeno questa"}
  ],
  "norms": [{"ref": "Art. 2087 c.c.", "fit": "full"}],
  "dropped": ["Collegamento con il contratto d'appalto", 42]
})";

TEST_F(CaseAnalysisCardTest, GroupsLinksByDegreeAndShowsEveryPart)
{
    // The cast gives access to frame() and also proves that the "case_analysis" name produced this
    // card type. It must be asserted, since each check below dereferences the result.
    auto* built = qobject_cast<CaseAnalysisCard*>(card("case_analysis", parsed(fullCase)));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->frame()->titleLabel()->text(), QStringLiteral("Analisi: infortunio in cantiere"));
    EXPECT_EQ(built->frame()->subtitleLabel()->text(), QStringLiteral("Mario Rossi · Edil Srl"));
    EXPECT_EQ(built->frame()->icon()->glyph(), CaseAnalysisCard::icon);
    // "dropped" has entries in the sample but adds no heading of this kind; its title is a
    // separate label, checked further down.
    EXPECT_EQ(textsOf(built, QStringLiteral("LegalHeadingText")), (QStringList{"Links", "Strategies", "Norms"}));
    // Groups run in ascending degree, 1 to 3, although the first link in the sample has degree 2.
    EXPECT_EQ(textsOf(built, QStringLiteral("LegalDegreeLabel")),
              (QStringList{"Direct support", "Links between facts and law", "Arguments to examine"}));
    // 1.0 counts as 1; "2" written as text and 4 match no degree.
    EXPECT_EQ(textsOf(built, QStringLiteral("LinkTitle")),
              (QStringList{"Caduta dal ponteggio", "Mancata formazione", "Concorso di colpa"}));
    // The two trailing spaces are part of the label's text, so trimming the id in the widget would
    // fail here.
    EXPECT_EQ(textsOf(built, QStringLiteral("LinkId")), (QStringList{"C1  ", "C2  ", "C3  "}));
    // The effect dot is examined through its tooltip and its "colorRole" dynamic property, which
    // holds a ColorRole as an int. Both lists follow the displayed order C1, C2, C3.
    QStringList tooltips;
    QList<int> colours;
    for (QWidget* dot : built->findChildren<QWidget*>(QStringLiteral("LinkEffect"))) {
        tooltips << dot->toolTip();
        colours << dot->property("colorRole").toInt();
    }
    // C3 has the effect "altro", which is neither "favorevole" nor "sfavorevole" and so falls back
    // to neutral with the faint colour.
    EXPECT_EQ(tooltips, (QStringList{"Unfavourable to our client", "Favourable to our client", "Neutral"}));
    EXPECT_EQ(colours, (QList<int>{int(ColorRole::danger), int(ColorRole::success), int(ColorRole::faint)}));
    // C3 has no "elements" key at all and still shows a count, with zero.
    EXPECT_EQ(textsOf(built, QStringLiteral("LinkElementsCount")),
              (QStringList{"Elements (3)", "Elements (1)", "Elements (0)"}));
    // The count covers both entries of "dropped", including the bare number 42, which is listed as
    // text rather than skipped.
    EXPECT_EQ(textsOf(built, QStringLiteral("DroppedTitle")),
              QStringList{"2 links dropped because they cannot be proven from the case file"});
    EXPECT_EQ(textsOf(built, QStringLiteral("DroppedLink")),
              (QStringList{"• Collegamento con il contratto d'appalto", "• 42"}));
    EXPECT_EQ(built->findChildren<NormTile*>().size(), 1);
    EXPECT_LE(built->frame()->width(), CaseAnalysisCard::maxWidth);
}

TEST_F(CaseAnalysisCardTest, ElementsAreNormsWithTheirLinkOrPassagesWithASourceLinkOrACaption)
{
    ComponentCard* built = card("case_analysis", parsed(fullCase));
    // All three quotes come from C1 in their input order, with the guillemets added by the card.
    // The norm under C2 contributes a reference and a rubric instead of a quote.
    EXPECT_EQ(textsOf(built, QStringLiteral("ElementQuote")),
              (QStringList{"«il ponteggio era privo di parapetto»", "«sono caduto»", "«altezza di 4 metri»"}));
    // doc 0 is the request, even with a name and a page; a missing page gives the caption.
    EXPECT_EQ(textsOf(built, QStringLiteral("ElementCaption")),
              (QStringList{"from the request", "doc. 4 · Perizia.pdf · p. –"}));
    // Of the three passages only the one with doc 3 and page 12 becomes a link; the other two are
    // the captions checked above. The size is asserted because links[0] is used right after.
    const QList<SourceLink*> links = built->findChildren<SourceLink*>(QStringLiteral("ElementSource"));
    ASSERT_EQ(links.size(), 1);
    // The label is a readable form of the file name, with the underscore turned into a space and
    // the extension removed. The request sent on a click must keep the raw name, as checked below,
    // because that is what identifies the document.
    EXPECT_EQ(links[0]->label(), QStringLiteral("Verbale ispezione, page 12"));
    EXPECT_EQ(links[0]->toolTip(), QStringLiteral("Open Verbale ispezione, page 12"));
    QTest::mouseClick(links[0], Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].name, QStringLiteral("Verbale_ispezione.pdf"));
    EXPECT_EQ(opened[0].page, 12);
    EXPECT_EQ(opened[0].quote, QStringLiteral("il ponteggio era privo di parapetto"));
    EXPECT_EQ(opened[0].unit, QStringLiteral("page"));
    // The element names a single page and carries no hash, so the request has no last page, an
    // empty hash and no whole-document flag.
    EXPECT_FALSE(opened[0].last.has_value());
    EXPECT_TRUE(opened[0].sourceHash.isEmpty());
    EXPECT_FALSE(opened[0].wholeDocument);

    EXPECT_EQ(textsOf(built, QStringLiteral("ElementRef")), QStringList{"Art. 37 D.Lgs. 81/2008"});
    EXPECT_EQ(textsOf(built, QStringLiteral("ElementRubrica")), QStringList{"Formazione dei lavoratori"});
    const QList<LegalOpenLink*> open = built->findChildren<LegalOpenLink*>();
    ASSERT_EQ(open.size(), 1);
    // This link has no text, so its tooltip is the only wording that explains it.
    EXPECT_TRUE(open[0]->text().isEmpty());
    EXPECT_EQ(open[0]->toolTip(), QStringLiteral("Open the official text"));
    QTest::mouseClick(open[0], Qt::LeftButton);
    // Pending events run before the launcher is read, so an address opened from a queued call is
    // counted as well.
    QApplication::processEvents();
    EXPECT_EQ(launcher.asked, QList<QUrl>{QUrl(QStringLiteral("https://www.normattiva.it/art37"))});
}

TEST_F(CaseAnalysisCardTest, EachPartyListsItsAttacksBeforeItsDefences)
{
    ComponentCard* built = card("case_analysis", parsed(fullCase));
    QWidget* client = built->findChild<QWidget*>(QStringLiteral("ClientColumn"));
    QWidget* opponent = built->findChild<QWidget*>(QStringLiteral("OpponentColumn"));
    // Both columns serve as search roots below, which keeps the client's labels from being mixed
    // with the opponent's.
    ASSERT_TRUE(client && opponent);
    EXPECT_EQ(textOf(client, QStringLiteral("PartyHeader")), QStringLiteral("Our client · Mario Rossi"));
    EXPECT_EQ(textOf(opponent, QStringLiteral("PartyHeader")), QStringLiteral("Opposing party · Edil Srl"));
    // The sample gives the defence first, so this order shows that attacks are moved ahead. The
    // "ricorso" strategy and the one for "terzo" turn up in neither column.
    EXPECT_EQ(textsOf(client, QStringLiteral("StrategyTitle")),
              (QStringList{"Responsabilità del datore", "Difesa sul concorso"}));
    EXPECT_EQ(textsOf(opponent, QStringLiteral("StrategyTitle")), QStringList{"Concorso di colpa"});
    QStringList kinds;
    for (IconGlyph* glyph : client->findChildren<IconGlyph*>(QStringLiteral("StrategyKind")))
        kinds << glyph->toolTip();
    EXPECT_EQ(kinds, (QStringList{"Attack", "Defence"}));
    // The sections of an attack, a defence, and the counter labelled by the column.
    EXPECT_EQ(textsOf(client, QStringLiteral("LegalSectionLabel")),
              (QStringList{"Move", "Likely reply from the opposing party", "Defence"}));
    // In the opponent's column the counter belongs to our side, hence a different label for the
    // same JSON key.
    EXPECT_EQ(textsOf(opponent, QStringLiteral("LegalSectionLabel")), (QStringList{"Move", "Our countermove"}));
    // Searched over the whole card: one strategy has "links", and the others get no empty basis
    // line.
    EXPECT_EQ(textsOf(built, QStringLiteral("StrategyBasis")), QStringList{"Based on: C1, C2"});
}

TEST_F(CaseAnalysisCardTest, PartyColumnsStackBelowABodyWidthOf560)
{
    // The widths are those given to the whole card, while the layout is chosen from the narrower
    // body. The values 600 and 540 bracket the threshold with room for the border.
    const struct {
        int width;
        bool sideBySide;
    } cases[] = {{760, true}, {600, true}, {540, false}, {400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto* built = qobject_cast<CaseAnalysisCard*>(card("case_analysis", parsed(fullCase), english(), c.width));
        QWidget* client = built->findChild<QWidget*>(QStringLiteral("ClientColumn"));
        QWidget* opponent = built->findChild<QWidget*>(QStringLiteral("OpponentColumn"));
        // The frame's border takes a pixel on each side of the body.
        const int body = built->partyColumns()->width();
        // Ties the table to the constant: if sideBySideWidth moves past one of these bodies, this
        // line fails before the geometry checks can mislead.
        EXPECT_EQ(body >= CaseAnalysisCard::sideBySideWidth, c.sideBySide);
        if (c.sideBySide) {
            EXPECT_EQ(client->y(), opponent->y());
            EXPECT_LT(client->x(), opponent->x());
            // One pixel of tolerance absorbs the integer division, as an odd body width cannot be
            // split evenly.
            EXPECT_NEAR(client->width(), body / 2, 1);
        } else {
            EXPECT_EQ(client->x(), opponent->x());
            EXPECT_GE(opponent->y(), client->y() + client->height());
        }
        // The container has to be tall enough for the lower column in both layouts; a height
        // worked out for columns side by side would cut off the second one when stacked.
        EXPECT_GE(built->partyColumns()->height(), std::max(client->geometry().bottom(), opponent->geometry().bottom()));
    }
}

TEST_F(CaseAnalysisCardTest, DefaultsAndItalianTexts)
{
    // Each header value is unusable in its own way: the title is a list, the client a number and
    // the opponent only blanks. All three must fall back to the localized defaults. The link has
    // no effect, and its element has no kind.
    ComponentCard* built = card("case_analysis", parsed(R"({
        "title": ["Analisi"],
        "parties": {"client": 7, "opponent": "  "},
        "links": [{"id": "C1", "title": "Uno", "degree": 1, "elements": [{"doc": 0, "quote": "q"}]}],
        "strategies": [{"party": "controparte", "kind": "difesa", "title": "T", "move": "M"}],
        "dropped": ["solo uno"]})"),
                                italian());
    auto* analysis = qobject_cast<CaseAnalysisCard*>(built);
    EXPECT_EQ(analysis->frame()->titleLabel()->text(), QStringLiteral("Analisi del caso"));
    EXPECT_EQ(analysis->frame()->subtitleLabel()->text(), QStringLiteral("Assistito · Controparte"));
    // Without "norms" the heading for them is absent, rather than standing over an empty section.
    EXPECT_EQ(textsOf(built, QStringLiteral("LegalHeadingText")), (QStringList{"Collegamenti", "Strategie"}));
    EXPECT_EQ(textsOf(built, QStringLiteral("LegalDegreeLabel")), QStringList{"Riscontri diretti"});
    // The party's role comes first and its name second, so a defaulted name leaves the opponent
    // with the same word twice.
    EXPECT_EQ(textsOf(built, QStringLiteral("PartyHeader")),
              (QStringList{"Nostro assistito · Assistito", "Controparte · Controparte"}));
    // The client without strategies says so; the other party's are listed.
    EXPECT_EQ(textsOf(built, QStringLiteral("PartyNoStrategy")), QStringList{"Nessuna strategia dimostrabile."});
    EXPECT_EQ(textsOf(built, QStringLiteral("LegalSectionLabel")), (QStringList{"Difesa"}));
    // An element without "kind" is still read as a passage, and doc 0 makes it the request.
    EXPECT_EQ(textsOf(built, QStringLiteral("ElementCaption")), QStringList{"dalla richiesta"});
    // A single dropped link takes the singular wording, unlike the plural checked with the full
    // sample.
    EXPECT_EQ(textsOf(built, QStringLiteral("DroppedTitle")),
              QStringList{"1 collegamento scartato perché non dimostrabile sugli atti"});
    EXPECT_TRUE(textsOf(built, QStringLiteral("StrategyBasis")).isEmpty());
    EXPECT_EQ(textsOf(built, QStringLiteral("LinkEffect")).size(), 1);
    EXPECT_EQ(built->findChild<QWidget*>(QStringLiteral("LinkEffect"))->toolTip(), QStringLiteral("Neutro"));
}

TEST_F(CaseAnalysisCardTest, WithoutLinksTheCardShowsNothingButLinksOfNoDegreeKeepItShowing)
{
    // Strategies and norms alone do not keep the card showing; it depends on the links.
    auto* none = qobject_cast<CaseAnalysisCard*>(card("case_analysis", parsed(R"({
        "links": [], "strategies": [{"party": "assistito", "kind": "attacco", "title": "T"}],
        "norms": [{"ref": "Art. 1"}]})")));
    EXPECT_TRUE(none->isEmpty());
    // isVisibleTo() tells whether the frame itself was hidden inside the card, whatever the state
    // of the window around it.
    EXPECT_FALSE(none->frame()->isVisibleTo(none));
    // An object in place of the list counts as no links, even though it looks like a single one.
    auto* wrongType = qobject_cast<CaseAnalysisCard*>(card("case_analysis", parsed(R"({"links": {"id": "C1"}})")));
    EXPECT_TRUE(wrongType->isEmpty());

    // Emptiness goes by the links given, not by those displayed. A degree of 4 fits no group, so
    // the "Links" heading stays with no degree label or title under it.
    auto* onlyFour = qobject_cast<CaseAnalysisCard*>(card("case_analysis", parsed(R"({
        "links": [{"id": "C9", "title": "Quattro", "degree": 4}], "norms": [{"ref": "Art. 1"}]})")));
    EXPECT_FALSE(onlyFour->isEmpty());
    EXPECT_EQ(textsOf(onlyFour, QStringLiteral("LegalHeadingText")), (QStringList{"Links", "Norms"}));
    EXPECT_TRUE(textsOf(onlyFour, QStringLiteral("LegalDegreeLabel")).isEmpty());
    EXPECT_TRUE(textsOf(onlyFour, QStringLiteral("LinkTitle")).isEmpty());
    // The columns do not exist without strategies, so callers of partyColumns() must allow for
    // null.
    EXPECT_EQ(onlyFour->partyColumns(), nullptr);
}

TEST(CaseAnalysisDegree, MatchesNumbersEqualToOneTwoOrThree)
{
    // Zero stands for no degree. The value must be a JSON number exactly equal to 1, 2 or 3: 2.5
    // is not cut to 2, true is not taken as 1, and text or a list is not converted.
    const struct {
        const char* json;
        int degree;
    } cases[] = {{"1", 1}, {"1.0", 1}, {"2", 2}, {"3", 3}, {"2.5", 0}, {"4", 0}, {"0", 0},
                 {"\"2\"", 0}, {"null", 0}, {"true", 0}, {"[1]", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(CaseAnalysisCard::degreeOf(parsed(c.json)), c.degree);
    }
}

} // namespace
} // namespace quillory::testing
