/*
 * Turns offered files into attachments and sorts the rest by the reason they were left out.
 * readAttachable() passes each entry through expandOne(), which replaces a folder by its files,
 * and then checks type, count and size. A file found on disk is recorded by path, while other
 * content goes through readContent() and is charged to the budget. File-system failures travel as
 * FileSystemException and are caught per folder or per file, so one bad entry does not stop the
 * others.
 */
#include "features/agent/attachments/attachable_file.h"

#include "core/platform/file_system_exception.h"
#include "core/platform/native_path.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quillory {

namespace {

namespace fs = std::filesystem;

// Whichever separator comes last decides: in "C:\docs/a.txt" the slash at 7 beats the backslash at
// 2, giving "a.txt". Without a separator both searches give -1 and the whole text is returned.
QString lastSegment(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Every regular file below the folder; throws on a listing failure, so that
// a folder is taken whole or not at all.
QStringList listFolder(const QString& folder)
{
    QStringList found;
    std::error_code error;
    fs::recursive_directory_iterator it(nativePath(folder), fs::directory_options::none, error);
    if (error)
        throw FileSystemException(folder, QString::fromStdString(error.message()));
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            throw FileSystemException(folder, QString::fromStdString(error.message()));
        // symlink_status: a link is neither followed nor taken.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            throw FileSystemException(fromNativePath(it->path()), QString::fromStdString(error.message()));
        if (fs::is_regular_file(status))
            found << fromNativePath(it->path());
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops without
    // reaching its own check. Without this test a partial listing would pass for a whole one.
    if (error)
        throw FileSystemException(folder, QString::fromStdString(error.message()));
    // Code-unit order of the full paths.
    std::sort(found.begin(), found.end());
    return found;
}

QList<AttachableFile> expandOne(const AttachableFile& file, const std::function<void(const QString&)>& onUnlisted)
{
    // A path that names nothing passes through unchanged, since the entry may carry its content in
    // memory.
    if (file.path.isEmpty() || !QFileInfo(file.path).isDir())
        return {file};
    QList<AttachableFile> out;
    try {
        for (const QString& path : listFolder(file.path))
            out << AttachableFile::atPath(path);
    } catch (const FileSystemException&) {
        if (onUnlisted)
            onUnlisted(lastSegment(file.path));
        return {};
    }
    return out;
}

QByteArray readContent(const AttachableFile& file)
{
    // Content that came with the file wins over its path.
    if (file.content)
        return *file.content;
    QFile in(file.path);
    if (file.path.isEmpty() || !in.open(QIODevice::ReadOnly))
        throw FileSystemException(file.path, file.path.isEmpty() ? QStringLiteral("no content") : in.errorString());
    QByteArray bytes = in.readAll();
    // readAll() returns whatever it got before a failure, so the error has to be checked
    // afterwards.
    if (in.error() != QFileDevice::NoError)
        throw FileSystemException(file.path, in.errorString());
    return bytes;
}

} // namespace

QString attachableNameOf(const AttachableFile& file)
{
    return file.path.isEmpty() ? file.name : lastSegment(file.path);
}

QString attachableTypeOf(const QString& name)
{
    // "scan.tar.GZ" gives "gz", ".profile" gives "profile", and "notes." gives an empty text.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QList<AttachableFile> expandFolders(
    const QList<AttachableFile>& files, const std::function<void(const QString&)>& onUnlisted)
{
    QList<AttachableFile> out;
    for (const AttachableFile& file : files)
        out << expandOne(file, onUnlisted);
    return out;
}

AttachableRead readAttachable(const QList<AttachableFile>& files, int room, qint64 budget)
{
    AttachableRead read;
    LeftOut& leftOut = read.leftOut;
    // Counts what has been accepted so far; refused files use up no room.
    auto made = [&read] { return read.attachments.size(); };
    auto unlisted = [&leftOut](const QString& name) { leftOut.unreadable << name; };
    // Folders are expanded entry by entry, so that names are reported in the
    // order they are met.
    for (const AttachableFile& entry : files) {
        for (const AttachableFile& file : expandOne(entry, unlisted)) {
            const QString name = attachableNameOf(file);
            const std::optional<QString> tableType = attachableMimeType(attachableTypeOf(name));
            // The name must have a known type even when the file brings its own MIME type, which
            // only replaces the table's value.
            if (!tableType) {
                leftOut.unsupported << name;
                continue;
            }
            const QString mimeType = file.type.value_or(*tableType);
            try {
                const QFileInfo onDisk(file.path);
                if (!file.path.isEmpty() && onDisk.exists()) {
                    // Taken by path: read at upload time, held against the count
                    // and the per-file limit only.
                    const qint64 size = file.size.value_or(onDisk.size());
                    // A file of exactly 41943040 bytes is still accepted. Files beyond the room
                    // are also listed under tooLarge.
                    if (made() < room && size <= kMaxAttachmentBytes)
                        read.attachments << AgentAttachment(name, mimeType, {}, file.path);
                    else
                        leftOut.tooLarge << name;
                    continue;
                }
                if (!file.size && !file.content)
                    throw FileSystemException(file.path, QStringLiteral("nothing to read"));
                // The stated size is tested first, so content known to be too big is refused
                // before it is read.
                const qint64 size = file.size.value_or(file.content ? file.content->size() : 0);
                if (made() >= room || size > budget || size > kMaxAttachmentBytes) {
                    leftOut.tooLarge << name;
                    continue;
                }
                QByteArray bytes = readContent(file);
                // The size given may not be the size read.
                if (bytes.size() > budget || bytes.size() > kMaxAttachmentBytes) {
                    leftOut.tooLarge << name;
                    continue;
                }
                // Charged by the bytes really read. With a budget of 100, a content of 60 leaves
                // 40; another of 60 is then refused, but a later one of 30 still fits.
                budget -= bytes.size();
                read.attachments << AgentAttachment(name, mimeType, std::move(bytes));
            } catch (const FileSystemException&) {
                leftOut.unreadable << name;
            }
        }
    }
    return read;
}

} // namespace quillory
