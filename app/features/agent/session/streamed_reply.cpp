#include "features/agent/session/streamed_reply.h"

#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_transcript.h"

namespace quillory {

StreamedReply::StreamedReply(std::shared_ptr<ChatTranscript> chat, std::shared_ptr<ChatClock> clock,
    std::function<void(const QString&)> onClosed)
    : chat_(std::move(chat)), clock_(std::move(clock)), onClosed_(std::move(onClosed))
{
}

void StreamedReply::add(const QString& piece)
{
    buffer_ += piece;
    if (!messageId_) {
        messageId_ = clock_->id(u"a");
        createdAt_ = clock_->stamp();
        // A copy of its own: appending to a text that shares our buffer would copy it whole.
        chat_->add(ChatCards::reply(*messageId_, createdAt_, QString(buffer_.constData(), buffer_.size()), true));
        return;
    }
    // In place: the message's text is not shared with our buffer, so it grows
    // without being copied whole.
    chat_->appendText(*messageId_, piece);
}

void StreamedReply::close()
{
    if (messageId_) {
        const QString id = *messageId_;
        const QString text = buffer_;
        chat_->replace(id, ChatCards::reply(id, createdAt_, text, false));
        chat_->stopStreaming(id);
        messageId_.reset();
        buffer_.clear();
        if (onClosed_)
            onClosed_(text);
        return;
    }
    messageId_.reset();
    buffer_.clear();
}

} // namespace quillory
