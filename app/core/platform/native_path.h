#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>

namespace quillory {

// A path for std::filesystem: UTF-16 on Windows, the locale's file-name
// encoding elsewhere, so that names outside ASCII survive the round trip.
inline std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

inline QString fromNativePath(const std::filesystem::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

} // namespace quillory
