#pragma once

#include <QString>

namespace quillory {

// The user texts of the credentials, the service address, the key check and
// the service status, in Italian and English.
//
// Kept here until the application's localisation table exists; then these
// become accessors of it and this table goes.
struct AccessTexts {
    bool italian;

    // Service status
    QString keyRefused;
    QString maintenance;

    // Service address
    QString unreadableConfigPrefix;  // + path + suffix
    QString unreadableConfigSuffix;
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
    QString serverErrorPrefix; // + status + suffix
    QString serverErrorSuffix;

    QString unreadableConfig(const QString& path) const { return unreadableConfigPrefix + path + unreadableConfigSuffix; }
    QString invalidAddress(const QString& label, const QString& address) const;
    QString serverError(int status) const { return serverErrorPrefix + QString::number(status) + serverErrorSuffix; }

    static const AccessTexts& it();
    static const AccessTexts& en();
};

} // namespace quillory
