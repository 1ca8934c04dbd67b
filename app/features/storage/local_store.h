#pragma once

#include "core/json/json.h"
#include "core/json/json_text_writer.h"
#include "core/time/date_time.h"
#include "core/platform/file_system_exception.h"
#include "features/storage/store_notice_holder.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// The only code that touches the per-user data folder. Every file is a JSON
// object whose first key "version" holds 1, written compactly to a temporary
// file that is flushed and then renamed over the old one. Reads are retried;
// unusable files are moved aside, never deleted; a newer format version or a
// file that cannot be read makes the store stop writing for the rest of the
// process. Synchronous; one interface thread; no locks.
//
// Writes and deletions throw FileSystemException (core/platform); callers
// catch exactly that and hand it to saveFailed.
class LocalStore {
public:
    // Knobs for tests: the pause between read attempts (default: block the
    // thread for 50 ms).
    struct Options {
        std::function<void()> retryPause;
    };

    explicit LocalStore(QString root, Options options = {});
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // The store of this process, at the data folder (QUILLORY_DATA when set
    // and not empty, else the "data" folder of the application-data folder).
    // Nothing is created or read here.
    static std::unique_ptr<LocalStore> open();

    // Every character outside [A-Za-z0-9_.@-] becomes "_".
    static QString safeName(QStringView id);

    const QString& root() const { return root_; }
    // The knobs it was made with, for another store over the same folder.
    const Options& options() const { return options_; }
    // Full path of a relative name ("documents/a.json").
    QString pathOf(const QString& relativeName) const;

    StoreNoticeHolder& notices() { return notices_; }
    bool newerData() const { return newerData_; }
    bool heldUnreadable() const { return heldUnreadable_; }
    bool isReadOnly() const { return newerData_ || heldUnreadable_; }
    const QSet<QString>& pendingWrites() const { return pendingWrites_; }
    bool hasUnsavedWrites() const { return !pendingWrites_.isEmpty(); }

    // Takes over what another store over the same folder found while reading
    // (a read-only state, its current notice); used after a read on a worker
    // thread through a store of the worker's own.
    void adoptReadState(LocalStore& reader);
    // Takes over the outcome of writes and deletions another store over the
    // same folder made (on a worker thread): each relative name tried is
    // unsaved here exactly when it was left unsaved there.
    void adoptWrites(const QSet<QString>& tried, const QSet<QString>& unsaved);

    std::optional<Json> readWorkspace();
    void writeWorkspace(const Json& payload);

    std::optional<Json> readPreferences();
    void writePreferences(const Json& payload);

    std::optional<Json> readDocument(const QString& id);
    // A document's file read only as far as its top-level "pages" member,
    // for a workspace that reads pages when they are needed: the members
    // before it. When the file has no such member near its start it is read
    // whole instead, and `whole` says so. Missing, unreadable and damaged
    // files go as with readDocument; damage behind the head is not seen.
    struct DocumentHead {
        Json object;
        bool whole = false;
    };
    std::optional<DocumentHead> readDocumentHead(const QString& id);
    void writeDocument(const QString& id, const Json& payload);
    void writeDocument(const QString& id, const JsonObjectText& payload);
    void deleteDocument(const QString& id);
    QStringList documentIds();

    std::optional<Json> readChat(const QString& id);
    // The same read in two steps, for an archive read in parts: the file's
    // bytes (none when missing or unreadable now, as with readChat), then an
    // envelope's text checked as readChat checks the file's (a damaged one is
    // set aside, a newer version noticed).
    std::optional<QByteArray> readChatText(const QString& id);
    std::optional<Json> decodeChat(const QString& id, const QByteArray& text);
    void writeChat(const QString& id, const Json& payload);
    void deleteChat(const QString& id);
    void setAsideChat(const QString& id);
    QStringList chatIds();
    std::optional<DateTime> chatModifiedAt(const QString& id);

    std::optional<Json> readSnapshot(const QString& key);
    void writeSnapshot(const QString& key, const Json& payload);
    void writeSnapshot(const QString& key, const JsonObjectText& payload);
    bool hasSnapshot(const QString& key);
    // The version file an earlier release wrote for a key holding unsafe
    // characters: under the key's plain safe name, which keys that differ
    // only in those characters share, so the caller must check that the
    // version it holds is the one asked for. None for a safe key.
    std::optional<Json> readSharedSnapshot(const QString& key);

    // Moves a served file aside under its name + ".corrupt-" + milliseconds.
    void setAside(const QString& relativeName);

    // Reports a failed write: a debug line and a SaveFailedNotice carrying
    // the error's message (the operating system's words).
    void saveFailed(const FileSystemException& error);

    static QString documentName(const QString& id);
    static QString chatName(const QString& id);
    // "snapshots/" + the key + ".json" when the key is a safe name; otherwise
    // the key with its unsafe characters percent-encoded, so that keys that
    // differ only in those characters keep files of their own.
    static QString snapshotName(const QString& key);
    static const QString workspaceName;
    static const QString workspaceCopyName;
    static const QString preferencesName;

    // The envelope's text: {"version":1, then the payload's keys in order}.
    static QByteArray encode(const Json& payload);
    // The same from the payload's compact text, which holds no "version".
    static QByteArray encode(const JsonObjectText& payload);

private:
    std::optional<Json> readFile(const QString& relativeName);
    // The file's bytes, or its first `prefixBytes` (`whole` tells); none
    // when it is missing or cannot be read now (the store then holds).
    std::optional<QByteArray> readBytes(const QString& relativeName, qint64 prefixBytes, bool& whole);
    // The envelope's object; none, with the file set aside, when unusable.
    std::optional<Json> decodeEnvelope(const QString& relativeName, const QByteArray& bytes);
    template <class Payload>
    void writeFile(const QString& relativeName, const Payload& payload, bool keepPrevious);
    void writeEncoded(const QString& relativeName, const QByteArray& bytes, bool keepPrevious);
    void deleteFile(const QString& relativeName);
    QStringList idsIn(const QString& folder) const;
    void hold(const QString& relativeName, const FileSystemException& error);
    void publish(StoreNoticePtr notice) { notices_.set(std::move(notice)); }

    QString root_;
    Options options_;
    StoreNoticeHolder notices_;
    bool newerData_ = false;
    bool heldUnreadable_ = false;
    QSet<QString> pendingWrites_;
};

} // namespace quillory
