#include "ui/chat/bubble_texts.h"

#include "features/agent/chat/attachments_line.h"
#include "features/agent/domain/source_reference.h"
#include "l10n/app_localizations.h"
#include "ui/common/source_label.h"

namespace quillory {

BubbleTexts bubbleTexts(const AppLocalizations& l10n, const ChatMessage& message)
{
    BubbleTexts out;
    out.copyable = !message.isStreaming() && !message.text.trimmed().isEmpty();
    // Nothing to copy while a reply streams: reading the whole growing text
    // at every delta would cost more than drawing it.
    if (!out.copyable)
        return out;
    if (message.author.isUser())
        out.copyText = AttachmentsLine::promptOf(message.text);
    else
        out.copyText = SourceReference::readable(
            message.text, [&l10n](const SourceReference& reference) { return sourceLabel(l10n, reference); });
    return out;
}

} // namespace quillory
