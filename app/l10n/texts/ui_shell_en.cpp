/*
 * Supplies the English wording for sign-in, the service banner, the sidebar and the settings. Most
 * accessors return a literal defined through the TEXT macro. The ones at the end insert a caller's
 * text or count, and they add the surrounding spaces and punctuation themselves, so callers pass
 * bare values. Nothing is stored between calls, and no argument is checked.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// The preprocessor pastes value straight into QStringLiteral, so a long text may be split into
// adjacent literals, which the compiler joins into one string. Each piece needs its own space at
// the break, or two words run together. Commas inside the quotes do not split the macro argument.
#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// shell, sidebar, sign-in, access gate and settings

TEXT(signInTitle, "Sign in to Jelvor")
TEXT(signInIntro, "Enter the key from your administrator. Each key is bound to one computer.")
TEXT(accessKeyLabel, "Access key")
TEXT(showKey, "Show key")
TEXT(hideKey, "Hide key")
TEXT(vaultUnavailable, "The protected credential store is unavailable. Unlock it and try again.")
TEXT(supervisionNotice,
     "The administrator can see presence, sections used, request type, duration and outcome. When enabled on the "
     "service, supervision includes submitted request text. Drafts, keystrokes and attachments are not copied into "
     "analytics. Retention is limited by the service configuration; documents remain saved on your computer.")
TEXT(supervisionNoticeRead, "I have read the supervision notice")
TEXT(activateOnThisComputer, "Activate on this computer")
TEXT(checkingKey, "Checking the key…")

TEXT(serviceUnavailableTitle, "Service connection unavailable")
TEXT(serviceUnavailableText,
     "The service status could not be verified. Local work remains available; check your connection and try again.")
TEXT(maintenanceDefaultText, "New requests are temporarily suspended. Saved work remains available on this computer.")
TEXT(bannerDetails, "Details")
TEXT(bannerTryAgain, "Try again")

TEXT(brandName, "Jelvor")
TEXT(hideSidebar, "Hide sidebar")
TEXT(searchChats, "Search chats")
TEXT(sidebarLibrary, "Library")
TEXT(filterChats, "Filter chats")
TEXT(projectsCaption, "Projects")
TEXT(newProject, "New project")
TEXT(newProjectHint, "e.g. Acme Corp")
TEXT(createProject, "Create")
TEXT(settingsButton, "Settings")
TEXT(noChats, "No chats")
TEXT(showLessChats, "Show less")
TEXT(showMoreChats, "Show more")
TEXT(waitingForApproval, "Waiting for your approval")
TEXT(deleteChat, "Delete chat")
TEXT(chatMenuRename, "Rename")
TEXT(chatMenuDelete, "Delete")
TEXT(renameChatTitle, "Rename chat")
TEXT(agentReady, "Agent ready")
TEXT(sidePanelRegion, "Side panel")

TEXT(showSidebar, "Show sidebar")
TEXT(settingsTitle, "Settings")
TEXT(appearanceSection, "Appearance")
TEXT(themeRow, "Theme")
TEXT(themeSystem, "System")
TEXT(themeLight, "Light")
TEXT(themeDark, "Dark")
TEXT(languageRow, "Language")
TEXT(languageItalian, "Italiano")
TEXT(agentSection, "Agent")
TEXT(serverRow, "Server")
TEXT(serverHelp, "The agent runs on a self-hosted server.")
TEXT(replaceKey, "Replace")
TEXT(enterKey, "Enter")
TEXT(keyEnteredHelp, "Key entered. If you received a new one, replace it.")
TEXT(keyMissingHelp, "The personal key you received to use the agent: you enter it only once.")
TEXT(connectionRow, "Jelvor connection")
TEXT(resetConnection, "Reset")
TEXT(resetConnectionHelp, "Use the app's default server while keeping the access key.")
TEXT(connectionResetDone, "Connection reset. The access key was kept.")
TEXT(toolsRow, "Tools")
TEXT(toolsNoApproval, "The agent edits the document through dedicated tools.")
TEXT(chatComponentsRow, "Chat components")
TEXT(whatsappSection, "WhatsApp")
TEXT(whatsappConnected, "Connected")
TEXT(connectWhatsapp, "Connect WhatsApp")
TEXT(whatsappHelp, "Text messages and appointments through the agent, with the session saved on this computer.")
TEXT(whatsappScanHint, "Scan the QR in WhatsApp > Linked devices")
TEXT(shortcutsSection, "Keyboard shortcuts")

#undef TEXT

QString AppLocalizationsEn::accessKeyFormError(const QString& prefix) const
{
    // The full stop follows the prefix directly, so the prefix is shown exactly as passed. The
    // text only reports the expected form; the key itself is not tested here.
    return QStringLiteral("Enter a complete Jelvor key starting with ") + prefix + QStringLiteral(".");
}

// The project name closes the sentence, so "Studio Rossi" gives "New chat in Studio Rossi". An
// empty name would leave the sentence ending in "in ".
QString AppLocalizationsEn::newChatInProject(const QString& project) const
{
    return QStringLiteral("New chat in ") + project;
}

QString AppLocalizationsEn::chatsRunning(int count) const
{
    // The count stands inside the phrase, so both forms are complete phrases: "1 chat running"
    // and, for 2, "2 chats running".
    return plural(count, QStringLiteral("1 chat running"), QString::number(count) + QStringLiteral(" chats running"));
}

QString AppLocalizationsEn::documentToolCount(int count) const
{
    return plural(count, QStringLiteral("1 document tool"), QString::number(count) + QStringLiteral(" document tools"));
}

// Puts the descriptions between a fixed opening and a verb that agrees with count. The count is
// not shown, so it has to match the number of descriptions the caller joined, or the verb will not
// agree with them. The fixed text toolsNoApproval has the same opening without the approval
// clause.
QString AppLocalizationsEn::toolsApproval(int count, const QString& descriptions) const
{
    // Both endings start with a space because they follow the descriptions directly. The call to
    // plural covers only the ending, so the opening and the descriptions are the same for any
    // count.
    return QStringLiteral("The agent edits the document through dedicated tools; ") + descriptions +
           plural(count, QStringLiteral(" asks for your approval first."), QStringLiteral(" ask for your approval first."));
}

QString AppLocalizationsEn::componentCount(int count) const
{
    // For 14 the plural wording is "14 components". The number is converted with QString::number
    // and so carries no grouping or language rules.
    return plural(count, QStringLiteral("1 component"), QString::number(count) + QStringLiteral(" components"));
}

// The labels arrive already joined into one string, and the full stop is added here. A list that
// ends with its own full stop would show two.
QString AppLocalizationsEn::componentsHelp(const QString& labels) const
{
    return QStringLiteral("What the agent can show in the chat: ") + labels + QStringLiteral(".");
}

} // namespace quillory
