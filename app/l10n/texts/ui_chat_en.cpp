#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// chat view, composer, chat header, new chat, file drop, message actions, pairing overlay

TEXT(chatWhatToWrite, "What should we write?")
TEXT(chatSuggestionPolish, "Make page 3 more premium and reduce the amount of text")
TEXT(chatSuggestionOverview, "Give me an overview of the document")
TEXT(chatSuggestionShowPage, "Show me page 2")
TEXT(chatSuggestionDeleteLast, "Delete the last page")
TEXT(chatSuggestionEstimate, "Estimate the ROI")
TEXT(chatCreateSuggestionProposal, "Draft a one-page proposal for a new client")
TEXT(chatCreateSuggestionOnePager, "Write a team one-pager")
TEXT(composerWorking, "Working")
TEXT(composerHint, "Ask for a change, or describe a document…")
TEXT(composerAttach, "Attach documents or images")
TEXT(composerSend, "Send  ·  Enter")
TEXT(composerNoDocument, "No document")
TEXT(composerDocumentTooltip, "Document the agent edits")
TEXT(composerNoDocumentEntry, "No document · let the agent create one")
TEXT(chatShowSidebar, "Show sidebar")
TEXT(chatShowPanel, "Show side panel")
TEXT(chatHidePanel, "Hide side panel")
TEXT(chatActions, "Chat actions")
TEXT(chatRename, "Rename")
TEXT(chatRenameTitle, "Rename chat")
TEXT(chatDiagnostics, "Diagnostics")
TEXT(chatClear, "Clear conversation")
TEXT(chatDelete, "Delete chat")
TEXT(newChatProject, "Project")
TEXT(newChatHint, "Describe the document you need…")
TEXT(newChatCardPolish, "Polish a page")
TEXT(newChatCardOverview, "Overview")
TEXT(newChatCardProposal, "New proposal")
TEXT(newChatCardOnePager, "Team one-pager")
TEXT(dropTitle, "Drop files to add them to this chat")
TEXT(dropHelp, "PDF, signed .p7m, DOCX, TXT and scans · several files or a whole folder")
TEXT(messageCopy, "Copy")
TEXT(messageCopied, "Copied")
TEXT(transcriptName, "Conversation")
TEXT(whatsappTitle, "WhatsApp")
TEXT(whatsappClose, "Close")
TEXT(whatsappScan, "Scan the QR in WhatsApp > Linked devices")
TEXT(whatsappWaiting, "Waiting for connection")

#undef TEXT

QString AppLocalizationsEn::chatWhatToDoWith(const QString& title) const
{
    return QStringLiteral("What should we do with ") + title + QStringLiteral("?");
}

QString AppLocalizationsEn::composerDocumentPage(const QString& title, int page) const
{
    return title + QStringLiteral(" · p. ") + QString::number(page);
}

QString AppLocalizationsEn::chatNewChatIn(const QString& project) const
{
    return QStringLiteral("New chat in ") + project;
}

QString AppLocalizationsEn::newChatHintFor(const QString& title) const
{
    return QStringLiteral("Ask for a change to ") + title + QStringLiteral("…");
}

QString AppLocalizationsEn::leftOutUnsupported(int count, const QString& names, const QString& accepted) const
{
    return QStringLiteral("Not attached (") + QString::number(count) + QStringLiteral("): ") + names
        + QStringLiteral(". Accepted: ") + accepted + QStringLiteral(".");
}

QString AppLocalizationsEn::leftOutTooLarge(int count, const QString& names, int megabytes) const
{
    return QStringLiteral("Files too large (") + QString::number(count) + QStringLiteral("): ") + names
        + QStringLiteral(". At most ") + QString::number(megabytes)
        + QStringLiteral(" MB can be attached at a time, counting those already attached.");
}

QString AppLocalizationsEn::replyFinished(const QString& firstSentence) const
{
    return QStringLiteral("Reply finished: ") + firstSentence;
}

QString AppLocalizationsEn::leftOutUnreadable(int count, const QString& names) const
{
    return QStringLiteral("Files not read (") + QString::number(count) + QStringLiteral("): ") + names
        + QStringLiteral(". They may be open in another program: close them and try again.");
}

} // namespace quillory
