/*
 * Lets the user choose files in the platform's dialog and turns each chosen path into an
 * attachable file.
 */
#include "features/agent/attachments/attachment_picker.h"

#include <QFileDialog>

namespace quillory {

QString attachableFilter(const QString& label)
{
    QStringList patterns;
    // For the label "Files" and the extensions pdf and txt the result is "Files (*.pdf *.txt)".
    for (const QString& extension : attachableTypes())
        patterns << QStringLiteral("*.") + extension;
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QList<AttachableFile> FileDialogAttachmentPicker::pickAttachable(const QString& label)
{
    QList<AttachableFile> files;
    // The label is both the window title and the filter's name.
    for (const QString& path : QFileDialog::getOpenFileNames(parent_, label, QString(), attachableFilter(label)))
        files << AttachableFile::atPath(path);
    return files;
}

const Provider<std::shared_ptr<AttachmentPicker>> attachmentPickerProvider(
    [](Ref&) -> std::shared_ptr<AttachmentPicker> { return std::make_shared<FileDialogAttachmentPicker>(); });

} // namespace quillory
