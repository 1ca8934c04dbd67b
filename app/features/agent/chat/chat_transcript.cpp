/*
 * Keeps the ordered messages together with a hash from id to position, and reports changes by
 * signals. Changes at the end or in place leave the other positions valid, while those that shift
 * or swap the list rebuild the hash. List and hash are both up to date before a signal goes out,
 * so a slot can read the new state at once. Except in dispose(), the specific signal comes first
 * and changed() follows.
 */
#include "features/agent/chat/chat_transcript.h"

namespace quillory {

ChatTranscript::ChatTranscript(QObject* parent) : QObject(parent) {}

const ChatMessage* ChatTranscript::find(const QString& id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &messages_[std::size_t(i)];
}

int ChatTranscript::indexOf(const QString& id) const
{
    if (id.isEmpty())
        return -1;
    return index_.value(id, -1);
}

void ChatTranscript::add(ChatMessage message)
{
    if (disposed_)
        return;
    const int at = int(messages_.size());
    const QString id = message.id();
    messages_.push_back(std::move(message));
    // A message without an id is listed but cannot be looked up, and one that repeats an id leaves
    // the index on its first holder.
    if (!id.isEmpty() && !index_.contains(id))
        index_.insert(id, at);
    emit messageAdded(at);
    emit changed();
}

bool ChatTranscript::replace(const QString& id, ChatMessage message)
{
    if (disposed_)
        return false;
    const int at = indexOf(id);
    if (at < 0)
        return false;
    // Read before the move below, which takes the message's properties away.
    const QString newId = message.id();
    messages_[std::size_t(at)] = std::move(message);
    if (newId != id) {
        // The slot now answers to its new id; a later message that shared the
        // old id takes that id over.
        rebuildIndex();
    }
    emit messageReplaced(at);
    emit changed();
    return true;
}

bool ChatTranscript::appendText(const QString& id, QStringView piece)
{
    if (disposed_)
        return false;
    const int at = indexOf(id);
    if (at < 0)
        return false;
    // The id and the position stay the same, so the index needs no update.
    messages_[std::size_t(at)].text.append(piece);
    emit messageReplaced(at);
    emit changed();
    return true;
}

bool ChatTranscript::stopStreaming(const QString& id)
{
    if (disposed_)
        return false;
    const int at = indexOf(id);
    if (at < 0)
        return false;
    ChatMessage& message = messages_[std::size_t(at)];
    if (message.isStreaming()) {
        message.props["isStreaming"] = false;
        emit messageReplaced(at);
    }
    // Sent even when the flag was already false or missing, unlike messageReplaced.
    emit streamingStopped(id);
    emit changed();
    return true;
}

void ChatTranscript::clear()
{
    if (disposed_ || messages_.empty())
        return;
    messages_.clear();
    index_.clear();
    emit reset();
    emit changed();
}

void ChatTranscript::replaceAll(std::vector<ChatMessage> messages)
{
    if (disposed_)
        return;
    messages_ = std::move(messages);
    rebuildIndex();
    emit reset();
    emit changed();
}

void ChatTranscript::prepend(std::vector<ChatMessage> earlier)
{
    if (disposed_ || earlier.empty())
        return;
    // Counted before the insertion, after which earlier holds the whole thread. With 3 earlier
    // messages, the one that was at index 0 ends up at 3.
    const int count = int(earlier.size());
    earlier.insert(earlier.end(), std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
    messages_ = std::move(earlier);
    // An id held twice is the earlier message's from now on, as in a
    // transcript read whole.
    rebuildIndex();
    emit prepended(count);
    emit changed();
}

void ChatTranscript::dispose()
{
    if (disposed_)
        return;
    // Set before the signal, so a slot of disposed() that tries to change the transcript is
    // ignored.
    disposed_ = true;
    messages_.clear();
    messages_.shrink_to_fit();
    index_.clear();
    emit disposed();
}

void ChatTranscript::rebuildIndex()
{
    index_.clear();
    index_.reserve(qsizetype(messages_.size()));
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        const QString id = messages_[i].id();
        // Ids a, b, a give a at 0 and b at 1; the third message stays reachable by position.
        if (!id.isEmpty() && !index_.contains(id))
            index_.insert(id, int(i));
    }
}

} // namespace quillory
