#include "features/storage/local_store.h"

#include "core/json/json_head.h"
#include "core/platform/debug_output.h"
#include "core/platform/user_folders.h"
#include "features/storage/durable_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

const QString documentsFolder = QStringLiteral("documents");
const QString chatsFolder = QStringLiteral("chats");
const QString snapshotsFolder = QStringLiteral("snapshots");
const QString jsonSuffix = QStringLiteral(".json");

bool isSafeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'.' || u == u'@' || u == u'-';
}

// Far above any real file: a document holding its images as Base64 stays
// well below it, and a read never grows without bound.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

bool exists(const QString& path) { return QFileInfo::exists(path); }

// Strict reading of the envelope: UTF-8 JSON holding an object. A byte-order
// mark is not JSON and is refused like any other stray character.
std::optional<Json> decodeObject(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    // A raw NUL is never part of a JSON text, and the parser would take it
    // for the end of the input and ignore whatever follows.
    if (bytes.contains('\0'))
        return std::nullopt;
    try {
        Json value = json::parse(bytes);
        if (!value.is_object())
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        // Whatever went wrong decoding, the file is unusable as it stands.
        return std::nullopt;
    }
}

// The envelope version: 1 when the key is missing; none when it is not an
// integer of 1 or more (null, 0, negative, 1.0, "1", ...).
std::optional<std::uint64_t> versionOf(const Json& object)
{
    const auto it = object.find("version");
    if (it == object.end())
        return 1;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v >= 1 ? std::optional<std::uint64_t>(v) : std::nullopt;
    }
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        return v >= 1 ? std::optional<std::uint64_t>(std::uint64_t(v)) : std::nullopt;
    }
    return std::nullopt;
}

void checkRelative(const QString& relativeName)
{
    // Served names are built by this class from safe ids; anything that could
    // leave the data folder is a program error.
    if (relativeName.isEmpty() || QDir::isAbsolutePath(relativeName) || relativeName.contains(u'\\')
        || relativeName.split(u'/').contains(QStringLiteral("..")))
        throw std::invalid_argument("not a file name of the data folder: " + relativeName.toStdString());
}

} // namespace

const QString LocalStore::workspaceName = QStringLiteral("workspace.json");
const QString LocalStore::workspaceCopyName = QStringLiteral("workspace.json.bak");
const QString LocalStore::preferencesName = QStringLiteral("preferences.json");

LocalStore::LocalStore(QString root, Options options)
    : root_(std::move(root))
    , options_(std::move(options))
{
    if (!options_.retryPause)
        options_.retryPause = [] { QThread::msleep(50); };
}

std::unique_ptr<LocalStore> LocalStore::open() { return std::make_unique<LocalStore>(dataDir()); }

void LocalStore::adoptReadState(LocalStore& reader)
{
    newerData_ = newerData_ || reader.newerData_;
    heldUnreadable_ = heldUnreadable_ || reader.heldUnreadable_;
    if (StoreNoticePtr notice = reader.notices_.value())
        publish(std::move(notice));
}

void LocalStore::adoptWrites(const QSet<QString>& tried, const QSet<QString>& unsaved)
{
    for (const QString& name : tried) {
        if (unsaved.contains(name))
            pendingWrites_.insert(name);
        else
            pendingWrites_.remove(name);
    }
}

QString LocalStore::safeName(QStringView id)
{
    QString out(id.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < id.size(); ++i)
        out[i] = isSafeChar(id[i]) ? id[i] : QChar(u'_');
    return out;
}

QString LocalStore::pathOf(const QString& relativeName) const { return QDir(root_).filePath(relativeName); }

QString LocalStore::documentName(const QString& id) { return documentsFolder + u'/' + safeName(id) + jsonSuffix; }
QString LocalStore::chatName(const QString& id) { return chatsFolder + u'/' + safeName(id) + jsonSuffix; }
QString LocalStore::snapshotName(const QString& key)
{
    // A version file is never rewritten, so two keys must never share one.
    // A key the safe-name rule leaves as it is keeps that name; any other
    // has its unsafe characters percent-encoded from their UTF-8 bytes, a
    // name no safe key can have (it holds "%") and no other key shares.
    if (safeName(key) == key)
        return snapshotsFolder + u'/' + key + jsonSuffix;
    return snapshotsFolder + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(key, "@", "~")) + jsonSuffix;
}

QByteArray LocalStore::encode(const Json& payload)
{
    if (!payload.is_object())
        throw std::invalid_argument("a stored payload must be a JSON object");
    if (payload.contains("version")) {
        Json envelope = Json::object();
        envelope["version"] = 1;
        for (auto it = payload.begin(); it != payload.end(); ++it)
            if (it.key() != "version")
                envelope[it.key()] = it.value();
        return json::dumpBytes(envelope);
    }
    // Common case: splice the payload's text behind the version key instead
    // of copying the whole tree into a new object.
    return encode(JsonObjectText{json::dump(payload)});
}

QByteArray LocalStore::encode(const JsonObjectText& payload)
{
    const std::string& body = payload.text;
    if (body.size() < 2 || body.front() != '{' || body.back() != '}')
        throw std::invalid_argument("a stored payload must be a JSON object");
    QByteArray out;
    out.reserve(qsizetype(body.size()) + 12);
    out.append("{\"version\":1");
    if (body.size() > 2) {
        out.append(',');
        out.append(body.data() + 1, qsizetype(body.size()) - 1);
    } else {
        out.append('}');
    }
    return out;
}

// ---- reading ---------------------------------------------------------------

std::optional<QByteArray> LocalStore::readBytes(const QString& relativeName, qint64 prefixBytes, bool& whole)
{
    const QString path = pathOf(relativeName);
    QByteArray bytes;
    std::optional<FileSystemException> failure;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        try {
            bytes = durable_file::readRegularStart(path, kMaxFileBytes, prefixBytes, whole);
            failure.reset();
            break;
        } catch (const FileSystemException& e) {
            // Asked only after a failed open, which spares the common read a
            // second look at the file.
            if (attempt == 1 && !exists(path))
                return std::nullopt;
            failure = e;
            if (attempt < 3)
                options_.retryPause();
        }
    }
    if (failure) {
        if (exists(path))
            hold(relativeName, *failure);
        return std::nullopt;
    }
    return bytes;
}

std::optional<Json> LocalStore::decodeEnvelope(const QString& relativeName, const QByteArray& bytes)
{
    std::optional<Json> object = decodeObject(bytes);
    if (!object) {
        setAside(relativeName);
        return std::nullopt;
    }
    const std::optional<std::uint64_t> version = versionOf(*object);
    if (!version) {
        setAside(relativeName);
        return std::nullopt;
    }
    if (*version > 1 && !newerData_) {
        newerData_ = true;
        publish(std::make_shared<NewerDataNotice>());
    }
    return object;
}

std::optional<Json> LocalStore::readFile(const QString& relativeName)
{
    bool whole = false;
    std::optional<QByteArray> bytes = readBytes(relativeName, kMaxFileBytes + 1, whole);
    if (!bytes)
        return std::nullopt;
    return decodeEnvelope(relativeName, std::exchange(*bytes, QByteArray()));
}

void LocalStore::hold(const QString& relativeName, const FileSystemException& error)
{
    debugLine(QStringLiteral("cannot read ") + relativeName + QStringLiteral(" now: ") + QString::fromStdString(error.what()));
    heldUnreadable_ = true;
    publish(std::make_shared<UnreadableNotice>(error.message()));
}

void LocalStore::setAside(const QString& relativeName)
{
    checkRelative(relativeName);
    const QString path = pathOf(relativeName);
    if (!exists(path))
        return;
    // A name already taken (two files set aside within one millisecond) would
    // be replaced by the rename; step to the next free millisecond instead.
    std::int64_t millis = DateTime::now().millisSinceEpoch();
    QString target;
    do {
        target = path + QStringLiteral(".corrupt-") + QString::number(millis++);
    } while (exists(target));
    try {
        durable_file::replace(path, target);
    } catch (const FileSystemException& e) {
        hold(relativeName, e);
    }
}

std::optional<Json> LocalStore::readWorkspace()
{
    const bool indexExisted = exists(pathOf(workspaceName));
    if (std::optional<Json> index = readFile(workspaceName))
        return index;
    std::optional<Json> copy = readFile(workspaceCopyName);
    if (copy && indexExisted && !exists(pathOf(workspaceName)))
        publish(std::make_shared<IndexRestoredNotice>());
    return copy;
}

std::optional<Json> LocalStore::readPreferences() { return readFile(preferencesName); }
std::optional<Json> LocalStore::readDocument(const QString& id) { return readFile(documentName(id)); }

std::optional<LocalStore::DocumentHead> LocalStore::readDocumentHead(const QString& id)
{
    // More than the members before a document's pages take (its title,
    // dates and theme); a file that is not longer is read whole.
    constexpr qint64 kHeadBytes = 4 * 1024;
    const QString name = documentName(id);
    bool whole = false;
    std::optional<QByteArray> bytes = readBytes(name, kHeadBytes, whole);
    if (!bytes)
        return std::nullopt;
    if (!whole && !bytes->startsWith("\xEF\xBB\xBF") && !bytes->contains('\0')) {
        if (const std::optional<std::string> head = json::objectHeadBefore(
                std::string_view(bytes->constData(), std::size_t(bytes->size())), "pages")) {
            // The head is whole JSON exactly when the file's members before
            // the pages are: a damaged head is a damaged file.
            std::optional<Json> object = decodeEnvelope(name, QByteArray::fromStdString(*head));
            if (!object)
                return std::nullopt;
            return DocumentHead{std::move(*object), false};
        }
    }
    if (!whole) {
        bytes = readBytes(name, kMaxFileBytes + 1, whole);
        if (!bytes)
            return std::nullopt;
    }
    std::optional<Json> object = decodeEnvelope(name, std::exchange(*bytes, QByteArray()));
    if (!object)
        return std::nullopt;
    return DocumentHead{std::move(*object), true};
}
std::optional<Json> LocalStore::readChat(const QString& id) { return readFile(chatName(id)); }

std::optional<QByteArray> LocalStore::readChatText(const QString& id)
{
    bool whole = false;
    return readBytes(chatName(id), kMaxFileBytes + 1, whole);
}

std::optional<Json> LocalStore::decodeChat(const QString& id, const QByteArray& text)
{
    return decodeEnvelope(chatName(id), text);
}
std::optional<Json> LocalStore::readSnapshot(const QString& key) { return readFile(snapshotName(key)); }

std::optional<Json> LocalStore::readSharedSnapshot(const QString& key)
{
    const QString shared = safeName(key);
    if (shared == key)
        return std::nullopt;
    return readFile(snapshotsFolder + u'/' + shared + jsonSuffix);
}

bool LocalStore::hasSnapshot(const QString& key) { return QFileInfo::exists(pathOf(snapshotName(key))); }

std::optional<DateTime> LocalStore::chatModifiedAt(const QString& id)
{
    const QFileInfo info(pathOf(chatName(id)));
    if (!info.exists())
        return std::nullopt;
    return DateTime::fromQDateTime(info.lastModified()).toLocal();
}

QStringList LocalStore::idsIn(const QString& folder) const
{
    QStringList ids;
    const QDir dir(pathOf(folder));
    if (!dir.exists())
        return ids;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        if (info.isSymLink() || !info.isFile())
            continue;
        const QString name = info.fileName();
        if (name.endsWith(jsonSuffix))
            ids.append(name.left(name.size() - jsonSuffix.size()));
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QStringList LocalStore::documentIds() { return idsIn(documentsFolder); }
QStringList LocalStore::chatIds() { return idsIn(chatsFolder); }

// ---- writing ---------------------------------------------------------------

template <class Payload>
void LocalStore::writeFile(const QString& relativeName, const Payload& payload, bool keepPrevious)
{
    pendingWrites_.insert(relativeName);
    if (isReadOnly())
        return;
    writeEncoded(relativeName, encode(payload), keepPrevious);
}

void LocalStore::writeEncoded(const QString& relativeName, const QByteArray& bytes, bool keepPrevious)
{
    const QString path = pathOf(relativeName);
    const QString folder = QFileInfo(path).absolutePath();
    const QString temporary = path + QStringLiteral(".tmp");
    durable_file::makeFolder(folder);
    try {
        durable_file::writeSynced(temporary, bytes);
        if (keepPrevious && QFileInfo(path).isFile())
            durable_file::keepCopy(path, pathOf(workspaceCopyName));
        durable_file::replace(temporary, path);
    } catch (const FileSystemException&) {
        // Do not let a half-written temporary file hold on to the space that
        // a full disk is short of.
        QFile::remove(temporary);
        throw;
    }
    // The index is the commit point of a workspace save: flushing its folder
    // makes its new name durable, and the journal that carries it also
    // carries the renames of the documents written before it.
    if (keepPrevious)
        durable_file::syncFolder(folder);
    if (!isReadOnly())
        pendingWrites_.remove(relativeName);
}

void LocalStore::deleteFile(const QString& relativeName)
{
    pendingWrites_.insert(relativeName);
    if (isReadOnly())
        return;
    const QString path = pathOf(relativeName);
    if (exists(path))
        durable_file::remove(path);
    pendingWrites_.remove(relativeName);
}

void LocalStore::writeWorkspace(const Json& payload) { writeFile(workspaceName, payload, true); }
void LocalStore::writePreferences(const Json& payload) { writeFile(preferencesName, payload, false); }
void LocalStore::writeDocument(const QString& id, const Json& payload) { writeFile(documentName(id), payload, false); }
void LocalStore::writeChat(const QString& id, const Json& payload) { writeFile(chatName(id), payload, false); }
void LocalStore::writeSnapshot(const QString& key, const Json& payload) { writeFile(snapshotName(key), payload, false); }
void LocalStore::writeDocument(const QString& id, const JsonObjectText& payload)
{
    writeFile(documentName(id), payload, false);
}
void LocalStore::writeSnapshot(const QString& key, const JsonObjectText& payload)
{
    writeFile(snapshotName(key), payload, false);
}

void LocalStore::deleteDocument(const QString& id) { deleteFile(documentName(id)); }
void LocalStore::deleteChat(const QString& id) { deleteFile(chatName(id)); }
void LocalStore::setAsideChat(const QString& id) { setAside(chatName(id)); }

void LocalStore::saveFailed(const FileSystemException& error)
{
    debugLine(QStringLiteral("could not save: ") + QString::fromStdString(error.what()));
    publish(std::make_shared<SaveFailedNotice>(error.message()));
}

} // namespace quillory
