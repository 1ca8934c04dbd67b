#pragma once

// What the transcript's bubble builder works out of a message besides its
// element: the text a Copy puts on the clipboard, and whether there is one.

#include "features/agent/chat/chat_message.h"

#include <QString>

namespace quillory {

class AppLocalizations;

struct BubbleTexts {
    // The user's prompt without its attachments line; the agent's text with
    // citations and source links as plain readable labels; empty when the
    // message cannot be copied.
    QString copyText;
    // Not streaming, and the text is not blank.
    bool copyable = false;
};

BubbleTexts bubbleTexts(const AppLocalizations& l10n, const ChatMessage& message);

// The two halves of it: whether a Copy is offered, and the text it copies
// (worked out when asked, since a long reply takes a while to read through).
bool bubbleCopyable(const ChatMessage& message);
QString bubbleCopyText(const AppLocalizations& l10n, bool isUser, const QString& text);

} // namespace quillory
