/*
 * Lists the texts of the shell, sign-in, sidebar and settings as two macros that take another
 * macro as their parameter. The code that expands a list passes its own TEXT or FORMAT, and that
 * macro is applied to each entry in order, so one list can yield different code at each use. The
 * header defines no strings and includes nothing, so the types named in the entries must be known
 * where a list is expanded. An accessor's name and parameters have to agree between these lists
 * and both wording files.
 */
#pragma once

// Texts of the shell, sidebar, sign-in, access gate and settings.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_shell_it.cpp and ui_shell_en.cpp beside this file.

#define QUILLORY_UI_SHELL_FIXED_TEXTS(TEXT)                                                                           \
    /* sign-in form and access dialog */                                                                           \
    TEXT(signInTitle)                                                                                              \
    TEXT(signInIntro)                                                                                              \
    TEXT(accessKeyLabel)                                                                                           \
    TEXT(showKey)                                                                                                  \
    TEXT(hideKey)                                                                                                  \
    TEXT(vaultUnavailable)                                                                                         \
    TEXT(supervisionNotice)                                                                                        \
    TEXT(supervisionNoticeRead)                                                                                    \
    TEXT(activateOnThisComputer)                                                                                   \
    TEXT(checkingKey)                                                                                              \
    /* access gate: the service banner and its details */                                                         \
    TEXT(serviceUnavailableTitle)                                                                                  \
    TEXT(serviceUnavailableText)                                                                                   \
    TEXT(maintenanceDefaultText)                                                                                   \
    TEXT(bannerDetails)                                                                                            \
    TEXT(bannerTryAgain)                                                                                           \
    /* sidebar */                                                                                                  \
    TEXT(brandName)                                                                                                \
    TEXT(hideSidebar)                                                                                              \
    TEXT(searchChats)                                                                                              \
    TEXT(sidebarLibrary)                                                                                           \
    TEXT(filterChats)                                                                                              \
    TEXT(projectsCaption)                                                                                          \
    TEXT(newProject)                                                                                               \
    TEXT(newProjectHint)                                                                                           \
    TEXT(createProject)                                                                                            \
    TEXT(settingsButton)                                                                                           \
    TEXT(noChats)                                                                                                  \
    TEXT(showLessChats)                                                                                            \
    TEXT(showMoreChats)                                                                                            \
    TEXT(waitingForApproval)                                                                                       \
    TEXT(deleteChat)                                                                                               \
    TEXT(chatMenuRename)                                                                                           \
    TEXT(chatMenuDelete)                                                                                           \
    TEXT(renameChatTitle)                                                                                          \
    TEXT(agentReady)                                                                                               \
    /* the side panel over the chat */                                                                             \
    TEXT(sidePanelRegion)                                                                                          \
    /* settings */                                                                                                 \
    TEXT(showSidebar)                                                                                              \
    TEXT(settingsTitle)                                                                                            \
    TEXT(appearanceSection)                                                                                        \
    TEXT(themeRow)                                                                                                 \
    TEXT(themeSystem)                                                                                              \
    TEXT(themeLight)                                                                                               \
    TEXT(themeDark)                                                                                                \
    TEXT(languageRow)                                                                                              \
    TEXT(languageItalian)                                                                                          \
    TEXT(agentSection)                                                                                             \
    TEXT(serverRow)                                                                                                \
    TEXT(serverHelp)                                                                                               \
    TEXT(replaceKey)                                                                                               \
    TEXT(enterKey)                                                                                                 \
    TEXT(keyEnteredHelp)                                                                                           \
    TEXT(keyMissingHelp)                                                                                           \
    TEXT(connectionRow)                                                                                            \
    TEXT(resetConnection)                                                                                          \
    TEXT(resetConnectionHelp)                                                                                      \
    TEXT(connectionResetDone)                                                                                      \
    TEXT(toolsRow)                                                                                                 \
    TEXT(toolsNoApproval)                                                                                          \
    TEXT(chatComponentsRow)                                                                                        \
    TEXT(whatsappSection)                                                                                          \
    TEXT(whatsappConnected)                                                                                        \
    TEXT(connectWhatsapp)                                                                                          \
    TEXT(whatsappHelp)                                                                                             \
    TEXT(whatsappScanHint)                                                                                         \
    TEXT(shortcutsSection)

// The parentheses around parameters and samples keep their commas from splitting the macro
// arguments, so toolsApproval still passes exactly three. They also let an expansion write the
// name followed by the second argument as a declaration, or by the third as a call. The samples
// must therefore fit the parameters in number, order and type. Every line but the last ends in a
// backslash, so an entry added at the end needs one on the line before it. Notes inside the list
// must stay block comments, because a line comment would swallow the entries after it.
#define QUILLORY_UI_SHELL_FORMATTED_TEXTS(FORMAT)                                                                     \
    /* sign-in form */                                                                                             \
    FORMAT(accessKeyFormError, (const QString& prefix), (QStringLiteral("jlv_")))                                 \
    /* sidebar */                                                                                                  \
    FORMAT(newChatInProject, (const QString& project), (QStringLiteral("Studio Rossi")))                          \
    FORMAT(chatsRunning, (int count), (2))                                                                         \
    /* settings */                                                                                                 \
    FORMAT(documentToolCount, (int count), (18))                                                                   \
    FORMAT(toolsApproval, (int count, const QString& descriptions), (1, QStringLiteral("Elimino la pagina")))     \
    FORMAT(componentCount, (int count), (14))                                                                      \
    FORMAT(componentsHelp, (const QString& labels), (QStringLiteral("Operazione, Pagina")))
