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
// has the given height.
class ImageBox final : public Element {
public:
    // Throws ImageDecodeError when the bytes are not a readable image.
    ImageBox(const QByteArray& encoded, qreal height, qreal cornerRadius = 0);

    QSize pixelSize() const { return image_.size(); }

    void paint(QPainter& painter, QPointF origin) const override;

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    QImage image_;
    qreal height_;
    qreal radius_;
};

} // namespace quillory::pdf
