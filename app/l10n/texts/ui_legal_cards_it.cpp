/*
 * Supplies the Italian wording for the legal card parts, the norms card, the case analysis and the
 * evidence card through AppLocalizationsIt. Fixed labels are produced by the local macro; the
 * remaining functions place a caption, date, name or count in a phrase and return a new string.
 * Counts are handled in two ways: phrases that must agree in number go through plural, while
 * headings and fixed expressions just insert the digits. The client is "assistito" throughout, so
 * a new case text should keep that term.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// Defines AppLocalizationsIt::name() for each entry below. Adjusting an evidence text here also
// means adjusting its copy in the English file, because nothing links the two literals.
#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// legal card parts, norms, case analysis and evidence cards

TEXT(legalOfficialText, "Testo ufficiale")
TEXT(legalOpenOfficialText, "Apri il testo ufficiale")
TEXT(legalPortalName, "Normattiva")
TEXT(legalFitFull, "Pertinente")
TEXT(legalFitUnfit, "Non pertinente")
TEXT(legalFitDoubtful, "Da verificare")
TEXT(legalFitUnknown, "Non valutata")
TEXT(normsDefaultTitle, "Norme utilizzate")
TEXT(normsOfficialTextPart, "testo ufficiale")
TEXT(normWhatItSays, "Cosa dice")
TEXT(normHowItApplies, "Come si collega al caso")
TEXT(normWhyThisNorm, "Perché questa norma")
TEXT(caseDefaultTitle, "Analisi del caso")
TEXT(caseDefaultClient, "Assistito")
TEXT(caseDefaultOpponent, "Controparte")
TEXT(caseLinks, "Collegamenti")
TEXT(caseStrategies, "Strategie")
TEXT(caseNorms, "Norme")
TEXT(caseDegreeDirect, "Riscontri diretti")
TEXT(caseDegreeLinks, "Collegamenti tra fatti e norme")
TEXT(caseDegreeArguments, "Tesi da approfondire")
TEXT(caseFavourable, "Favorevole al nostro assistito")
TEXT(caseUnfavourable, "Sfavorevole al nostro assistito")
TEXT(caseNeutral, "Neutro")
TEXT(caseReasoning, "Ragionamento")
TEXT(caseFromRequest, "dalla richiesta")
TEXT(caseNoStrategy, "Nessuna strategia dimostrabile.")
TEXT(caseAttack, "Attacco")
TEXT(caseDefence, "Difesa")
TEXT(caseMove, "Mossa")
TEXT(caseLikelyReply, "Replica prevedibile della controparte")
TEXT(caseOurCountermove, "Nostra contromossa")
TEXT(caseBasedOn, "Si basa su: ")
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

QString AppLocalizationsIt::legalOfficialTextOf(const QString& caption) const
{
    // Repeats the words of legalOfficialText before the separator, so both literals have to change
    // together.
    return QStringLiteral("Testo ufficiale · ") + caption;
}

QString AppLocalizationsIt::normsArticles(long long count) const
{
    // "articolo" and "articoli" differ in their ending, so both phrases are passed whole; 3 gives
    // "3 articoli" as the plural form.
    return plural(count, QStringLiteral("1 articolo"), QString::number(count) + QStringLiteral(" articoli"));
}

QString AppLocalizationsIt::normsToVerify(long long count) const
{
    // "da verificare" does not change with number or gender, so the digits can be put in front
    // without choosing a form.
    return QString::number(count) + QStringLiteral(" da verificare");
}

QString AppLocalizationsIt::normTextInForce(const QString& date) const
{
    // The preposition "al" is fixed in the prefix, so the text passed in should begin with the
    // date itself and not with an article or another preposition.
    return QStringLiteral("testo vigente al ") + date;
}

QString AppLocalizationsIt::normsDiscarded(long long count) const
{
    // The heading is plural whatever the count is, with the number in parentheses: 2 ends in
    // "scartate (2)".
    return QStringLiteral("Norme vicine considerate e scartate (") + QString::number(count) + QStringLiteral(")");
}

QString AppLocalizationsIt::caseOurClientOf(const QString& name) const
{
    // The name follows a separator rather than being worked into a sentence, so "Nostro assistito"
    // stays as it is whatever the name.
    return QStringLiteral("Nostro assistito · ") + name;
}

QString AppLocalizationsIt::caseOpponentOf(const QString& name) const
{
    // Starts with the same word as caseDefaultOpponent, followed by the name unchanged.
    return QStringLiteral("Controparte · ") + name;
}

QString AppLocalizationsIt::caseElements(long long count) const
{
    // Count 3 gives "Elementi (3)"; zero is printed too, so hiding an empty group is up to the
    // caller.
    return QStringLiteral("Elementi (") + QString::number(count) + QStringLiteral(")");
}

// The singular agrees with its noun ("non dimostrabile").
QString AppLocalizationsIt::caseDropped(long long count) const
{
    // Noun, participle and adjective all change between the forms, so each is a complete sentence.
    // With count 2 the plural argument begins "2 collegamenti scartati"; the singular carries a
    // fixed 1 and ignores count.
    return plural(count, QStringLiteral("1 collegamento scartato perché non dimostrabile sugli atti"),
                  QString::number(count) + QStringLiteral(" collegamenti scartati perché non dimostrabili sugli atti"));
}

QString AppLocalizationsIt::evidenceVersionOn(const QString& date) const
{
    // The same literal is used by the English set, so an edit here has to be repeated there.
    return QStringLiteral("Versione al ") + date;
}

} // namespace quillory
