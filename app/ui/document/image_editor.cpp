#include "ui/document/image_editor.h"

#include "l10n/app_localizations.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/document/synced_text_field.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillory {

// The picture, covering its box with rounded corners, or the placeholder.
class ImageEditor::Picture : public QWidget {
public:
    explicit Picture(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imagePicture"));
        show(QImage());
    }

    void show(QImage image)
    {
        image_ = std::move(image);
        if (image_.isNull()) {
            setFixedSize(placeholderWidth, placeholderHeight);
        } else {
            // At the height of the picture, as wide as its proportions ask
            // (never more than the row gives).
            const double aspect = double(image_.width()) / std::max(1, image_.height());
            setFixedHeight(pictureHeight);
            setMinimumWidth(0);
            setMaximumWidth(std::max(1, int(std::lround(pictureHeight * aspect))));
        }
        update();
    }
    bool isPlaceholder() const { return image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        p.setClipPath(clip);
        if (image_.isNull()) {
            p.fillRect(rect(), colorOf(ColorRole::hover));
            paintIconGlyph(p, QRectF(rect()), placeholderIcon, 24, colorOf(ColorRole::faint));
            return;
        }
        // Cover: scale to fill, crop what overflows, centred.
        const QSizeF target = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF where((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                           target.height());
        p.drawImage(where, image_);
    }

private:
    QImage image_;
};

ImageEditor::ImageEditor(EditorContext context, QWidget* parent) : BlockEditor(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("ImageEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    picture_ = new Picture(this);
    column->addWidget(picture_, 0, Qt::AlignLeft);
    caption_ = new SyncedTextField(*context_.scheduler, {}, this);
    caption_->setObjectName(QStringLiteral("imageCaption"));
    column->addWidget(caption_);
}

QWidget* ImageEditor::picture() const { return picture_; }

bool ImageEditor::showsPlaceholder() const { return picture_->isPlaceholder(); }

void ImageEditor::showBlock(const BlockPtr& block, OnChanged onChanged)
{
    const auto image = std::static_pointer_cast<const ImageBlock>(block);
    QImage decoded;
    if (image->data())
        decoded.loadFromData(*image->data());
    picture_->show(decoded);
    caption_->configure({.value = image->caption(),
                         .onCommit = [image, onChanged](const QString& t) { onChanged(image->copyWith(t)); },
                         .style = SyncedTextField::Style{.name = QStringLiteral("bodySmall")},
                         .hint = context_.l10n->editorCaption()});
}

} // namespace quillory
