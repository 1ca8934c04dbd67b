#pragma once

// A colour scan of an A4 page at 600 dpi, made when a test runs: 4960 ×
// 7016 pixels, 139 MB when decoded whole, above the 128 MB that Qt 6.4
// allocates for one decode. Its top two fifths are red, the fifth in the
// middle green, the rest blue, so where a part of it lands can be told.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

namespace quillory::testing {

struct ScanPicture {
    static constexpr int width = 4960;
    static constexpr int height = 7016;
    // Where the bands meet, in the picture's pixels.
    static constexpr int greenTop = height * 2 / 5;
    static constexpr int blueTop = height * 3 / 5;

    // The JPEG bytes, made once per process. `top` colours the top band
    // (ten scans that differ).
    static QByteArray jpeg(QColor top = Qt::red)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(top);
        QPainter p(&image);
        p.fillRect(0, greenTop, width, blueTop - greenTop, Qt::green);
        p.fillRect(0, blueTop, width, height - blueTop, Qt::blue);
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        return bytes;
    }

    // The red one, made once per process.
    static const QByteArray& red()
    {
        static const QByteArray bytes = jpeg();
        return bytes;
    }

    // Writes the red one into `folder` under `name`; its path.
    static QString writeTo(const QDir& folder, const QString& name = QStringLiteral("scansione.jpg"))
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(red());
        return path;
    }
};

} // namespace quillory::testing
