#include "features/document/render/pdf_layout/image_box.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillory::pdf {

ImageBox::ImageBox(const QByteArray& encoded, qreal height, qreal cornerRadius)
    : height_(std::max<qreal>(0, height)), radius_(cornerRadius)
{
    if (encoded.isEmpty() || !image_.loadFromData(encoded) || image_.isNull() || image_.width() <= 0 ||
        image_.height() <= 0)
        throw ImageDecodeError("the image data cannot be decoded");
}

QSizeF ImageBox::performLayout(const Constraints& constraints, const LayoutContext&)
{
    const qreal width = constraints.hasBoundedWidth() ? constraints.maxWidth
                                                      : std::max(constraints.minWidth, qreal(image_.width()));
    return constraints.constrain(QSizeF(width, height_));
}

void ImageBox::paint(QPainter& painter, QPointF origin) const
{
    const QRectF box(origin, size());
    if (box.isEmpty())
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
