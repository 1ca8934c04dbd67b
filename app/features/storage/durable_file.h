#pragma once

#include <QByteArray>
#include <QString>

namespace quillory {

// The few file operations the store builds its writes from. Each one either
// completes or throws FileSystemException with the operating system's message;
// none leaves a target file half-written.
namespace durable_file {

// Reads the whole file at `path`, following a link. Anything but a regular
// file (a FIFO that would block, a device that never ends) and a file over
// maxBytes are refused without reading them.
QByteArray readRegular(const QString& path, qint64 maxBytes);
// The same checks, reading at most the first `prefixBytes` bytes; `whole`
// tells whether they are the whole file.
QByteArray readRegularStart(const QString& path, qint64 maxBytes, qint64 prefixBytes, bool& whole);

// Writes `bytes` to a new file at `path` (an earlier file or link there is
// removed first, never written through) and flushes them to the
// disk before returning.
void writeSynced(const QString& path, const QByteArray& bytes);

// Renames `from` over `to` in one step, replacing `to` when it exists
// (a link at `to` is replaced, never written through).
void replace(const QString& from, const QString& to);

// Makes `copyPath` a complete copy of `path`, replacing any older copy in
// one step: the copy is built beside it and renamed into place.
void keepCopy(const QString& path, const QString& copyPath);

// Deletes the file (not a folder). A missing file is not an error.
void remove(const QString& path);

// Creates the folder with any missing parents.
void makeFolder(const QString& path);

// Flushes the folder's entries (renames, new names) to the disk where the
// platform allows it; best effort.
void syncFolder(const QString& path);

} // namespace durable_file
} // namespace quillory
