#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// self-update: release check, installer, update entry and dialog

TEXT(updateTheApp, "Update the app")
TEXT(updateRestarting, "Restarting to update…")
TEXT(updateNeedsAttention, "Update needs attention")
TEXT(updateReadyToInstall,
     "The new version is downloaded and verified. The app closes, updates and reopens by itself: your work is saved first.")
TEXT(updateWhatsNew, "What's new")
TEXT(updateLater, "Later")
TEXT(updateTryAgain, "Try again")
TEXT(updateRestartAndUpdate, "Restart and update")
TEXT(updatesSection, "Updates")
TEXT(updateInstalledVersion, "Installed version")
TEXT(updateOffHelp, "This version does not update itself.")
TEXT(updateCheckingHelp, "Checking for updates…")
TEXT(updateUnreachableHelp, "Cannot reach the update server: trying again later.")
TEXT(updateUpToDateHelp, "The app is up to date: it checks by itself every half hour.")
TEXT(updateCheckNow, "Check now")

QString AppLocalizationsEn::updateDownloading(int percent) const
{
    return QStringLiteral("Downloading the update… ") + QString::number(percent) + QStringLiteral("%");
}

QString AppLocalizationsEn::updateAvailable(const QString& version) const
{
    return QStringLiteral("Version ") + version + QStringLiteral(" available");
}

QString AppLocalizationsEn::updateDialogTitle(const QString& version) const
{
    return QStringLiteral("Version ") + version;
}

QString AppLocalizationsEn::updateNotWritable(const QString& folder) const
{
    return QStringLiteral("The app cannot update itself: the folder ") + folder +
           QStringLiteral(" cannot be changed. Move it to a folder of your own and reopen it, or install the new "
                          "version by hand.");
}

QString AppLocalizationsEn::updateLastAttemptFailed(const QString& logPath) const
{
    return QStringLiteral("The last update did not complete: the app is still the previous version. You can try "
                          "again; the details are in ") +
           logPath + QStringLiteral(".");
}

QString AppLocalizationsEn::updateChatsRunning(int count) const
{
    return plural(count, QStringLiteral("A chat is still working: restarting stops it."),
                  QString::number(count) + QStringLiteral(" chats are still working: restarting stops them."));
}

QString AppLocalizationsEn::updateVersionReady(const QString& version) const
{
    return QStringLiteral("Version ") + version + QStringLiteral(" is ready: restart the app to install it.");
}

QString AppLocalizationsEn::updateVersionAndBuild(const QString& version, qint64 build) const
{
    return version + QStringLiteral(" (build ") + QString::number(build) + QStringLiteral(")");
}

#undef TEXT

} // namespace quillory
