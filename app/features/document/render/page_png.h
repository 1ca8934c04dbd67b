#pragma once

#include <QByteArray>

class QImage;

namespace quillory {

// PNG files of rasterised pages, made fast: a page is mostly paper, so the
// rows are stored as their difference from the row above (PNG's "up"
// filter: a row like the one before becomes zeros), and the compression
// only folds runs of one byte and repeated blank rows, which is nearly all
// such rows are. Over ten times faster than the general encoder, and as
// quick to decode, at about twice its bytes (a thumbnail kept in memory).
class PagePng {
public:
    // An 8-bit RGB PNG of the image laid over white paper. The image is
    // ARGB32 or ARGB32_Premultiplied (as the rasteriser gives it), or RGB32.
    static QByteArray encodeOverWhite(const QImage& image);
};

} // namespace quillory
