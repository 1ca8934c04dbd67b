#pragma once

#include "core/json/json.h"
#include "core/time/date_time.h"
#include "features/agent/chat/chat_message.h"
#include "features/agent/session/turn_record.h"
#include "features/storage/local_store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillory {

// What one thread's archive holds.
struct ChatArchiveContent {
    std::vector<ChatMessage> messages;
    QList<TurnRecord> turns;
};

// The messages before an archive's latest ones, not read yet: the archive's
// text and where each of them lies in it. Immutable once made, so a worker
// may read it.
struct ChatArchiveEarlier {
    QByteArray text;
    // [begin, end) of each message item, in order.
    std::vector<std::pair<std::size_t, std::size_t>> items;
    // For the clock while they are not read: the id with the highest number
    // among them and their latest creation time (empty when none is known).
    QString highestId;
    std::optional<DateTime> latestTime;
};

// An archive read from its end, the messages a screen shows first.
struct ChatArchiveLatest {
    // The last messages and every turn.
    ChatArchiveContent content;
    // The messages before them; null when the content is the whole archive.
    std::shared_ptr<const ChatArchiveEarlier> earlier;
};

// Each thread's transcript and finished turns as one file of the local store
// (folder "chats"). Cards still in flight when a thread was written come
// back closed: a running progress card as rejected, a running tool call as
// interrupted, a pending approval as expired. Holds only the store;
// synchronous, interface thread.
class ChatArchive {
public:
    explicit ChatArchive(std::shared_ptr<LocalStore> store);

    const std::shared_ptr<LocalStore>& store() const { return store_; }

    // Writes the thread's archive now. A file-system failure goes to the
    // store's saveFailed (its notice); nothing is thrown for it.
    void write(const QString& threadId, const std::vector<ChatMessage>& messages,
               const QList<TurnRecord>& turns);

    // The thread's messages and turns; none when there is no usable archive.
    // An archive the store accepted but whose content cannot be read is set
    // aside (".corrupt-" + milliseconds) with a debug line, so the thread
    // starts empty and its next save writes a fresh file.
    std::optional<ChatArchiveContent> read(const QString& threadId);

    // How many of an archive's last messages are read before the others:
    // more than the tallest window shows with its margin.
    static constexpr int kLatestMessages = 100;

    // The same archive read from its end: its last `count` message items (fewer
    // when they already hold a long text) and its turns, the items before
    // them left for earlierMessages. Gives none, sets aside and notices
    // exactly as read does for the same file; a damaged item among the
    // earlier ones is seen only when they are read.
    std::optional<ChatArchiveLatest> readLatest(const QString& threadId, int count);
    // The messages before the latest ones, in order. Throws (JsonError or a
    // parse error) when one of them cannot be read: the archive is then
    // unreadable as a whole, and setAsideUnreadable says so. Any thread.
    static std::vector<ChatMessage> earlierMessages(const ChatArchiveEarlier& earlier);
    // An archive found unreadable after its latest messages were read: the
    // debug line and the file set aside, as read does.
    void setAsideUnreadable(const QString& threadId, const QString& reason);

    // Removes the thread's archive; a file-system failure goes to saveFailed.
    void remove(const QString& threadId);

    // Removes the archives of the retired demo chats that are not among
    // these thread ids.
    void deleteDroppedDemo(const QStringList& threadIds);

    // The thread ids that have an archive file.
    QStringList savedThreadIds();

    // The payload the store wraps in its envelope.
    static Json toJson(const std::vector<ChatMessage>& messages, const QList<TurnRecord>& turns);
    // Reads a payload (the envelope's "version" is ignored); throws JsonError
    // for content of the wrong shape.
    static ChatArchiveContent fromJson(const Json& payload);

    // {"text", "user", "createdAt", "isMarkdown", "error" (error messages
    // only), "props"}, the properties with in-flight cards closed.
    static Json messageToJson(const ChatMessage& message);
    // The reverse; a member of the wrong JSON type throws JsonError.
    static ChatMessage messageFromJson(const Json& object);
    // A copy of the properties (an object, or null for none) without
    // "isStreaming" and with in-flight cards closed.
    static Json restorableProps(const Json& props);

    // The three demo chats of earlier builds.
    static const QStringList& retiredDemoThreadIds();

private:
    std::optional<ChatArchiveContent> contentOf(const QString& threadId, const Json& payload);

    std::shared_ptr<LocalStore> store_;
};

} // namespace quillory
