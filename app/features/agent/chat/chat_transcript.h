#pragma once

#include "features/agent/chat/chat_message.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

namespace quillory {

// One thread's transcript: the ordered messages and the notifications the
// chat list and the chat save follow. Messages are found by their id through
// an index, so growing the streamed reply on every text piece, or replacing a
// card in place, costs the same in a thread of thousands of messages as in an
// empty one. Interface thread only.
//
// Ids are expected to be unique (the session's clock makes them so); when a
// restored transcript holds one twice, lookups find the first.
class ChatTranscript : public QObject {
    Q_OBJECT

public:
    explicit ChatTranscript(QObject* parent = nullptr);

    const std::vector<ChatMessage>& messages() const { return messages_; }
    int size() const { return int(messages_.size()); }
    bool isEmpty() const { return messages_.empty(); }

    // The message with this id, or null.
    const ChatMessage* find(const QString& id) const;
    // Its position, or -1.
    int indexOf(const QString& id) const;

    // Appends a message.
    void add(ChatMessage message);
    // Puts a message in the place of the one with this id; false (and no
    // change) when there is none.
    bool replace(const QString& id, ChatMessage message);
    // Adds text at the end of the message with this id, in place (reported as
    // a replacement): a streamed reply grows without a copy of all it holds
    // at every piece. False (and no change) when there is none.
    bool appendText(const QString& id, QStringView piece);
    // The message with this id no longer streams: its "isStreaming" becomes
    // false when it was still true. False when there is no such message.
    bool stopStreaming(const QString& id);
    // Removes every message; nothing is reported when there was none.
    void clear();
    // Puts these messages in place of all others.
    void replaceAll(std::vector<ChatMessage> messages);
    // Puts these messages before all others (the earlier part of a thread
    // whose latest messages came first); nothing is reported for none.
    void prepend(std::vector<ChatMessage> earlier);

    // Drops the messages for good, without reporting a change (a transcript
    // that goes away must not look emptied to the chat save). Every later
    // change is ignored.
    void dispose();
    bool isDisposed() const { return disposed_; }

signals:
    void messageAdded(int index);
    void messageReplaced(int index);
    void streamingStopped(const QString& id);
    // The whole list changed (clear, replace all).
    void reset();
    // This many messages came before the first one; the others are as they were.
    void prepended(int count);
    // After each of the changes above.
    void changed();
    void disposed();

private:
    void rebuildIndex();

    std::vector<ChatMessage> messages_;
    QHash<QString, int> index_;
    bool disposed_ = false;
};

} // namespace quillory
