// The application frame's own views: the lock failure text and the
// unsaved-changes question.

#include "gallery.h"

#include "app.h"

#include <QDialog>

namespace quillory::gallery {
namespace {

const Registrar lockFailureView("LockFailureView", [](const Json&, GalleryContext& context) -> QWidget* {
    return makeLockFailureView(context.l10n());
});

// The question as the window shows it, laid into the picture instead of a
// window of its own.
const Registrar unsavedChangesQuestion("UnsavedChangesQuestion", [](const Json&, GalleryContext& context) -> QWidget* {
    QDialog* dialog = makeUnsavedChangesQuestion(context.l10n());
    dialog->setWindowFlags(Qt::Widget);
    return dialog;
});

} // namespace
} // namespace quillory::gallery
