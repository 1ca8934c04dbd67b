/*
 * Joins both parts into the what() text, as in "Access is denied, path = 'a.txt'", and keeps each
 * for its getter.
 */
#include "core/platform/file_system_exception.h"

namespace quillory {

FileSystemException::FileSystemException(const QString& path, const QString& message)
    : std::runtime_error((message + QStringLiteral(", path = '") + path + QStringLiteral("'")).toStdString()),
      path_(path), message_(message)
{
}

} // namespace quillory
