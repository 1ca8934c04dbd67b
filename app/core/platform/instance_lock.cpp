#include "core/platform/instance_lock.h"

#include "core/platform/file_system_exception.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace quillory {

namespace {

std::unique_ptr<InstanceLock>& processLock()
{
    static std::unique_ptr<InstanceLock> lock;
    return lock;
}

} // namespace

void InstanceLock::holdForProcess(const QString& folder)
{
    if (!processLock())
        processLock() = acquire(folder);
}

bool InstanceLock::heldForProcess()
{
    return processLock() != nullptr;
}

#ifndef Q_OS_WIN

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw FileSystemException(folder, QStringLiteral("cannot create the folder"));
    const QString path = QDir(folder).filePath(QStringLiteral("desktop.lock"));
    const QByteArray native = QFile::encodeName(path);
    // Close-on-exec: a child process (the companion, an installer) must not
    // inherit the lock and keep it after we end.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw FileSystemException(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        const QString why = error == EWOULDBLOCK ? QStringLiteral("the lock is held by another process")
                                                 : QString::fromLocal8Bit(std::strerror(error));
        throw FileSystemException(path, why);
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(path, fd));
}

InstanceLock::~InstanceLock()
{
    ::close(static_cast<int>(handle_));
}

#endif

} // namespace quillory
