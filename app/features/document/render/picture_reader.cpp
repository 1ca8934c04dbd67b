/*
 * Reads a picture's size from its header, works out how small it may be decoded, and hands that
 * size and the visible part to QImageReader. cover() chains the other three: sizeOf() for the
 * size, coverScale() for the ratio, read() for the pixels. Nothing is kept between calls.
 */
#include "features/document/render/picture_reader.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// Rounds up what is a whole number but for the arithmetic's dust.
int ceilPixels(double value) { return std::max(1, int(std::ceil(value - 1e-6))); }

} // namespace

std::optional<QSize> PictureReader::sizeOf(const QByteArray& encoded)
{
    if (encoded.isEmpty())
        return std::nullopt;
    QByteArray bytes = encoded;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

QImage PictureReader::read(const QByteArray& encoded, QSize scaled, QRect clip)
{
    if (encoded.isEmpty())
        return QImage();
    QByteArray bytes = encoded;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize own = reader.size();
    if (!own.isValid() || own.isEmpty())
        return QImage();
    // One smaller side is enough to scale, and boundedTo caps the other: a 1000 × 500 picture
    // asked for at 800 × 600 is decoded at 800 × 500.
    if (scaled.isValid() && !scaled.isEmpty() && (scaled.width() < own.width() || scaled.height() < own.height())) {
        reader.setScaledSize(scaled.boundedTo(own));
        if (clip.isValid())
            reader.setScaledClipRect(clip);
    } else if (clip.isValid()) {
        reader.setClipRect(clip);
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    return image;
}

double PictureReader::coverScale(QSize picture, QSizeF box)
{
    if (picture.isEmpty())
        return 1;
    // The larger ratio makes both sides reach the box: 4000 × 3000 over 400 × 400 gives max(0.1,
    // 0.1333) = 0.1333.
    return std::max(box.width() / picture.width(), box.height() / picture.height());
}

QImage PictureReader::cover(const QByteArray& encoded, QSizeF box)
{
    const std::optional<QSize> own = sizeOf(encoded);
    if (!own)
        return QImage();
    const double scale = coverScale(*own, box);
    if (scale >= 1)
        return read(encoded, QSize());
    // Rounding up keeps the box covered: that 4000 × 3000 picture at 0.1333 becomes 534 × 400, not
    // 533 × 400.
    const QSize scaled(std::min(own->width(), ceilPixels(own->width() * scale)),
                       std::min(own->height(), ceilPixels(own->height() * scale)));
    const QSize shown(std::min(scaled.width(), ceilPixels(box.width())),
                      std::min(scaled.height(), ceilPixels(box.height())));
    // Centres the cut: (534 - 400) / 2 leaves out 67 pixels on the left. An odd remainder leaves
    // its extra pixel on the right or at the bottom.
    const QRect clip(QPoint((scaled.width() - shown.width()) / 2, (scaled.height() - shown.height()) / 2), shown);
    return read(encoded, scaled, clip);
}

} // namespace quillory
