#pragma once

#include "features/agent/attachments/attachable_file.h"
#include "features/agent/attachments/attachment_picker.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillory::testing {

// A file that comes with its content and no path, as a drop from another
// application does.
inline AttachableFile memoryFile(const QString& name, const QByteArray& bytes = "%PDF-1.7")
{
    AttachableFile file;
    file.name = name;
    file.content = bytes;
    return file;
}

inline QList<AttachableFile> memoryFiles(const QStringList& names)
{
    QList<AttachableFile> files;
    for (const QString& name : names)
        files << memoryFile(name);
    return files;
}

// A dialog that answers with the files a test chose, and keeps the labels
// it was opened with.
class ChosenFiles final : public AttachmentPicker {
public:
    QList<AttachableFile> pickAttachable(const QString& label) override
    {
        labels << label;
        return chosen;
    }
    QList<AttachableFile> chosen;
    QStringList labels;
};

} // namespace quillory::testing
