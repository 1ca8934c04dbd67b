#pragma once

#include <QString>

#include <stdexcept>

namespace quillory {

// A failure of the file system about one path: access denied, not found,
// already exists, or a lock held by another process. The message is the
// operating system's text when there is one.
class FileSystemException : public std::runtime_error {
public:
    FileSystemException(const QString& path, const QString& message);

    const QString& path() const { return path_; }
    const QString& message() const { return message_; }

private:
    QString path_;
    QString message_;
};

} // namespace quillory
