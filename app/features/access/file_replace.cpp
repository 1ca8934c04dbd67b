/*
 * Replaces a file by way of a sibling and a rename, with one ok flag carried through the steps so
 * that a failed step skips those after it.
 */
#include "features/access/file_replace.h"

#include <QFile>

#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace quillory {

bool replaceFileContent(const QString& path, const QByteArray& content)
{
    const QString tmpPath = path + QStringLiteral(".tmp");
    QFile tmp(tmpPath);
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write, as on a full disk, counts as a failure.
    bool ok = tmp.write(content) == content.size() && tmp.flush();
#ifndef Q_OS_WIN
    ok = ok && ::fsync(tmp.handle()) == 0;
#endif
    // Closed before the rename, because Windows does not normally rename a file that is still
    // open.
    tmp.close();
    if (ok) {
        // std::filesystem::rename replaces an existing target on every platform.
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(tmpPath.toStdU16String()),
                                std::filesystem::path(path.toStdU16String()), error);
        ok = !error;
    }
    if (!ok)
        QFile::remove(tmpPath);
    return ok;
}

} // namespace quillory
