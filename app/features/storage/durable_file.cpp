/*
 * Reads regular files under a size limit, and writes files so that a name passes from old to new
 * content by a rename. For a write, writeSynced fills and flushes a new file under a temporary
 * name, replace moves it over the target, and syncFolder can then flush the folder entry. The
 * order matters: the target must not point to bytes that are not yet on the disk. keepCopy takes a
 * similar path through a staging file.
 */
#include "features/storage/durable_file.h"

#include "core/platform/file_system_exception.h"
#include "core/platform/native_path.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QFileInfo>

namespace quillory::durable_file {

namespace fs = std::filesystem;

namespace {

QString osText(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message()); }

#ifndef Q_OS_WIN
QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Closes the descriptor on every path out of writeSynced.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
#endif

} // namespace

namespace {

QString tooLargeText(qint64 maxBytes) { return QStringLiteral("larger than %1 bytes").arg(maxBytes); }
const QString notRegularText = QStringLiteral("not a regular file");

} // namespace

QByteArray readRegular(const QString& path, qint64 maxBytes)
{
    // Asking for one byte past the limit means that a file over it throws before the requested
    // start is complete. What returns is therefore the entire file, and whole needs no look.
    bool whole = false;
    return readRegularStart(path, maxBytes, maxBytes + 1, whole);
}

QByteArray readRegularStart(const QString& path, qint64 maxBytes, qint64 prefixBytes, bool& whole)
{
    whole = false;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw FileSystemException(path, notRegularText);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(path, file.errorString());
    if (file.isSequential())
        throw FileSystemException(path, notRegularText);
    if (file.size() > maxBytes)
        throw FileSystemException(path, tooLargeText(maxBytes));
    const qint64 wanted = std::min(prefixBytes, maxBytes + 1);
    QByteArray bytes = file.read(wanted);
    if (file.error() != QFileDevice::NoError)
        throw FileSystemException(path, file.errorString());
    if (bytes.size() > maxBytes)
        throw FileSystemException(path, tooLargeText(maxBytes));
    whole = bytes.size() < wanted || file.atEnd();
    return bytes;
#else
    Descriptor d;
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
    d.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (d.fd < 0)
        throw FileSystemException(path, errnoText(errno));
    // Asks about the open descriptor, not the path, so the checks hold for the very file that is
    // read even if the path is renamed meanwhile.
    struct stat st {};
    if (::fstat(d.fd, &st) != 0)
        throw FileSystemException(path, errnoText(errno));
    if (!S_ISREG(st.st_mode))
        throw FileSystemException(path, notRegularText);
    if (st.st_size > maxBytes)
        throw FileSystemException(path, tooLargeText(maxBytes));
    // The size can still change while reading: read at most one byte more
    // than allowed, so that growth past the cap is seen.
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<qint64>(st.st_size, prefixBytes)));
    char chunk[64 * 1024];
    while (true) {
        if (bytes.size() >= prefixBytes)
            return bytes; // the start asked for; more follows
        // Never asks for more than is left of the start: with prefixBytes 4096 and 3000 bytes
        // read, the next call asks for 1096.
        const ssize_t n = ::read(d.fd, chunk, size_t(std::min<qint64>(qint64(sizeof chunk), prefixBytes - bytes.size())));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemException(path, errnoText(errno));
        }
        if (n == 0)
            break;
        if (bytes.size() + n > maxBytes)
            throw FileSystemException(path, tooLargeText(maxBytes));
        bytes.append(chunk, qsizetype(n));
    }
    whole = true;
    return bytes;
#endif
}

// The old file is gone before the new one is complete, and a failure can leave a partial file, so
// path should be a temporary name and not the final target.
void writeSynced(const QString& path, const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throw FileSystemException(path, file.errorString());
    if (file.write(bytes) != bytes.size())
        throw FileSystemException(path, file.errorString());
    if (!file.flush() || ::_commit(file.handle()) != 0)
        throw FileSystemException(path, file.errorString());
    file.close();
#else
    Descriptor d;
    const QByteArray name = QFile::encodeName(path);
    // A fresh file every time: an earlier temporary file (or a link planted
    // in its place) is removed, never written through.
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        throw FileSystemException(path, errnoText(errno));
    d.fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (d.fd < 0)
        throw FileSystemException(path, errnoText(errno));
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // A write may take only part of the bytes, so data and left move on by what it took. Empty
    // input skips the loop and leaves an empty file.
    while (left > 0) {
        const ssize_t n = ::write(d.fd, data, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemException(path, errnoText(errno));
        }
        data += n;
        left -= n;
    }
    // Delayed allocation can report a full disk only here, so the result
    // counts. The data and the size are what a later read needs; the file's
    // times are not worth a second flush.
#ifdef Q_OS_LINUX
    if (::fdatasync(d.fd) != 0)
#else
    if (::fsync(d.fd) != 0)
#endif
        throw FileSystemException(path, errnoText(errno));
    // Ownership ends before the close, so that after a failed close the destructor does not close
    // the same number again, which another thread may have received by then.
    const int fd = d.fd;
    d.fd = -1;
    if (::close(fd) != 0)
        throw FileSystemException(path, errnoText(errno));
#endif
}

void replace(const QString& from, const QString& to)
{
    std::error_code ec;
    // A rename works only within one file system, so the temporary file has to be on the same one
    // as its target.
    fs::rename(nativePath(from), nativePath(to), ec);
    if (ec)
        throw FileSystemException(from, osText(ec));
}

// After a hard link, path and copyPath name the same content until path is replaced. Later saves
// must rename a new file over path; writing into it in place would change the copy too.
void keepCopy(const QString& path, const QString& copyPath)
{
    const QString staging = copyPath + QStringLiteral(".tmp");
    std::error_code ec;
    // A leftover staging file would make the link fail. The error is not checked, as the fallback
    // below removes or reports what remains.
    fs::remove(nativePath(staging), ec);
    // A second name for the same, already flushed, content: nothing to copy
    // and nothing that a crash could leave half-written.
    fs::create_hard_link(nativePath(path), nativePath(staging), ec);
    if (ec) {
        // Not every file system has hard links, so the bytes are copied instead. A missing path
        // also ends up here and throws at the open.
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            throw FileSystemException(path, source.errorString());
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError)
            throw FileSystemException(path, source.errorString());
        writeSynced(staging, bytes);
    }
    replace(staging, copyPath);
}

void remove(const QString& path)
{
    std::error_code ec;
    fs::remove(nativePath(path), ec);
    if (ec)
        throw FileSystemException(path, osText(ec));
}

void makeFolder(const QString& path)
{
    std::error_code ec;
    fs::create_directories(nativePath(path), ec);
    if (ec)
        throw FileSystemException(path, osText(ec));
}

void syncFolder(const QString& path)
{
#ifndef Q_OS_WIN
    // A rename changes the folder's entries, which flushing the file itself need not cover.
    // Failures are ignored here.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

} // namespace quillory::durable_file
