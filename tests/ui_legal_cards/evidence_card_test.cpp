/*
 * Checks the evidence card, which follows a claim's citation ids to citations, and each citation's
 * source id to a source. The shared pack supplies citations and sources, audit() joins it to the
 * claims of a test, and the results are read from static functions or from the built widgets. The
 * version date and claim status tests need no widget. The card tests cover counts, passages,
 * source links, missing references and the collapsed state, mostly through the fixture's card().
 */
#include "legal_cards_fixture.h"

#include "ui/chat/components/legal/evidence_card.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/source_link.h"

namespace quillory::testing {
namespace {

TEST(EvidenceVersionDate, GivesTheWrittenDayWithoutAZoneAndTheUniversalDayWithOne)
{
    // A time with a zone is moved to universal time before the day is taken: 23:30 at -02:00 is
    // 01:30 on the 6th, and 00:30 at +01:00 is 23:30 on the 4th. Without a zone the written day
    // stands. Seconds and the colon in the offset may be left out, but unpadded numbers, an
    // impossible day such as 30 February and an hour of 25 give no date.
    const struct {
        const char* in;
        const char* out; // null: no version line
    } cases[] = {
        {"2024-03-05", "05/03/2024"},
        {"2024-03-05T23:30:00", "05/03/2024"},
        {"2024-03-05T23:30:00Z", "05/03/2024"},
        {"2024-03-05T23:30:00-02:00", "06/03/2024"},
        {"2024-03-05T00:30:00+01:00", "04/03/2024"},
        {"2024-03-05T00:30+0100", "04/03/2024"},
        {"2024-03-05T10:00:00.250Z", "05/03/2024"},
        {"2024-02-30", nullptr},
        {"2024-3-5", nullptr},
        {"5 marzo 2024", nullptr},
        {"2024-03-05T25:00:00Z", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::optional<QString> date = EvidenceCard::versionDate(QString::fromLatin1(c.in));
        // value_or() makes an unexpectedly missing date show up as a readable mismatch, instead of
        // reading an empty optional.
        if (c.out)
            EXPECT_EQ(date.value_or(QStringLiteral("none")), QString::fromLatin1(c.out));
        else
            EXPECT_FALSE(date.has_value());
    }
}

// The entries differ so that each exercises another rule. s1 is complete; s2 has a fractional
// page; s3 has page 0, an unreadable date and a flag written as text; s4 has an empty name and no
// origin. Among the citations, c4 is only partial, c7 has no verdict, and c5 points to s9, which
// is not in the list. Tests refer to these ids directly, so a change here can alter several
// expectations.
const char* const pack = R"({
  "sources": [
    {"source_id": "s1", "name": "Contratto_locazione.PDF", "page": 4, "origin": "case_document",
     "original_sha256": "ab12", "voice": "parte", "effective_on": "2024-03-05"},
    {"source_id": "s2", "name": "Memoria.docx", "page": 2.9, "origin": "case_document", "voice": "giudice",
     "uncertain_transcription": true},
    {"source_id": "s3", "name": "Art. 1571 c.c.", "page": 0, "origin": "case_document", "voice": "legislatore",
     "effective_on": "non una data", "uncertain_transcription": "true"},
    {"source_id": "s4", "name": "", "voice": "corte"}
  ],
  "citations": [
    {"id": "c1", "source_id": "s1", "structural_verdict": "verified", "quote": "Il canone è di 800 euro."},
    {"id": "c2", "source_id": "s2", "structural_verdict": "verified", "quote": "Il conduttore è moroso."},
    {"id": "c3", "source_id": "s3", "structural_verdict": "verified", "quote": "La locazione è il contratto..."},
    {"id": "c4", "source_id": "s1", "structural_verdict": "partial", "quote": "Verifica parziale."},
    {"id": "c5", "source_id": "s9", "structural_verdict": "verified", "quote": "Fonte mancante."},
    {"id": "c6", "source_id": "s4", "structural_verdict": "verified", "quote": "Senza nome."},
    {"id": "c7", "source_id": "s1", "quote": "Senza verdetto."}
  ]
})";

// Takes a JSON object with the claims and sets its "pack" key, replacing one already there. The
// result is a separate value, so a test may alter its pack without affecting the others.
Json audit(const char* claims)
{
    Json props = parsed(claims);
    props["pack"] = parsed(pack);
    return props;
}

TEST(EvidenceClaimStatus, ReadsTheVerdictUnlessAReferenceDoesNotResolve)
{
    // The indexes are built once from the pack and only read by each case, so the cases do not
    // depend on their order.
    const EvidenceCard::Indexes indexes = EvidenceCard::indexesOf(parsed(pack));
    const auto l10n = italian();
    // A reference that does not resolve outweighs the claim's own status: "unsupported" with an
    // unresolved id reads as incomplete. The same goes for a citation that is partial (c4), has no
    // verdict (c7), lacks its source (c5) or is unknown (c99), and for the unknown source s8 even
    // beside a good c1.
    const struct {
        const char* claim;
        const char* status;
    } cases[] = {
        {R"({"status": "traceable", "citation_ids": ["c1"], "source_ids": ["s1"]})", "Passaggio della fonte disponibile"},
        {R"({"status": "traceable", "citation_ids": ["c4"]})", "Collegamento alla fonte incompleto"},
        {R"({"status": "traceable", "citation_ids": ["c7"]})", "Collegamento alla fonte incompleto"},
        {R"({"status": "traceable", "citation_ids": ["c5"]})", "Collegamento alla fonte incompleto"},
        {R"({"status": "traceable", "citation_ids": ["c99"]})", "Collegamento alla fonte incompleto"},
        {R"({"status": "traceable", "citation_ids": ["c1"], "source_ids": ["s8"]})", "Collegamento alla fonte incompleto"},
        {R"({"status": "unsupported", "unresolved_ids": ["x"]})", "Collegamento alla fonte incompleto"},
        {R"({"status": "inference", "unresolved_ids": []})", "Deduzione da valutare"},
        {R"({"status": "inference", "unresolved_ids": "x"})", "Deduzione da valutare"},
        {R"({"status": "unsupported"})", "Affermazione da correggere"},
        {R"({"status": "traceable"})", "Riscontro non determinato"},
        {R"({"status": "Traceable", "citation_ids": ["c1"]})", "Riscontro non determinato"},
        {R"({"status": 3})", "Riscontro non determinato"},
    };
    // The remaining cases fix the limits. "traceable" with no citations is undetermined rather
    // than available, the status is matched with its exact case, and "unresolved_ids" counts only
    // as a list with entries, so an empty list or plain text leaves the status in force.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claim);
        EXPECT_EQ(EvidenceCard::claimStatus(*l10n, parsed(c.claim), indexes), QString::fromUtf8(c.status));
    }
}

class EvidenceCardTest : public LegalCardsTest {};

TEST_F(EvidenceCardTest, AnAuditWithoutClaimsShowsTheNoteAndSaysSo)
{
    // Absent keys and keys of the wrong type must give the same empty card, with zero counts and
    // no failure.
    for (const char* props : {"{}", R"({"claims": "none", "pack": []})"}) {
        SCOPED_TRACE(props);
        auto* built = qobject_cast<EvidenceCard*>(card("evidence", parsed(props), italian()));
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(textOf(built, QStringLiteral("EvidenceTitle")), QStringLiteral("Fonti e riscontri"));
        EXPECT_EQ(built->section()->subtitleLabel()->text(), QStringLiteral("0 affermazioni · 0 fonti richiamate"));
        EXPECT_EQ(textOf(built, QStringLiteral("EvidenceNote")),
                  QStringLiteral("I collegamenti alle fonti e i passaggi citati sono distinti dalla valutazione "
                                 "giuridica del caso."));
        EXPECT_EQ(textOf(built, QStringLiteral("EvidenceNoClaims")),
                  QStringLiteral("Nessuna affermazione associata a questo riscontro."));
        EXPECT_EQ(built->findChild<IconGlyph*>(QStringLiteral("EvidenceIcon"))->glyph(), EvidenceCard::icon);
    }
}

TEST_F(EvidenceCardTest, CountsClaimsAndDistinctCitedSourcesInBothLanguages)
{
    // s1 is cited by both claims but counted once, which gives two sources. The plain string in
    // the list is not a claim, so it adds neither to the count nor to claims().
    const Json props = audit(R"({"claims": [{"claim": "A", "source_ids": ["s1", "s2"]},
                                           {"claim": "B", "source_ids": ["s1"]}, "not a claim"]})");
    auto* it = qobject_cast<EvidenceCard*>(card("evidence", props, italian()));
    EXPECT_EQ(it->section()->subtitleLabel()->text(), QStringLiteral("2 affermazioni · 2 fonti richiamate"));
    EXPECT_EQ(it->claims().size(), 2);
    // A repeat within one claim is also counted once, and both nouns then take the singular.
    auto* one = qobject_cast<EvidenceCard*>(card("evidence", audit(R"({"claims": [{"claim": "A", "source_ids": ["s1", "s1"]}]})"), italian()));
    EXPECT_EQ(one->section()->subtitleLabel()->text(), QStringLiteral("1 affermazione · 1 fonte richiamata"));
    // The English set keeps the Italian words, always plural.
    auto* en = qobject_cast<EvidenceCard*>(card("evidence", audit(R"({"claims": [{"claim": "A", "source_ids": ["s1"]}]})"), english()));
    EXPECT_EQ(en->section()->subtitleLabel()->text(), QStringLiteral("1 affermazioni · 1 fonti richiamate"));
    EXPECT_EQ(textOf(en, QStringLiteral("ClaimSupportNote")),
              QStringLiteral("Il sostegno alla conclusione richiede una verifica distinta."));
}

TEST_F(EvidenceCardTest, PassagesShowTheirSourceVoiceVersionAndQuote)
{
    // Five citations are named but c99 is not in the pack, so four passages follow, in the order
    // of the ids. Because of c99 the claim is also one with an unresolved reference, which does
    // not hide the passages that were found.
    ComponentCard* built = card("evidence", audit(R"({"claims": [
        {"claim": "Il canone è di 800 euro e il conduttore è moroso.", "status": "traceable",
         "citation_ids": ["c1", "c2", "c3", "c99", "c6"], "source_ids": ["s1"]}]})"),
                                english());
    // The claim appears twice, as the title of its section and again as text inside it.
    EXPECT_EQ(textOf(built, QStringLiteral("ClaimTitle")), QStringLiteral("Il canone è di 800 euro e il conduttore è moroso."));
    EXPECT_EQ(textOf(built, QStringLiteral("ClaimText")), QStringLiteral("Il canone è di 800 euro e il conduttore è moroso."));
    EXPECT_EQ(textsOf(built, QStringLiteral("PassageQuote")),
              (QStringList{"Il canone è di 800 euro.", "Il conduttore è moroso.", "La locazione è il contratto...",
                           "Senza nome."}));
    // Page 0 and a source that is no case document give the name alone; an empty name the fallback.
    EXPECT_EQ(textsOf(built, QStringLiteral("PassageName")), (QStringList{"Art. 1571 c.c.", "Fonte richiamata"}));
    // "giudice" in s2 and "corte" in s4 share one label, so the four passages show three different
    // wordings.
    EXPECT_EQ(textsOf(built, QStringLiteral("PassageVoice")),
              (QStringList{"Posizione di una parte", "Voce del giudice", "Testo normativo", "Voce del giudice"}));
    // Only s1 has a readable date. The invalid one in s3 leaves out the version line instead of
    // showing the raw text.
    EXPECT_EQ(textsOf(built, QStringLiteral("PassageVersion")), QStringList{"Versione al 05/03/2024"});
    // Only exactly true marks the transcription uncertain.
    EXPECT_EQ(textsOf(built, QStringLiteral("PassageUncertain")),
              QStringList{QStringLiteral("Trascrizione incerta: confrontare con l\u2019originale.")});
    EXPECT_TRUE(textsOf(built, QStringLiteral("ClaimNoPassage")).isEmpty());

    // s1 and s2 are case documents with a usable page, so they become links and are absent from
    // the plain names above.
    const QList<SourceLink*> links = built->findChildren<SourceLink*>(QStringLiteral("PassageSource"));
    ASSERT_EQ(links.size(), 2);
    // A PDF in capitals goes by page, a word-processor file by section.
    EXPECT_EQ(links[0]->label(), QStringLiteral("Contratto locazione, page 4"));
    // Page 2.9 is cut to 2 and not rounded to 3, both in this label and in the request checked
    // below.
    EXPECT_EQ(links[1]->label(), QStringLiteral("Memoria, section 2"));
    QTest::mouseClick(links[0], Qt::LeftButton);
    QTest::mouseClick(links[1], Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].name, QStringLiteral("Contratto_locazione.PDF"));
    EXPECT_EQ(opened[0].page, 4);
    EXPECT_EQ(opened[0].unit, QStringLiteral("page"));
    EXPECT_EQ(opened[0].quote, QStringLiteral("Il canone è di 800 euro."));
    // The hash comes from the source's "original_sha256" and travels with the request, next to the
    // unshortened file name.
    EXPECT_EQ(opened[0].sourceHash, QStringLiteral("ab12"));
    EXPECT_FALSE(opened[0].wholeDocument);
    EXPECT_EQ(opened[1].unit, QStringLiteral("section"));
    EXPECT_EQ(opened[1].page, 2);
}

TEST_F(EvidenceCardTest, AClaimWithoutCitationsSaysSoAndAMissingCitationAddsNoPassage)
{
    ComponentCard* built = card("evidence", audit(R"({"claims": [
        {"claim": "Senza citazioni", "status": "traceable"},
        {"claim": "Citazione assente", "status": "traceable", "citation_ids": ["c99"]},
        {"claim": "Verdetto parziale", "status": "traceable", "citation_ids": ["c4"]}]})"),
                                italian());
    auto* evidence = qobject_cast<EvidenceCard*>(built);
    QStringList statuses;
    // The status is the subtitle of each claim's section, so this list follows the order of the
    // claims.
    for (CardExpansion* claim : evidence->claims())
        statuses << claim->subtitleLabel()->text();
    EXPECT_EQ(statuses, (QStringList{"Riscontro non determinato", "Collegamento alla fonte incompleto",
                                     "Collegamento alla fonte incompleto"}));
    // The message depends on whether the claim names citations, not on whether they are found. The
    // second claim names c99, so it shows neither a passage nor this message, and only its status
    // tells that something is missing.
    EXPECT_EQ(textsOf(evidence->claims()[0], QStringLiteral("ClaimNoPassage")),
              QStringList{"Nessun passaggio citato per questa affermazione."});
    EXPECT_TRUE(textsOf(evidence->claims()[1], QStringLiteral("PassageQuote")).isEmpty());
    EXPECT_TRUE(textsOf(evidence->claims()[1], QStringLiteral("ClaimNoPassage")).isEmpty());
    // An unverified citation still shows its passage.
    EXPECT_EQ(textsOf(evidence->claims()[2], QStringLiteral("PassageQuote")), QStringList{"Verifica parziale."});
}

TEST_F(EvidenceCardTest, ALaterSourceWithTheSameIdentifierReplacesTheEarlier)
{
    Json props = audit(R"({"claims": [{"claim": "A", "status": "traceable", "citation_ids": ["c1"]}]})");
    // The appended s1 has no page and no origin. Had it been merged with the earlier entry, the
    // old page and origin would still yield a link; the plain name and the absence of links show
    // that the whole source was replaced.
    props["pack"]["sources"].push_back(parsed(R"({"source_id": "s1", "name": "Nuovo nome", "voice": "corte"})"));
    ComponentCard* built = card("evidence", props, italian());
    EXPECT_EQ(textsOf(built, QStringLiteral("PassageName")), QStringList{"Nuovo nome"});
    EXPECT_TRUE(built->findChildren<SourceLink*>().isEmpty());
}

TEST_F(EvidenceCardTest, OutsideACitationScopeASourceReadsAsPlainText)
{
    // Built without the fixture's card(), from a context that sets only the texts, so there is
    // nothing around it to receive a click on a source.
    ComponentCard* built = buildComponent(CardContext{.l10n = english()}, QStringLiteral("evidence"),
                                          audit(R"({"claims": [{"claim": "A", "citation_ids": ["c1"]}]})"));
    // Owns the card, which has no parent here to delete it, and frees it even when an assertion
    // ends the test early.
    std::unique_ptr<QWidget> owner(built);
    built->resize(600, 400);
    built->show();
    // The card is shown and its events are run first, so the link is checked in its settled state
    // rather than just after construction.
    QApplication::processEvents();
    SourceLink* link = built->findChild<SourceLink*>();
    ASSERT_NE(link, nullptr);
    // The widget is still a SourceLink, since c1 leads to a case document with a page, but it has
    // no target and therefore offers no tooltip inviting a click.
    EXPECT_EQ(link->link(), nullptr);
    EXPECT_TRUE(link->toolTip().isEmpty());
}

TEST_F(EvidenceCardTest, EverySectionStartsCollapsed)
{
    auto* built = qobject_cast<EvidenceCard*>(
        card("evidence", audit(R"({"claims": [{"claim": "A"}, {"claim": "B"}]})"), italian(), 760, false));
    EXPECT_FALSE(built->section()->isExpanded());
    // The outer section and the claims each keep their own expanded state, so a collapsed outer
    // section proves nothing about those inside it.
    for (CardExpansion* claim : built->claims())
        EXPECT_FALSE(claim->isExpanded());
}

} // namespace
} // namespace quillory::testing
