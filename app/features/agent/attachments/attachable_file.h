#pragma once

#include "features/agent/domain/agent_attachment.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillory {

// Attachments per thread, counting those already on it.
inline constexpr int kMaxAttachmentsPerThread = 300;
// Largest file that can be attached: 40 MiB.
inline constexpr qint64 kMaxAttachmentBytes = 41943040;
// Content held in memory per thread: 140 MiB.
inline constexpr qint64 kAttachmentBudgetBytes = 146800640;

// A file offered for attaching: picked, dropped, or content without a file
// on disk (then `path` may be empty or name nothing).
struct AttachableFile {
    QString path;
    // The name it came with; used when it has no path.
    QString name;
    // The MIME type given with it.
    std::optional<QString> type;
    std::optional<qint64> size;
    std::optional<QByteArray> content;

    static AttachableFile atPath(const QString& path) { return AttachableFile{path, {}, {}, {}, {}}; }
};

// The last segment of the file's path, split at "/" and "\", or the name it
// came with when it has no path.
QString attachableNameOf(const AttachableFile& file);
// The text after the last dot of a name, lower case; empty without a dot.
QString attachableTypeOf(const QString& name);

// The entries with every folder replaced by the regular files below it at
// any depth (links not followed), sorted by full path. A folder that cannot
// be listed gives nothing; its name goes to onUnlisted.
QList<AttachableFile> expandFolders(
    const QList<AttachableFile>& files, const std::function<void(const QString&)>& onUnlisted);

struct AttachableRead {
    QList<AgentAttachment> attachments;
    LeftOut leftOut;
};

// Turns the files (folders expanded) into new local attachments. room: how
// many may still be added; budget: bytes that may still be read into
// memory. Files on disk are taken by path and read only at upload; content
// without a file is held in memory and counts against the budget. What is
// left out is named by reason; a file-system failure for one file leaves out
// that file only.
AttachableRead readAttachable(const QList<AttachableFile>& files, int room, qint64 budget);

} // namespace quillory
