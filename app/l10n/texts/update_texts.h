#pragma once

// Texts of the self-update: release check, installer, update entry and dialog.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in update_it.cpp and update_en.cpp beside this file.

#define QUILLORY_UPDATE_FIXED_TEXTS(TEXT)                                                                              \
    /* update entry of the sidebar */                                                                              \
    TEXT(updateTheApp)                                                                                              \
    TEXT(updateRestarting)                                                                                          \
    TEXT(updateNeedsAttention)                                                                                      \
    /* update dialog */                                                                                             \
    TEXT(updateReadyToInstall)                                                                                      \
    TEXT(updateWhatsNew)                                                                                            \
    TEXT(updateLater)                                                                                               \
    TEXT(updateTryAgain)                                                                                            \
    TEXT(updateRestartAndUpdate)                                                                                    \
    /* updates section of the settings */                                                                           \
    TEXT(updatesSection)                                                                                            \
    TEXT(updateInstalledVersion)                                                                                    \
    TEXT(updateOffHelp)                                                                                             \
    TEXT(updateCheckingHelp)                                                                                        \
    TEXT(updateUnreachableHelp)                                                                                     \
    TEXT(updateUpToDateHelp)                                                                                        \
    TEXT(updateCheckNow)

#define QUILLORY_UPDATE_FORMATTED_TEXTS(FORMAT)                                                                        \
    /* update entry of the sidebar */                                                                              \
    FORMAT(updateDownloading, (int percent), (13))                                                                  \
    FORMAT(updateAvailable, (const QString& version), (QStringLiteral("2.0.0")))                                   \
    /* update dialog */                                                                                             \
    FORMAT(updateDialogTitle, (const QString& version), (QStringLiteral("2.0.0")))                                 \
    FORMAT(updateNotWritable, (const QString& folder), (QStringLiteral("C:\\Program Files\\Quillory")))            \
    FORMAT(updateLastAttemptFailed, (const QString& logPath), (QStringLiteral("C:\\Users\\u\\update.log")))       \
    FORMAT(updateChatsRunning, (int count), (2))                                                                    \
    /* updates section of the settings */                                                                           \
    FORMAT(updateVersionReady, (const QString& version), (QStringLiteral("2.0.0")))                                \
    FORMAT(updateVersionAndBuild, (const QString& version, qint64 build), (QStringLiteral("1.4.0"), 14))
