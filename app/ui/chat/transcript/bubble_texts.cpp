#include "ui/chat/transcript/bubble_texts.h"

#include "features/agent/chat/attachments_line.h"
#include "features/agent/domain/source_reference.h"
#include "l10n/app_localizations.h"
#include "ui/common/source_label.h"

#include <algorithm>

namespace quillory {

bool bubbleCopyable(const ChatMessage& message)
{
    // Nothing to copy while a reply streams: reading the whole growing text
    // at every delta would cost more than drawing it.
    if (message.isStreaming())
        return false;
    return std::any_of(message.text.cbegin(), message.text.cend(), [](QChar c) { return !c.isSpace(); });
}

QString bubbleCopyText(const AppLocalizations& l10n, bool isUser, const QString& text)
{
    if (isUser)
        return AttachmentsLine::promptOf(text);
    return SourceReference::readable(text, [&l10n](const SourceReference& reference) { return sourceLabel(l10n, reference); });
}

BubbleTexts bubbleTexts(const AppLocalizations& l10n, const ChatMessage& message)
{
    BubbleTexts out;
    out.copyable = bubbleCopyable(message);
    if (out.copyable)
        out.copyText = bubbleCopyText(l10n, message.author.isUser(), message.text);
    return out;
}

} // namespace quillory
