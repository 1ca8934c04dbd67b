#pragma once

// Texts of the chat view, composer, chat header, new chat, file drop, message actions, pairing overlay.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_chat_it.cpp and ui_chat_en.cpp beside this file.

#define QUILLORY_UI_CHAT_FIXED_TEXTS(TEXT)                                                                            \
    /* empty thread and new chat: the title and the suggested prompts */                                           \
    TEXT(chatWhatToWrite)                                                                                          \
    TEXT(chatSuggestionPolish)                                                                                     \
    TEXT(chatSuggestionOverview)                                                                                   \
    TEXT(chatSuggestionShowPage)                                                                                   \
    TEXT(chatSuggestionDeleteLast)                                                                                 \
    TEXT(chatSuggestionEstimate)                                                                                   \
    TEXT(chatCreateSuggestionProposal)                                                                             \
    TEXT(chatCreateSuggestionOnePager)                                                                             \
    /* composer */                                                                                                 \
    TEXT(composerWorking)                                                                                          \
    TEXT(composerHint)                                                                                             \
    TEXT(composerAttach)                                                                                           \
    TEXT(composerSend)                                                                                             \
    TEXT(composerNoDocument)                                                                                       \
    TEXT(composerDocumentTooltip)                                                                                  \
    TEXT(composerNoDocumentEntry)                                                                                  \
    /* chat header and thread menu */                                                                              \
    TEXT(chatShowSidebar)                                                                                          \
    TEXT(chatShowPanel)                                                                                            \
    TEXT(chatHidePanel)                                                                                            \
    TEXT(chatActions)                                                                                              \
    TEXT(chatRename)                                                                                               \
    TEXT(chatRenameTitle)                                                                                          \
    TEXT(chatDiagnostics)                                                                                          \
    TEXT(chatClear)                                                                                                \
    TEXT(chatDelete)                                                                                               \
    /* new chat */                                                                                                 \
    TEXT(newChatProject)                                                                                           \
    TEXT(newChatHint)                                                                                              \
    TEXT(newChatCardPolish)                                                                                        \
    TEXT(newChatCardOverview)                                                                                      \
    TEXT(newChatCardProposal)                                                                                      \
    TEXT(newChatCardOnePager)                                                                                      \
    /* file drop */                                                                                                \
    TEXT(dropTitle)                                                                                                \
    TEXT(dropHelp)                                                                                                 \
    /* message actions */                                                                                          \
    TEXT(messageCopy)                                                                                              \
    TEXT(messageCopied)                                                                                            \
    /* the transcript as a screen reader names it */                                                              \
    TEXT(transcriptName)                                                                                           \
    /* WhatsApp pairing overlay */                                                                                 \
    TEXT(whatsappTitle)                                                                                            \
    TEXT(whatsappClose)                                                                                            \
    TEXT(whatsappScan)                                                                                             \
    TEXT(whatsappWaiting)

#define QUILLORY_UI_CHAT_FORMATTED_TEXTS(FORMAT)                                                                      \
    /* empty thread, composer, chat header, new chat */                                                            \
    FORMAT(chatWhatToDoWith, (const QString& title), (QStringLiteral("Parere")))                                   \
    FORMAT(composerDocumentPage, (const QString& title, int page), (QStringLiteral("Parere"), 3))                  \
    FORMAT(chatNewChatIn, (const QString& project), (QStringLiteral("Studio")))                                    \
    FORMAT(newChatHintFor, (const QString& title), (QStringLiteral("Parere")))                                     \
    /* said aloud when a reply has ended: its first sentence */                                                    \
    FORMAT(replyFinished, (const QString& firstSentence), (QStringLiteral("Ecco la bozza.")))                      \
    /* files left out of a drop or a pick: count, the names part, then the accepted types or the limit in MB */    \
    FORMAT(leftOutUnsupported, (int count, const QString& names, const QString& accepted),                         \
           (5, QStringLiteral("a.exe, b.zip, c.mp3…"), QStringLiteral("pdf, p7m")))                                \
    FORMAT(leftOutTooLarge, (int count, const QString& names, int megabytes), (1, QStringLiteral("scan.pdf"), 140)) \
    FORMAT(leftOutUnreadable, (int count, const QString& names), (3, QStringLiteral("a.pdf, b.pdf, c.pdf")))
