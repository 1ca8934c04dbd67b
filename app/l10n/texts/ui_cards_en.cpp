#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// card registry, card chrome, tool step, progress, matrix and action cards

// The card fallback, the tool step's and the progress card's statuses (but
// "Working") are the same Italian texts in both sets.
TEXT(cardUnavailable, "Scheda non disponibile. Il contenuto ricevuto non è leggibile.")
TEXT(toolStepDone, "Operazione completata")
TEXT(toolStepError, "Operazione non riuscita")
TEXT(toolStepInterrupted, "Esito da verificare")
TEXT(toolStepInterruptedDetail,
     "La sessione si è interrotta prima di ricevere l’esito. Controlla il documento prima di ripetere l’operazione.")
TEXT(toolStepRejected, "Operazione non eseguita")
TEXT(toolStepRunning, "Operazione in corso")
TEXT(progressError, "Richiesta non completata")
TEXT(progressRejected, "Richiesta interrotta")
TEXT(progressDone, "Richiesta conclusa")
TEXT(progressWorking, "Working")
TEXT(progressHideSteps, "Nascondi i passaggi")
TEXT(matrixDefaultTitle, "Judgment matrix")
TEXT(exportBadge, "PDF")
TEXT(exportOpen, "Open")
TEXT(exportShowInFolder, "Show in folder")
TEXT(approvalNeeded, "Approval needed")
TEXT(approvalApproved, "Approved")
TEXT(approvalExpired, "Expired")
TEXT(approvalRejected, "Rejected")
TEXT(approvalApprove, "Approve")
TEXT(approvalReject, "Reject")
TEXT(changeSummaryReverted, "Reverted")
TEXT(changeSummaryUndo, "Undo")
TEXT(changeSummaryReview, "Review")
TEXT(changeSummaryUndoUnavailable, "Can't undo: the earlier version is no longer available.")

#undef TEXT

QString AppLocalizationsEn::cardRendering(const QString& label) const
{
    return QStringLiteral("Rendering ") + label + QStringLiteral("…");
}

QString AppLocalizationsEn::progressShowSteps(long long count) const
{
    return QStringLiteral("Mostra i passaggi (") + QString::number(count) + QStringLiteral(")");
}

QString AppLocalizationsEn::matrixChecked(long long count) const
{
    return plural(count, QStringLiteral("1 entry checked against the text"),
                  QString::number(count) + QStringLiteral(" entries checked against the text"));
}

QString AppLocalizationsEn::matrixPagesRead(const QString& pages) const
{
    return QStringLiteral("pages read: ") + pages;
}

QString AppLocalizationsEn::exportPages(long long count) const
{
    return plural(count, QStringLiteral("1 page"), QString::number(count) + QStringLiteral(" pages"));
}

QString AppLocalizationsEn::exportSizeKb(long long kilobytes) const
{
    return QString::number(kilobytes) + QStringLiteral(" KB");
}

QString AppLocalizationsEn::changeSummaryTitle(long long count) const
{
    return plural(count, QStringLiteral("Edited 1 page"),
                  QStringLiteral("Edited ") + QString::number(count) + QStringLiteral(" pages"));
}

QString AppLocalizationsEn::changeSummaryPage(long long number) const
{
    return QStringLiteral("Page ") + QString::number(number);
}

} // namespace quillory
