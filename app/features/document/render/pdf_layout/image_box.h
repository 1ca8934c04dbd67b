#pragma once

#include "features/document/render/pdf_layout/element.h"

#include <QByteArray>
#include <QImage>

#include <stdexcept>

namespace quillory::pdf {

// The bytes given as an image could not be decoded.
class ImageDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture decoded from the bytes of a JPEG or PNG file (or any format the
// platform reads), scaled to cover its box and centred in it, the overflow
// cut off by a clip with rounded corners. The box is as wide as allowed and
// has the given height. The picture is decoded when the box is laid out, at
// the box's size in the page's pixels and no larger, so a picture far larger
// than the page shows costs what the page shows of it.
class ImageBox final : public Element {
public:
    // Throws ImageDecodeError when the bytes are not a picture the platform
    // reads, as far as its header tells.
    ImageBox(QByteArray encoded, qreal height, qreal cornerRadius = 0);

    // The picture's own size.
    QSize pixelSize() const { return own_; }
    // The size the last layout decoded it at.
    QSize decodedSize() const { return image_.size(); }

    void paint(QPainter& painter, QPointF origin) const override;

protected:
    // Throws ImageDecodeError when the picture does not decode after all.
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    QByteArray encoded_;
    QSize own_;
    QImage image_;
    QSizeF decodedFor_;
    qreal height_;
    qreal radius_;
};

} // namespace quillory::pdf
