/*
 * Supplies the Italian wording for the side panel and its preview, review, log and library tabs.
 * It mirrors the English file accessor by accessor, with the same parameters, so that either
 * language can serve the same interface. Fixed texts are literals, and texts with values are put
 * together on each call from the arguments alone. Counts use plural with a separate full wording
 * for one and for many.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// Each use defines one const member of AppLocalizationsIt, and a name that the class does not
// declare fails to compile. Accented letters, curly apostrophes and the ellipsis stand directly in
// the literals, so the file has to be read as UTF-8 to keep them intact.
#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// side panel, preview, viewer controls, review strip, log and library tabs

TEXT(panelHide, "Nascondi il pannello laterale")
TEXT(panelOpenTab, "Apri una scheda")
TEXT(panelTabDocument, "Documento")
TEXT(panelNothingOpenTitle, "Ancora niente di aperto")
TEXT(panelNothingOpenMessage, "Inizia una conversazione. Il documento su cui lavora compare qui in anteprima, accanto alla revisione di ogni modifica dell'agente.")
TEXT(panelNoTabsTitle, "Nessuna scheda aperta")
TEXT(panelNoTabsMessage, "Apri l'anteprima di un documento, rivedi cosa ha cambiato l'agente o segui le sue chiamate agli strumenti.")
TEXT(previewDocumentNotFoundTitle, "Documento non trovato")
TEXT(previewDocumentNotFoundMessage, "Potrebbe essere stato eliminato. Chiudi questa scheda o apri un altro documento.")
TEXT(previewModePreview, "Anteprima")
TEXT(previewModeEdit, "Modifica")
TEXT(previewExport, "Esporta")
TEXT(previewOutdated, "Anteprima non aggiornata")
TEXT(previewRendering, "Aggiornamento…")
TEXT(previewRenderFailedTitle, "Impossibile generare l'anteprima del documento")
TEXT(reviewStripChecking, "Verifico italiano e impaginazione…")
TEXT(reviewStripFailed, "Verifica non completata. L’esportazione resta sospesa.")
TEXT(reviewStripRetry, "Riprova")
TEXT(reviewStripClean, "Controlli automatici completati: nessun rilievo rilevato.")
TEXT(reviewStripReferencesTitle, "Riferimenti da rileggere")
TEXT(reviewStripCorrectionsTitle, "Correzioni da verificare prima dell’esportazione")
TEXT(reviewStripSubtitle, "Correggi nel testo. Conferma soltanto i passaggi che ritieni corretti.")
TEXT(reviewStripDocumentPlace, "Titolo e dati del documento")
TEXT(reviewStripProtected, "Citazione o dato originale: verificare senza alterarne il senso.")
TEXT(reviewStripConfirmed, "Confermato")
TEXT(reviewStripKeepText, "Mantieni testo")
TEXT(logCopy, "Copia il registro")
TEXT(logEmptyTitle, "Ancora nessun evento")
TEXT(logEmptyMessage, "Qui compaiono le richieste, gli aggiornamenti di stato e le chiamate agli strumenti di questa conversazione.")
TEXT(logCopyDetails, "Copia i dettagli tecnici")
TEXT(libraryThisProject, "Questo progetto")
TEXT(libraryNoDocuments, "Ancora nessun documento.")
TEXT(libraryOtherProjects, "Altri progetti")
TEXT(libraryTemplates, "Modelli")
TEXT(libraryOpenPreview, "Apri l'anteprima")
TEXT(libraryDuplicate, "Duplica")
TEXT(libraryDelete, "Elimina")

#undef TEXT

QString AppLocalizationsIt::panelReviewTab(int turns) const
{
    // Only zero drops the number: 0 gives "Revisione" and 2 gives "Revisione · 2". The separator
    // is part of the second branch, so it cannot appear without a number.
    return turns == 0 ? QStringLiteral("Revisione") : QStringLiteral("Revisione · ") + QString::number(turns);
}

QString AppLocalizationsIt::previewUndoStep(const QString& label) const
{
    return QStringLiteral("Annulla: ") + label;
}

// Joins the same kind of label as previewUndoStep to another lead-in, so "Sposta blocco" reads
// "Ripeti: Sposta blocco".
QString AppLocalizationsIt::previewRedoStep(const QString& label) const
{
    return QStringLiteral("Ripeti: ") + label;
}

QString AppLocalizationsIt::previewPageOf(int page, int pages) const
{
    // Numbered placeholders keep the whole sentence in one literal, so a translation can move the
    // numbers without changing the order of the arg calls. Here 2 and 5 read "Pagina 2 di 5".
    return QStringLiteral("Pagina %1 di %2").arg(page).arg(pages);
}

QString AppLocalizationsIt::previewWordCount(long long words) const
{
    // The count is passed to plural as well as printed, so the noun and the number come from the
    // same value. For 120 the plural wording is "120 parole".
    return plural(words, QStringLiteral("1 parola"), QString::number(words) + QStringLiteral(" parole"));
}

// Only the lead-in is Italian by itself. The text in when must already be in the right language,
// as in "Aggiornato · 5 min fa".
QString AppLocalizationsIt::previewUpToDate(const QString& when) const
{
    return QStringLiteral("Aggiornato · ") + when;
}

// Names a numbered page, while the fixed text reviewStripDocumentPlace names the title and
// details, which have no page number.
QString AppLocalizationsIt::reviewStripPagePlace(int page) const
{
    return QStringLiteral("Pagina ") + QString::number(page);
}

QString AppLocalizationsIt::logEventCount(int events) const
{
    // The noun changes its ending, from "evento" to "eventi", so each form is written out in full
    // and no suffix is added to a shared stem.
    return plural(events, QStringLiteral("1 evento"), QString::number(events) + QStringLiteral(" eventi"));
}

QString AppLocalizationsIt::libraryPageCount(int pages) const
{
    // For 3 pages the plural wording is "3 pagine". The argument is not checked, and a negative
    // count would be printed with its sign.
    return plural(pages, QStringLiteral("1 pagina"), QString::number(pages) + QStringLiteral(" pagine"));
}

} // namespace quillory
