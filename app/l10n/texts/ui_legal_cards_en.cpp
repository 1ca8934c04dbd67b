/*
 * Supplies the AppLocalizationsEn texts for legal cards: the shared card parts, the norms card,
 * the case analysis and the evidence card. Fixed labels come from the local macro, and the
 * functions after it add a caption, date, name or count. Some labels appear both alone and as the
 * prefix of a composed text, such as "Official text" and "Opposing party", and the two copies are
 * separate literals that must be changed together. Texts for the evidence card repeat the Italian
 * set word for word, so a change to one of them belongs in both files.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// Writes one AppLocalizationsEn member function per entry. The literal is kept exactly as typed,
// including the space that ends caseBasedOn, which separates the label from whatever is put after
// it.
#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// legal card parts, norms, case analysis and evidence cards

TEXT(legalOfficialText, "Official text")
TEXT(legalOpenOfficialText, "Open the official text")
TEXT(legalPortalName, "Normattiva")
TEXT(legalFitFull, "Relevant")
TEXT(legalFitUnfit, "Not relevant")
TEXT(legalFitDoubtful, "To verify")
TEXT(legalFitUnknown, "Not assessed")
TEXT(normsDefaultTitle, "Norms relied on")
TEXT(normsOfficialTextPart, "official text")
TEXT(normWhatItSays, "What it says")
TEXT(normHowItApplies, "How it applies to the case")
TEXT(normWhyThisNorm, "Why this norm")
TEXT(caseDefaultTitle, "Case analysis")
TEXT(caseDefaultClient, "Client")
TEXT(caseDefaultOpponent, "Opposing party")
TEXT(caseLinks, "Links")
TEXT(caseStrategies, "Strategies")
TEXT(caseNorms, "Norms")
TEXT(caseDegreeDirect, "Direct support")
TEXT(caseDegreeLinks, "Links between facts and law")
TEXT(caseDegreeArguments, "Arguments to examine")
TEXT(caseFavourable, "Favourable to our client")
TEXT(caseUnfavourable, "Unfavourable to our client")
TEXT(caseNeutral, "Neutral")
TEXT(caseReasoning, "Reasoning")
TEXT(caseFromRequest, "from the request")
TEXT(caseNoStrategy, "No strategy that can be proven.")
TEXT(caseAttack, "Attack")
TEXT(caseDefence, "Defence")
TEXT(caseMove, "Move")
TEXT(caseLikelyReply, "Likely reply from the opposing party")
TEXT(caseOurCountermove, "Our countermove")
TEXT(caseBasedOn, "Based on: ")
// The evidence card speaks Italian in both sets.
TEXT(evidenceTitle, "Fonti e riscontri")
TEXT(evidenceNote, "I collegamenti alle fonti e i passaggi citati sono distinti dalla valutazione giuridica del caso.")
TEXT(evidenceNoClaims, "Nessuna affermazione associata a questo riscontro.")
TEXT(evidenceIncomplete, "Collegamento alla fonte incompleto")
TEXT(evidenceTraceable, "Passaggio della fonte disponibile")
TEXT(evidenceInference, "Deduzione da valutare")
TEXT(evidenceUnsupported, "Affermazione da correggere")
TEXT(evidenceUndetermined, "Riscontro non determinato")
TEXT(evidenceNoPassage, "Nessun passaggio citato per questa affermazione.")
TEXT(evidenceSupportNote, "Il sostegno alla conclusione richiede una verifica distinta.")
TEXT(evidenceCitedSource, "Fonte richiamata")
TEXT(evidenceVoiceLaw, "Testo normativo")
TEXT(evidenceVoiceJudge, "Voce del giudice")
TEXT(evidenceVoiceParty, "Posizione di una parte")
TEXT(evidenceUncertain, "Trascrizione incerta: confrontare con l’originale.")

#undef TEXT

QString AppLocalizationsEn::legalOfficialTextOf(const QString& caption) const
{
    // The caption follows the separator unchanged; an empty one would leave "Official text · ", so
    // legalOfficialText is the form to use without a caption.
    return QStringLiteral("Official text · ") + caption;
}

QString AppLocalizationsEn::normsArticles(long long count) const
{
    // The singular has its 1 written in, and the plural takes its number from count, so 3 gives "3
    // articles".
    return plural(count, QStringLiteral("1 article"), QString::number(count) + QStringLiteral(" articles"));
}

QString AppLocalizationsEn::normsToVerify(long long count) const
{
    // No plural call is needed because "to verify" reads the same after any number: "1 to verify",
    // "2 to verify".
    return QString::number(count) + QStringLiteral(" to verify");
}

QString AppLocalizationsEn::normTextInForce(const QString& date) const
{
    // The date arrives as finished text and is neither parsed nor reformatted, so the caller picks
    // its format. The phrase starts in lower case, as normsOfficialTextPart does.
    return QStringLiteral("text in force on ") + date;
}

QString AppLocalizationsEn::normsDiscarded(long long count) const
{
    // The number stands in parentheses after a heading that stays plural, so the wording does not
    // depend on count; 2 ends in "discarded (2)".
    return QStringLiteral("Related norms considered and discarded (") + QString::number(count) + QStringLiteral(")");
}

QString AppLocalizationsEn::caseOurClientOf(const QString& name) const
{
    // Adds "Our" to the role, whereas caseDefaultClient is just "Client".
    return QStringLiteral("Our client · ") + name;
}

QString AppLocalizationsEn::caseOpponentOf(const QString& name) const
{
    // The prefix uses the same words as caseDefaultOpponent, and the name is appended as given.
    return QStringLiteral("Opposing party · ") + name;
}

QString AppLocalizationsEn::caseElements(long long count) const
{
    // A heading with its count, so 3 gives "Elements (3)" and 0 gives "Elements (0)" rather than
    // an empty text.
    return QStringLiteral("Elements (") + QString::number(count) + QStringLiteral(")");
}

QString AppLocalizationsEn::caseDropped(long long count) const
{
    // The pronoun changes along with the noun ("it cannot", "they cannot"), so the two sentences
    // are written in full instead of swapping only "link" and "links".
    return plural(count, QStringLiteral("1 link dropped because it cannot be proven from the case file"),
                  QString::number(count) + QStringLiteral(" links dropped because they cannot be proven from the case file"));
}

QString AppLocalizationsEn::evidenceVersionOn(const QString& date) const
{
    // Italian like the other evidence texts in this set, and identical to the AppLocalizationsIt
    // version. The date is appended as received.
    return QStringLiteral("Versione al ") + date;
}

} // namespace quillory
