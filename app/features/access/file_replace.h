#pragma once

#include <QByteArray>
#include <QString>

namespace quillory {

// Writes the content beside the file (path + ".tmp"), flushes it to disk and
// renames it over the file, so the file is either the old one or the new one
// whole. False on any failure; the temporary file is then removed.
bool replaceFileContent(const QString& path, const QByteArray& content);

} // namespace quillory
