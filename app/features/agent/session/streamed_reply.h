#pragma once

#include "core/time/date_time.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class ChatClock;
class ChatTranscript;

// Writes the agent's text, piece by piece, into one growing reply message of
// a thread's transcript; anything else that comes between (a card, a tool
// call, the end) closes it, so later text becomes a new message below.
class StreamedReply {
public:
    // onClosed gets the whole text of each reply message when it closes.
    StreamedReply(std::shared_ptr<ChatTranscript> chat, std::shared_ptr<ChatClock> clock,
        std::function<void(const QString&)> onClosed);

    void add(const QString& piece);
    // Finishes the current message, if any.
    void close();

    bool isOpen() const { return messageId_.has_value(); }
    const std::optional<QString>& messageId() const { return messageId_; }

private:
    std::shared_ptr<ChatTranscript> chat_;
    std::shared_ptr<ChatClock> clock_;
    std::function<void(const QString&)> onClosed_;
    QString buffer_;
    std::optional<QString> messageId_;
    DateTime createdAt_;
};

} // namespace quillory
