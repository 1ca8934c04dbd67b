#include "legal_cards_fixture.h"

#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/legal/legal_date.h"
#include "ui/chat/components/legal/legal_fit_badge.h"
#include "ui/chat/components/legal/legal_notice.h"
#include "ui/chat/components/legal/legal_official_text.h"
#include "ui/chat/components/legal/legal_open_link.h"
#include "ui/chat/components/legal/norm_tile.h"
#include "ui/chat/components/legal/norms_card.h"
#include "core/theme/app_theme.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"

#include <QAccessible>
#include <QLabel>

namespace quillory::testing {
namespace {

TEST(LegalDate, TurnsTheLeadingIsoDateIntoDayMonthYearAndLeavesAnythingElse)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"2024-03-01", "01/03/2024"},
        {"2024-03-01T23:30:00+02:00", "01/03/2024"}, // no zone applied
        {"2024-02-31", "31/02/2024"},                // not checked
        {"2023-7-1", "2023-7-1"},
        {"01/03/2024", "01/03/2024"},
        {" 2024-03-01", " 2024-03-01"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(legalDate(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }
}

TEST(LegalFitBadge, ComparesTheFitExactlyAndFallsBackToNotAssessed)
{
    const auto en = english();
    const auto it = italian();
    const struct {
        const char* fit;
        const char* english;
        const char* italian;
        ColorRole color;
    } cases[] = {
        {"full", "Relevant", "Pertinente", ColorRole::success},
        {"unfit", "Not relevant", "Non pertinente", ColorRole::danger},
        {"doubtful", "To verify", "Da verificare", ColorRole::warning},
        {"Full", "Not assessed", "Non valutata", ColorRole::muted},
        {"", "Not assessed", "Non valutata", ColorRole::muted},
        {"partial", "Not assessed", "Non valutata", ColorRole::muted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit);
        LegalFitBadge badge(*en, QString::fromLatin1(c.fit));
        EXPECT_EQ(badge.text(), QString::fromLatin1(c.english));
        EXPECT_EQ(badge.color(), c.color);
        EXPECT_EQ(fitStyle(*it, QString::fromLatin1(c.fit)).label, QString::fromUtf8(c.italian));
    }
}

// Each fit's small label reads at 4.5:1 on its 10 % tint over the card, in
// both themes; the success green in the light theme needs its darker step
// (4.37:1 as it is), and what the badge paints is that colour.
TEST(LegalFitBadge, EveryFitReadsAtFourAndAHalfToOneOnItsTint)
{
    const auto it = italian();
    for (Brightness theme : {Brightness::light, Brightness::dark}) {
        ThemeController::instance().apply(AppTheme::build(theme));
        for (const char* fit : {"full", "unfit", "doubtful", ""}) {
            SCOPED_TRACE(std::string(fit) + (theme == Brightness::dark ? " dark" : " light"));
            LegalFitBadge badge(*it, QString::fromLatin1(fit));
            const QColor own = colorOf(badge.color());
            const QColor fill = composite(withAlpha(own, LegalFitBadge::fillAlpha), colorOf(ColorRole::surface));
            EXPECT_GE(contrastRatio(badge.textColor(), fill), 4.5);
            if (contrastRatio(own, fill) >= 4.5) {
                EXPECT_EQ(badge.textColor(), own) << "a colour that reads keeps itself";
            }
            // The darkest (lightest, in the dark theme) pixel painted is the label's.
            badge.resize(badge.sizeHint());
            QImage shot(badge.size(), QImage::Format_ARGB32);
            shot.fill(colorOf(ColorRole::surface));
            badge.render(&shot);
            double best = 1;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    best = std::max(best, contrastRatio(shot.pixelColor(x, y), fill));
            EXPECT_GE(best, 4.5);
            EXPECT_NEAR(best, contrastRatio(badge.textColor(), fill), 0.3);
        }
        if (theme == Brightness::light) {
            LegalFitBadge relevant(*it, QStringLiteral("full"));
            EXPECT_EQ(relevant.text(), QStringLiteral("Pertinente"));
            const QColor green = colorOf(ColorRole::success);
            EXPECT_LT(contrastRatio(green, composite(withAlpha(green, 0.1), colorOf(ColorRole::surface))), 4.5);
            EXPECT_NE(relevant.textColor(), green);
        }
    }
    ThemeController::instance().apply(AppTheme::build(Brightness::light));
}

// A norm's row opens and closes by Space and Enter and tells readers so: a
// button, named by its words, expandable and expanded or collapsed.
TEST(CardExpansionAccess, TheRowIsAnExpandableButtonThatSaysWhetherItIsOpen)
{
    CardExpansion row({.title = new ElidedLabel(QStringLiteral("Art. 1218 c.c.")),
                       .subtitle = QStringLiteral("Responsabilità del debitore")});
    row.addChild(new ElidedLabel(QStringLiteral("Il debitore che non esegue esattamente la prestazione…")));
    row.resize(400, 200);
    row.show();
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(row.header());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_TRUE(header->text(QAccessible::Name).contains(QStringLiteral("Art. 1218 c.c.")));
    EXPECT_TRUE(header->text(QAccessible::Name).contains(QStringLiteral("Responsabilità del debitore")));
    EXPECT_TRUE(header->state().expandable);
    EXPECT_FALSE(header->state().expanded);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        const bool was = row.isExpanded();
        QTest::keyClick(row.header(), key);
        EXPECT_EQ(row.isExpanded(), !was);
        EXPECT_EQ(header->state().expanded, row.isExpanded());
        EXPECT_EQ(header->state().collapsed, !row.isExpanded());
    }
    // The reader's own press works too.
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(row.isExpanded());
}

class NormsCardTest : public LegalCardsTest {};

const char* const threeNorms = R"({
  "title": "  Norme del caso  ",
  "norms": [
    {"ref": "Art. 2087 c.c.", "rubrica": "Tutela delle condizioni di lavoro", "fit": "doubtful",
     "summary": "L'imprenditore adotta le misure necessarie.", "link": "Il datore non ha fornito i DPI.",
     "why": "Fonda l'obbligo di sicurezza.", "text": "L'imprenditore è tenuto ad adottare...",
     "act": "Codice civile", "vigenza": "2024-03-01T10:00:00Z", "url": "https://www.normattiva.it/art2087"},
    {"ref": "Art. 18 D.Lgs. 81/2008", "fit": "full", "warning": "Testo modificato nel 2023",
     "summary": "Obblighi del datore di lavoro."},
    {"ref": "Art. 1218 c.c.", "fit": "full", "why": "Responsabilità del debitore."}
  ],
  "discarded": [
    {"ref": "Art. 2043 c.c.", "rubrica": "Risarcimento per fatto illecito", "reason": "Non c'è un fatto illecito."},
    {"ref": "Art. 2050 c.c."}
  ]
})";

TEST_F(NormsCardTest, ShowsTheTitleTheCountsAndOneTilePerNormInOrder)
{
    auto* built = qobject_cast<NormsCard*>(card("norms", parsed(threeNorms)));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->frame()->titleLabel()->text(), QStringLiteral("Norme del caso"));
    // doubtful, and full with a warning, count as to verify.
    EXPECT_EQ(built->frame()->subtitleLabel()->text(), QStringLiteral("3 articles · official text · 2 to verify"));
    EXPECT_EQ(built->frame()->icon()->glyph(), NormsCard::icon);
    EXPECT_EQ(textsOf(built, QStringLiteral("NormRef")),
              (QStringList{"Art. 2087 c.c.", "Art. 18 D.Lgs. 81/2008", "Art. 1218 c.c."}));
    EXPECT_EQ(textsOf(built, QStringLiteral("LegalFitBadge")), (QStringList{"To verify", "Relevant", "Relevant"}));
    EXPECT_LE(built->frame()->width(), NormsCard::maxWidth);

    const QList<NormTile*>& tiles = built->tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->subtitleLabel()->text(), QStringLiteral("Tutela delle condizioni di lavoro"));
    EXPECT_FALSE(tiles[1]->subtitleLabel()->isVisibleTo(tiles[1]));
    EXPECT_EQ(textsOf(tiles[0], QStringLiteral("LegalSectionLabel")),
              (QStringList{"What it says", "How it applies to the case", "Why this norm"}));
    EXPECT_EQ(textsOf(tiles[0], QStringLiteral("LegalSectionText")),
              (QStringList{"L'imprenditore adotta le misure necessarie.", "Il datore non ha fornito i DPI.",
                           "Fonda l'obbligo di sicurezza."}));
    EXPECT_EQ(textOf(tiles[0], QStringLiteral("LegalOfficialTextHeader")),
              QStringLiteral("Official text · Codice civile · text in force on 01/03/2024"));
    EXPECT_EQ(textOf(tiles[0], QStringLiteral("LegalOfficialTextBody")), QStringLiteral("L'imprenditore è tenuto ad adottare..."));
    // Only the sections with text are there.
    EXPECT_EQ(textsOf(tiles[2], QStringLiteral("LegalSectionLabel")), QStringList{"Why this norm"});
    EXPECT_TRUE(textsOf(tiles[2], QStringLiteral("LegalOfficialTextHeader")).isEmpty());
}

TEST_F(NormsCardTest, AWarningShowsAsATooltipGlyphAndANoticeFirstInTheBody)
{
    auto* built = qobject_cast<NormsCard*>(card("norms", parsed(threeNorms)));
    NormTile* tile = built->tiles()[1];
    auto* glyph = tile->findChild<IconGlyph*>(QStringLiteral("NormWarningIcon"));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->toolTip(), QStringLiteral("Testo modificato nel 2023"));
    EXPECT_EQ(glyph->tint(), Tint(ColorRole::warning));
    auto* notice = tile->findChild<LegalNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->color(), ColorRole::warning);
    EXPECT_EQ(notice->label()->text(), QStringLiteral("Testo modificato nel 2023"));
    EXPECT_LT(notice->geometry().top(), tile->findChild<QWidget*>(QStringLiteral("LegalSection"))->geometry().top());
    EXPECT_EQ(built->tiles()[0]->findChild<IconGlyph*>(QStringLiteral("NormWarningIcon")), nullptr);
}

TEST_F(NormsCardTest, DiscardedNormsReadAsReferenceHeadingAndReason)
{
    auto* built = qobject_cast<NormsCard*>(card("norms", parsed(threeNorms)));
    ASSERT_NE(built->discarded(), nullptr);
    EXPECT_EQ(textOf(built, QStringLiteral("DiscardedNormsTitle")),
              QStringLiteral("Related norms considered and discarded (2)"));
    QStringList lines;
    for (QLabel* line : built->findChildren<QLabel*>(QStringLiteral("DiscardedNorm")))
        lines << line->accessibleName();
    EXPECT_EQ(lines, (QStringList{"Art. 2043 c.c. (Risarcimento per fatto illecito): Non c'è un fatto illecito.",
                                  "Art. 2050 c.c.: "}));
}

TEST_F(NormsCardTest, ItalianTextsAndDefaults)
{
    auto* built = qobject_cast<NormsCard*>(card("norms", parsed(R"({
        "title": "   ",
        "norms": [{"ref": "Art. 1", "fit": "unfit", "text": "Testo.", "vigenza": "2023-7-1"}],
        "discarded": [{"ref": "Art. 2", "reason": "Non pertinente"}]})"),
                                                italian()));
    EXPECT_EQ(built->frame()->titleLabel()->text(), QStringLiteral("Norme utilizzate"));
    EXPECT_EQ(built->frame()->subtitleLabel()->text(), QStringLiteral("1 articolo · testo ufficiale · 1 da verificare"));
    EXPECT_EQ(textOf(built, QStringLiteral("LegalFitBadge")), QStringLiteral("Non pertinente"));
    // A date that is not YYYY-MM-DD stays as written.
    EXPECT_EQ(textOf(built, QStringLiteral("LegalOfficialTextHeader")),
              QStringLiteral("Testo ufficiale · testo vigente al 2023-7-1"));
    EXPECT_EQ(textOf(built, QStringLiteral("DiscardedNormsTitle")), QStringLiteral("Norme vicine considerate e scartate (1)"));
}

TEST_F(NormsCardTest, WithoutNormsTheCardShowsNothingAtAll)
{
    const char* cases[] = {
        R"({"discarded": [{"ref": "Art. 2043 c.c."}]})",
        R"({"norms": [], "discarded": [{"ref": "Art. 2043 c.c."}]})",
        R"({"norms": "Art. 2087"})",
        R"({"norms": ["Art. 2087", 3, null]})",
    };
    for (const char* props : cases) {
        SCOPED_TRACE(props);
        auto* built = qobject_cast<NormsCard*>(card("norms", parsed(props)));
        EXPECT_TRUE(built->isEmpty());
        EXPECT_FALSE(built->frame()->isVisibleTo(built));
        EXPECT_EQ(built->sizeHint().height(), 0);
    }
}

TEST_F(NormsCardTest, WrongTypesAreReadAsTextOrSkipped)
{
    auto* built = qobject_cast<NormsCard*>(card("norms", parsed(R"({
        "title": 12,
        "norms": ["not a norm", {"ref": 2087, "fit": true, "summary": ["a"], "text": "T", "act": {"x": 1}},
                  {"ref": "Art. 3"}],
        "discarded": {"ref": "Art. 2043"}})")));
    EXPECT_EQ(built->frame()->titleLabel()->text(), QStringLiteral("Norms relied on"));
    EXPECT_EQ(built->tiles().size(), 2);
    EXPECT_EQ(textsOf(built, QStringLiteral("NormRef")), (QStringList{"2087", "Art. 3"}));
    EXPECT_EQ(textsOf(built, QStringLiteral("LegalFitBadge")), (QStringList{"Not assessed", "Not assessed"}));
    EXPECT_EQ(built->frame()->subtitleLabel()->text(), QStringLiteral("2 articles · official text · 2 to verify"));
    EXPECT_EQ(built->discarded(), nullptr);
}

TEST_F(NormsCardTest, TheOfficialTextOpensOnlyPublicAddresses)
{
    const struct {
        const char* url;
        bool enabled;
    } cases[] = {
        {"https://www.normattiva.it/uri-res/N2Ls?urn:nir:stato:codice.civile:1942-03-16;262~art2087", true},
        {"https://normattiva.local/art2087", false},
        {"http://127.0.0.1/art", false},
        {"https://user@www.normattiva.it/", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        launcher.asked.clear();
        Json props = parsed(R"({"norms": [{"ref": "Art. 2087 c.c.", "text": "Testo."}]})");
        props["norms"][0]["url"] = c.url;
        ComponentCard* built = card("norms", props);
        auto* link = built->findChild<LegalOpenLink*>();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), QStringLiteral("Normattiva"));
        EXPECT_EQ(link->isEnabled(), c.enabled);
        QTest::mouseClick(link, Qt::LeftButton);
        QApplication::processEvents();
        if (c.enabled)
            EXPECT_EQ(launcher.asked, QList<QUrl>{QUrl(QString::fromLatin1(c.url))});
        else
            EXPECT_TRUE(launcher.asked.isEmpty());
    }
}

TEST_F(NormsCardTest, ANormWithoutTextHasNoOfficialBoxEvenWithAnAddress)
{
    ComponentCard* built = card("norms", parsed(R"({"norms": [{"ref": "Art. 1", "url": "https://www.normattiva.it/"},
                                                              {"ref": "Art. 2", "text": "Testo."}]})"));
    const QList<LegalOfficialText*> boxes = built->findChildren<LegalOfficialText*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->header()->text(), QStringLiteral("Official text"));
    EXPECT_EQ(boxes[0]->openLink(), nullptr);
}

TEST_F(NormsCardTest, TilesStartCollapsed)
{
    auto* built = qobject_cast<NormsCard*>(card("norms", parsed(threeNorms), english(), 760, false));
    for (NormTile* tile : built->tiles())
        EXPECT_FALSE(tile->isExpanded());
    EXPECT_FALSE(built->discarded()->isExpanded());
}

} // namespace
} // namespace quillory::testing
