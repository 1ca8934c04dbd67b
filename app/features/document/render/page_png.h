#pragma once

#include <QByteArray>

class QImage;

namespace quillory {

// PNG files of rasterised pages, made fast: a page is mostly paper, so the
// rows are stored as their difference from the row above (PNG's "up"
// filter: a row like the one before becomes zeros) and compressed at
// zlib's fastest level. Several times faster than the general encoder at
// a few percent more bytes, and quicker to decode as well.
class PagePng {
public:
    // An 8-bit RGB PNG of the image laid over white paper. The image is
    // ARGB32 or ARGB32_Premultiplied (as the rasteriser gives it), or RGB32.
    static QByteArray encodeOverWhite(const QImage& image);
};

} // namespace quillory
