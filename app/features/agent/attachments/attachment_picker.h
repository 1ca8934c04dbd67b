#pragma once

#include "core/state/state.h"
#include "features/agent/attachments/attachable_file.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace quillory {

// The system's open-files dialog, behind an interface so that tests choose
// the files themselves.
class AttachmentPicker {
public:
    virtual ~AttachmentPicker() = default;
    // The files chosen (several allowed), offered in one group named by the
    // label holding the attachable extensions; empty when cancelled.
    virtual QList<AttachableFile> pickAttachable(const QString& label) = 0;
};

// The dialog's filter: the label and the attachable extensions.
QString attachableFilter(const QString& label);

// The open-files dialog of the platform.
class FileDialogAttachmentPicker final : public AttachmentPicker {
public:
    explicit FileDialogAttachmentPicker(QWidget* parent = nullptr) : parent_(parent) {}
    QList<AttachableFile> pickAttachable(const QString& label) override;

private:
    QWidget* parent_;
};

// The dialog the controller opens to pick attachments; tests override it.
extern const Provider<std::shared_ptr<AttachmentPicker>> attachmentPickerProvider;

} // namespace quillory
