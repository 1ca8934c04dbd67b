#include "gallery.h"

#include "core/async/scheduler.h"
#include "support/scan_picture.h"
#include "ui/document/image_editor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace quillory::gallery {
namespace {

// The editor of an image block. "picture": "scan" (a 600-dpi colour scan,
// default), "none" (no image data), "damaged" (bytes that are no picture);
// "caption": its caption.
const Registrar imageEditor("ImageEditor", [](const Json& spec, GalleryContext& context) -> QWidget* {
    const QString picture = str(spec, "picture", QStringLiteral("scan"));
    std::optional<QByteArray> data;
    if (picture == u"scan")
        data = testing::ScanPicture::red();
    else if (picture == u"damaged")
        data = QByteArray("not an image");
    auto* editor = new ImageEditor(EditorContext{&context.scheduler(), context.l10nPtr()});
    editor->showBlock(std::make_shared<const ImageBlock>(QStringLiteral("i"), std::move(data),
                                                         str(spec, "caption", QStringLiteral("Planimetria del piano terra")), 180.0),
                      [](const BlockEditor::Change&) {});
    context.afterShow([editor] {
        QDeadlineTimer deadline(20000);
        while (editor->decoding() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::processEvents();
    });
    return editor;
});

} // namespace
} // namespace quillory::gallery
