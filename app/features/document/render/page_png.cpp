#include "features/document/render/page_png.h"

#include <QImage>
#include <QtEndian>

#include <array>
#include <vector>

namespace quillory {

namespace {

const std::array<quint32, 256>& crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

quint32 crc32Of(const char* data, qsizetype size, quint32 crc = 0)
{
    const auto& table = crcTable();
    crc = ~crc;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void appendChunk(QByteArray& out, const char type[4], const char* data, qsizetype size)
{
    char word[4];
    qToBigEndian<quint32>(quint32(size), word);
    out.append(word, 4);
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    out.append(data, size);
    qToBigEndian<quint32>(crc32Of(out.constData() + typeAt, size + 4), word);
    out.append(word, 4);
}

} // namespace

QByteArray PagePng::encodeOverWhite(const QImage& source)
{
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool opaque = image.format() == QImage::Format_RGB32;
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = 1 + 3 * qsizetype(width);

    // Every row: its filter byte (2, "up") and the difference of each byte
    // from the one above it (the row above the first is zeros).
    QByteArray rows(stride * height, Qt::Uninitialized);
    std::vector<quint8> above(std::size_t(3 * width), 0), here(std::size_t(3 * width));
    for (int y = 0; y < height; ++y) {
        const auto* pixel = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 p = pixel[x];
            // Premultiplied over white: each channel plus the paper that shows through.
            const quint32 paper = opaque ? 0 : 255 - (p >> 24);
            here[std::size_t(3 * x)] = quint8(((p >> 16) & 0xFF) + paper);
            here[std::size_t(3 * x + 1)] = quint8(((p >> 8) & 0xFF) + paper);
            here[std::size_t(3 * x + 2)] = quint8((p & 0xFF) + paper);
        }
        char* row = rows.data() + stride * y;
        row[0] = 2;
        for (std::size_t i = 0; i < here.size(); ++i)
            row[1 + i] = char(quint8(here[i] - above[i]));
        std::swap(above, here);
    }
    // qCompress gives a zlib stream behind four bytes of length: the image
    // data of the PNG.
    const QByteArray compressed = qCompress(rows, 1);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(compressed.size() + 64);
    char header[13] = {};
    qToBigEndian<quint32>(quint32(width), header);
    qToBigEndian<quint32>(quint32(height), header + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    appendChunk(png, "IHDR", header, 13);
    appendChunk(png, "IDAT", compressed.constData() + 4, compressed.size() - 4);
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace quillory
