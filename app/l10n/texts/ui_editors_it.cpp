/*
 * Supplies the Italian wording for the same editor, review and source accessors, this time as
 * member functions of AppLocalizationsIt. The local macro produces the fixed texts, and the
 * functions after it join a translated prefix to the value they are given. What the English set
 * calls a turn is a "richiesta" here, in the fixed texts as well as in the composed ones, so a new
 * text about turns should use the same word. The literals hold accented letters, "·" and "…"
 * directly, so the file has to stay in UTF-8 for them to reach the screen intact.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// Same shape as the macro in the English file but bound to AppLocalizationsIt, so TEXT(editorRow,
// "Riga") defines AppLocalizationsIt::editorRow(). A name that the class does not declare fails to
// compile. The macro is undefined again after the last fixed text, which lets another file define
// its own TEXT for another class.
#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// outline and block editors, review tab, source tab

TEXT(reviewNoChangesTitle, "Ancora nessuna modifica")
TEXT(reviewNoChangesMessage, "Quando l'agente modifica un documento, qui compare ogni pagina cambiata, con il confronto prima/dopo e le differenze nel testo.")
TEXT(reviewPickTurn, "Scegli una richiesta")
TEXT(reviewLastTurn, "Ultima richiesta")
TEXT(reviewUndoTurn, "Annulla le modifiche")
TEXT(reviewReverted, "Modifiche di questa richiesta annullate")
TEXT(reviewNothingToCompareTitle, "Niente da confrontare")
TEXT(reviewNothingToCompareMessage, "Il documento di questa richiesta non è più disponibile.")
TEXT(reviewBefore, "Prima")
TEXT(reviewAfter, "Dopo")
TEXT(reviewNewPage, "Pagina nuova")
TEXT(reviewDeleted, "Eliminata")
TEXT(reviewText, "Testo")
TEXT(reviewSameText, "Stesso testo: sono cambiati solo l'impaginazione o lo stile.")
TEXT(sourceOpening, "Apro il documento…")
TEXT(sourceOriginal, "Documento originale · sola lettura")
TEXT(sourceExtracted, "Testo estratto · impaginazione originale non riprodotta")
TEXT(sourcePrevious, "Passaggio precedente")
TEXT(sourceNext, "Passaggio successivo")
TEXT(sourceNoText, "Questa pagina non contiene testo leggibile.")
TEXT(sourceUnavailableTitle, "Documento non disponibile")
TEXT(sourceGoneMessage, "Il documento o la pagina non sono più disponibili in questa conversazione. Se necessario, allega nuovamente il documento.")
TEXT(sourceFailedMessage, "Non riesco ad aprire la fonte. Controlla la connessione e riprova.")
TEXT(sourceTryAgain, "Riprova")
TEXT(editorDocument, "Documento")
TEXT(editorStatus, "Stato")
TEXT(editorTitle, "Titolo")
TEXT(editorSubtitle, "Sottotitolo")
TEXT(editorClient, "Cliente")
TEXT(editorBrand, "Marchio")
TEXT(editorPreparedBy, "Redatto da")
TEXT(editorAccent, "Colore d'accento")
TEXT(editorSectionTitleHint, "Titolo della sezione")
TEXT(editorLayout, "Impaginazione")
TEXT(editorShowInPreview, "Mostra nell'anteprima")
TEXT(editorMoveUp, "Sposta su")
TEXT(editorMoveDown, "Sposta giù")
TEXT(editorDeletePage, "Elimina pagina")
TEXT(editorRemove, "Rimuovi")
TEXT(editorAddPage, "Aggiungi pagina")
TEXT(editorAddBlock, "Aggiungi blocco")
TEXT(editorNewSection, "Nuova sezione")
TEXT(editorNewHeading, "Titolo")
TEXT(editorFirstPoint, "Primo punto")
TEXT(editorItem, "Voce")
TEXT(editorValue, "Valore")
TEXT(editorMetric, "Indicatore")
TEXT(editorNewQuote, "Citazione")
TEXT(editorNote, "Nota")
TEXT(editorNewImage, "Immagine")
TEXT(editorHeadingHint, "Titolo")
TEXT(editorParagraphHint, "Scrivi qui…")
TEXT(editorBulletsHint, "• Un punto per riga")
TEXT(editorAuthorHint, "Autore")
TEXT(editorCalloutTitleHint, "Titolo del riquadro")
TEXT(editorCalloutTextHint, "Testo del riquadro")
TEXT(editorMetricLabel, "Etichetta")
TEXT(editorMetricValue, "Valore")
TEXT(editorMetricChange, "Variazione")
TEXT(editorRow, "Riga")
TEXT(editorColumn, "Colonna")
TEXT(editorRemoveLastRow, "Rimuovi l'ultima riga")
TEXT(editorCaption, "Didascalia")
TEXT(editorRemovedWhileEditing, "Modifica non applicata: l'agente ha rimosso ciò che stavi modificando.")

#undef TEXT

QString AppLocalizationsIt::reviewTurnNumber(long long position) const
{
    // Position 2 reads "Richiesta 2"; the value is neither checked nor shifted.
    return QStringLiteral("Richiesta ") + QString::number(position);
}

QString AppLocalizationsIt::reviewLastTurnEntry(const QString& prompt) const
{
    // The prompt is added whole, without trimming or shortening, so its length and line breaks are
    // left to the caller. The prefix has to stay in step with reviewLastTurn.
    return QStringLiteral("Ultima richiesta · ") + prompt;
}

QString AppLocalizationsIt::reviewWords(long long count) const
{
    // Italian changes the ending of the noun, so both words are spelled out rather than derived
    // from one another.
    return plural(count, QStringLiteral("parola"), QStringLiteral("parole"));
}

QString AppLocalizationsIt::reviewPagesChanged(long long count) const
{
    // Noun and participle both change with the number ("pagina modificata", "pagine modificate"),
    // so each form is a whole phrase instead of a shared stem. With count 3 the plural argument is
    // "3 pagine modificate".
    return plural(count, QStringLiteral("1 pagina modificata"), QString::number(count) + QStringLiteral(" pagine modificate"));
}

QString AppLocalizationsIt::reviewPageTitle(long long number, const QString& title) const
{
    // Number 3 with the title "Premesse" gives "Pagina 3 · Premesse"; the title is appended as it
    // stands, with no translation.
    return QStringLiteral("Pagina ") + QString::number(number) + QStringLiteral(" · ") + title;
}

QString AppLocalizationsIt::editorPageNumber(long long number) const
{
    // Written in capitals in the literal itself, unlike the "Pagina " of reviewPageTitle.
    return QStringLiteral("PAGINA ") + QString::number(number);
}

} // namespace quillory
