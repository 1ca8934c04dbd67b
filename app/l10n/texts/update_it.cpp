#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// self-update: release check, installer, update entry and dialog

TEXT(updateTheApp, "Aggiorna l'app")
TEXT(updateRestarting, "Riavvio per aggiornare…")
TEXT(updateNeedsAttention, "Aggiornamento da completare")
TEXT(updateReadyToInstall,
     "La nuova versione è scaricata e verificata. L'app si chiude, si aggiorna e si riapre da sola: il lavoro è salvato "
     "prima.")
TEXT(updateWhatsNew, "Novità")
TEXT(updateLater, "Più tardi")
TEXT(updateTryAgain, "Riprova")
TEXT(updateRestartAndUpdate, "Riavvia e aggiorna")
TEXT(updatesSection, "Aggiornamenti")
TEXT(updateInstalledVersion, "Versione installata")
TEXT(updateOffHelp, "Questa versione non si aggiorna da sola.")
TEXT(updateCheckingHelp, "Controllo gli aggiornamenti…")
TEXT(updateUnreachableHelp, "Non riesco a raggiungere il servizio degli aggiornamenti: riprovo più tardi.")
TEXT(updateUpToDateHelp, "L'app è aggiornata: controlla da sola ogni mezz'ora.")
TEXT(updateCheckNow, "Controlla ora")

QString AppLocalizationsIt::updateDownloading(int percent) const
{
    return QStringLiteral("Scarico l'aggiornamento… ") + QString::number(percent) + QStringLiteral("%");
}

QString AppLocalizationsIt::updateAvailable(const QString& version) const
{
    return QStringLiteral("Versione ") + version + QStringLiteral(" disponibile");
}

QString AppLocalizationsIt::updateDialogTitle(const QString& version) const
{
    return QStringLiteral("Versione ") + version;
}

QString AppLocalizationsIt::updateNotWritable(const QString& folder) const
{
    return QStringLiteral("L'app non può aggiornarsi da sola: la cartella ") + folder +
           QStringLiteral(" non è modificabile. Spostala in una cartella tua e riaprila, o installa la nuova versione "
                          "a mano.");
}

QString AppLocalizationsIt::updateLastAttemptFailed(const QString& logPath) const
{
    return QStringLiteral("L'ultimo aggiornamento non è andato a buon fine: l'app è rimasta alla versione precedente. "
                          "Puoi riprovare; i dettagli sono in ") +
           logPath + QStringLiteral(".");
}

QString AppLocalizationsIt::updateChatsRunning(int count) const
{
    return plural(count, QStringLiteral("Una conversazione è ancora in corso: il riavvio la interrompe."),
                  QString::number(count) + QStringLiteral(" conversazioni sono ancora in corso: il riavvio le interrompe."));
}

QString AppLocalizationsIt::updateVersionReady(const QString& version) const
{
    return QStringLiteral("La versione ") + version + QStringLiteral(" è pronta: riavvia l'app per installarla.");
}

QString AppLocalizationsIt::updateVersionAndBuild(const QString& version, qint64 build) const
{
    return version + QStringLiteral(" (revisione ") + QString::number(build) + QStringLiteral(")");
}

#undef TEXT

} // namespace quillory
