#include "features/document/render/pdf_layout/image_box.h"

#include "features/document/render/picture_reader.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillory::pdf {

ImageBox::ImageBox(QByteArray encoded, qreal height, qreal cornerRadius)
    : encoded_(std::move(encoded)), height_(std::max<qreal>(0, height)), radius_(cornerRadius)
{
    const std::optional<QSize> own = PictureReader::sizeOf(encoded_);
    if (!own)
        throw ImageDecodeError("the image data cannot be decoded");
    own_ = *own;
}

QSizeF ImageBox::performLayout(const Constraints& constraints, const LayoutContext& context)
{
    const qreal width = constraints.hasBoundedWidth() ? constraints.maxWidth
                                                      : std::max(constraints.minWidth, qreal(own_.width()));
    const QSizeF size = constraints.constrain(QSizeF(width, height_));
    // A pass that only asks for a natural width decodes nothing; the pass
    // that gives the box its width does, once per size.
    if (!constraints.hasBoundedWidth() || size.isEmpty())
        return size;
    const QSizeF pixels = size * std::max<qreal>(context.pixelsPerPoint, 1e-3);
    if (image_.isNull() || pixels != decodedFor_) {
        image_ = PictureReader::cover(encoded_, pixels);
        decodedFor_ = pixels;
        if (image_.isNull())
            throw ImageDecodeError("the image data cannot be decoded");
    }
    return size;
}

void ImageBox::paint(QPainter& painter, QPointF origin) const
{
    const QRectF box(origin, size());
    if (box.isEmpty() || image_.isNull())
        return;
    const qreal scale = std::max(box.width() / image_.width(), box.height() / image_.height());
    const QSizeF drawn(image_.width() * scale, image_.height() * scale);
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath clip;
    if (radius_ > 0)
        clip.addRoundedRect(box, radius_, radius_);
    else
        clip.addRect(box);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawImage(target, image_);
    painter.restore();
}

} // namespace quillory::pdf
