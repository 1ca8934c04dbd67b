#pragma once

#include "core/json/json.h"
#include "features/agent/chat/chat_message.h"
#include "features/agent/session/turn_record.h"
#include "features/storage/local_store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace quillory {

// What one thread's archive holds.
struct ChatArchiveContent {
    std::vector<ChatMessage> messages;
    QList<TurnRecord> turns;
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
    std::shared_ptr<LocalStore> store_;
};

} // namespace quillory
