#pragma once

// Pictures decoded at the size they are shown at, never larger. A 600-dpi
// A4 scan is 4960 × 7016 pixels: 139 MB decoded whole, which Qt refuses to
// allocate (its limit is 128 MB) and which no screen or page needs. Scaled
// in the decoder it costs a few megabytes (JPEG decodes at 1/2 to 1/8 of
// its size directly). Usable from any thread.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace quillory {

class PictureReader {
public:
    // The pixel size the picture's header gives, or none when the bytes are
    // not a picture the platform reads. Decodes nothing.
    static std::optional<QSize> sizeOf(const QByteArray& encoded);

    // The picture decoded scaled to `scaled` (never enlarged: a size at
    // least the picture's own, or an invalid one, decodes it at its own
    // size), then cut to `clip` in the scaled picture's pixels when that is
    // valid. Null when the bytes do not decode.
    static QImage read(const QByteArray& encoded, QSize scaled, QRect clip = {});

    // What covers a box of `box` pixels, centred: a picture larger than
    // that is decoded scaled down to just cover the box and cut to the part
    // the box shows, so it has the box's proportions; a smaller one is
    // decoded whole at its own size. Null when the bytes do not decode.
    static QImage cover(const QByteArray& encoded, QSizeF box);

    // The scale that makes `picture` just cover `box`; below 1 means the
    // picture is larger than the box needs.
    static double coverScale(QSize picture, QSizeF box);
};

} // namespace quillory
