#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// card registry, card chrome, tool step, progress, matrix and action cards

TEXT(cardUnavailable, "Scheda non disponibile. Il contenuto ricevuto non è leggibile.")
TEXT(toolStepDone, "Operazione eseguita")
TEXT(toolStepError, "Operazione non riuscita")
TEXT(toolStepInterrupted, "Esito da verificare")
TEXT(toolStepInterruptedDetail,
     "La sessione si è interrotta prima di ricevere l’esito. Controlla il documento prima di ripetere l’operazione.")
TEXT(toolStepRejected, "Operazione non eseguita")
TEXT(toolStepRunning, "Operazione in corso")
TEXT(progressError, "Richiesta non completata")
TEXT(progressRejected, "Richiesta interrotta")
TEXT(progressDone, "Richiesta conclusa")
TEXT(progressWorking, "Lavoro in corso")
TEXT(progressHideSteps, "Nascondi i passaggi")
TEXT(matrixDefaultTitle, "Matrice della sentenza")
TEXT(exportBadge, "PDF")
TEXT(exportOpen, "Apri")
TEXT(exportShowInFolder, "Mostra nella cartella")
TEXT(approvalNeeded, "Approvazione richiesta")
TEXT(approvalApproved, "Approvata")
TEXT(approvalExpired, "Scaduta")
TEXT(approvalRejected, "Rifiutata")
TEXT(approvalApprove, "Approva")
TEXT(approvalReject, "Rifiuta")
TEXT(changeSummaryReverted, "Annullato")
TEXT(changeSummaryUndo, "Annulla")
TEXT(changeSummaryReview, "Rivedi")
TEXT(changeSummaryUndoUnavailable, "Impossibile annullare: la versione precedente non è più disponibile.")

#undef TEXT

QString AppLocalizationsIt::cardRendering(const QString& label) const
{
    return QStringLiteral("Preparazione di ") + label + QStringLiteral("…");
}

QString AppLocalizationsIt::progressShowSteps(long long count) const
{
    return QStringLiteral("Mostra i passaggi (") + QString::number(count) + QStringLiteral(")");
}

QString AppLocalizationsIt::matrixChecked(long long count) const
{
    return plural(count, QStringLiteral("1 voce verificata sul testo"),
                  QString::number(count) + QStringLiteral(" voci verificate sul testo"));
}

QString AppLocalizationsIt::matrixPagesRead(const QString& pages) const
{
    return QStringLiteral("pagine lette: ") + pages;
}

QString AppLocalizationsIt::exportPages(long long count) const
{
    return plural(count, QStringLiteral("1 pagina"), QString::number(count) + QStringLiteral(" pagine"));
}

QString AppLocalizationsIt::exportSizeKb(long long kilobytes) const
{
    return QString::number(kilobytes) + QStringLiteral(" KB");
}

QString AppLocalizationsIt::changeSummaryTitle(long long count) const
{
    return plural(count, QStringLiteral("Modificata 1 pagina"),
                  QStringLiteral("Modificate ") + QString::number(count) + QStringLiteral(" pagine"));
}

QString AppLocalizationsIt::changeSummaryPage(long long number) const
{
    return QStringLiteral("Pagina ") + QString::number(number);
}

} // namespace quillory
