#pragma once

#include "l10n/app_localizations.h"

#include <QString>

#include <memory>

namespace quillory {

// The user texts of the credentials, the service address, the key check and
// the service status, taken from one string set. A value, so coroutines can
// hold it across their waits.
struct AccessTexts {
    std::shared_ptr<const AppLocalizations> l10n;
    bool italian = true;

    // Service status
    QString keyRefused;
    QString maintenance;

    // Service address
    QString missingKey;
    QString addressFromEnvironment;

    // Failed requests without a reply
    QString notRunningHere;
    QString cannotReachInternet;
    QString secureConnectionFailed;
    QString noAnswerInTime;
    QString cannotReachAgent;
    QString unexpected;

    // Replies that are not a success
    QString requestNotAccepted;

    QString unreadableConfig(const QString& path) const { return l10n->configUnreadable(path); }
    QString invalidAddress(const QString& label, const QString& address) const
    {
        return l10n->configAddressInvalid(label, address);
    }
    QString serverError(int status) const { return l10n->serverAnsweredError(status); }

    static AccessTexts from(std::shared_ptr<const AppLocalizations> l10n);
    // The texts of the string set's language.
    static const AccessTexts& of(const AppLocalizations& l10n);
    static const AccessTexts& it();
    static const AccessTexts& en();
};

} // namespace quillory
