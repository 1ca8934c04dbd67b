#include "features/document/render/page_png.h"

#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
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

// A zlib stream of one block of deflate's fixed codes, whose only matches
// are runs of one byte and blank rows repeated from one row back. After
// the "up" filter a page is mostly such runs and rows, which this writes
// in a few bits per 258 bytes without looking at them byte by byte; zlib's
// general search costs several times more for fewer bytes.
class RunDeflater {
public:
    explicit RunDeflater(QByteArray& out) : out_(out)
    {
        out_.append("\x78\x01", 2); // deflate, 32 KiB window, fastest
        bits(1, 1);                 // the final block
        bits(1, 2);                 // of fixed codes
    }

    // `count` bytes of `value` in a row.
    void run(quint8 value, std::size_t count)
    {
        if (count == 0)
            return;
        checksum(value, count);
        if (!started_ || last_ != value) {
            literal(value);
            --count;
        }
        started_ = true;
        last_ = value;
        for (; count >= 3; count -= std::min<std::size_t>(count, 258))
            match(std::min<std::size_t>(count, 258));
        for (; count > 0; --count)
            literal(value);
    }

    // A row of the "up" filter's byte and zeros that repeats the one just
    // written (`size` at most 32 KiB): matches one row back, which decode
    // faster than runs.
    void repeatBlankRow(std::size_t size)
    {
        checksum(2, 1);
        checksum(0, size - 1);
        for (std::size_t left = size; left > 0;) {
            std::size_t length = std::min<std::size_t>(left, 258);
            if (left - length > 0 && left - length < 3)
                length = left - 3;
            copy(length, size);
            left -= length;
        }
        started_ = true;
        last_ = 0;
    }

    void write(const quint8* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size;) {
            std::size_t end = i + 1;
            while (end < size && data[end] == data[i])
                ++end;
            run(data[i], end - i);
            i = end;
        }
    }

    void finish()
    {
        symbol(256);
        if (used_ > 0)
            out_.append(char(buffer_ & 0xFF));
        const quint32 adler = (quint32(b_) << 16) | quint32(a_);
        char word[4];
        qToBigEndian<quint32>(adler, word);
        out_.append(word, 4);
    }

private:
    // Bits go out least significant first; Huffman codes most significant
    // first, so they are reversed on the way.
    void bits(quint32 value, int count)
    {
        buffer_ |= quint64(value) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.append(char(buffer_ & 0xFF));
            buffer_ >>= 8;
            used_ -= 8;
        }
    }

    static quint32 reversed(quint32 code, int length)
    {
        quint32 r = 0;
        for (int i = 0; i < length; ++i, code >>= 1)
            r = (r << 1) | (code & 1);
        return r;
    }

    void symbol(int s)
    {
        struct Code {
            quint32 bits;
            int length;
        };
        static const std::array<Code, 288> codes = [] {
            std::array<Code, 288> c{};
            for (int v = 0; v < 288; ++v) {
                if (v < 144)
                    c[std::size_t(v)] = {reversed(0x30 + quint32(v), 8), 8};
                else if (v < 256)
                    c[std::size_t(v)] = {reversed(0x190 + quint32(v - 144), 9), 9};
                else if (v < 280)
                    c[std::size_t(v)] = {reversed(quint32(v - 256), 7), 7};
                else
                    c[std::size_t(v)] = {reversed(0xC0 + quint32(v - 280), 8), 8};
            }
            return c;
        }();
        bits(codes[std::size_t(s)].bits, codes[std::size_t(s)].length);
    }

    void literal(quint8 value) { symbol(value); }

    // A copy of `length` (3 to 258) bytes from `distance` (1 to 32768) back.
    void copy(std::size_t length, std::size_t distance)
    {
        static constexpr std::array<int, 29> base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr std::array<int, 29> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr std::array<int, 30> farBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                        33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        std::size_t code = base.size() - 1;
        while (std::size_t(base[code]) > length)
            --code;
        symbol(257 + int(code));
        bits(quint32(length - std::size_t(base[code])), extra[code]);
        std::size_t far = farBase.size() - 1;
        while (std::size_t(farBase[far]) > distance)
            --far;
        bits(reversed(quint32(far), 5), 5);
        bits(quint32(distance - std::size_t(farBase[far])), far < 4 ? 0 : int(far / 2 - 1));
    }

    void match(std::size_t length) { copy(length, 1); }

    // Adler-32 of `count` bytes of `value`, in closed form.
    void checksum(quint8 value, std::size_t count)
    {
        constexpr quint64 mod = 65521;
        const quint64 n = count;
        b_ = (b_ + (n % mod) * a_ % mod + quint64(value) * ((n * (n + 1) / 2) % mod)) % mod;
        a_ = (a_ + quint64(value) * (n % mod)) % mod;
    }

    QByteArray& out_;
    quint64 buffer_ = 0;
    int used_ = 0;
    bool started_ = false;
    quint8 last_ = 0;
    quint64 a_ = 1;
    quint64 b_ = 0;
};

} // namespace

QByteArray PagePng::encodeOverWhite(const QImage& source)
{
    // The rasteriser's own formats are read as they are: a converted copy
    // of a whole page would cost as much as the encoding.
    const QImage::Format format = source.format();
    const bool native = format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32 ||
                        format == QImage::Format_ARGB32;
    const QImage image = native ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool opaque = image.format() == QImage::Format_RGB32;
    const bool straight = image.format() == QImage::Format_ARGB32;
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = 1 + 3 * qsizetype(width);
    const auto bytesPerRow = std::size_t(4) * std::size_t(width);

    // Every row: its filter byte (2, "up") and the difference of each byte
    // from the one above it (the row above the first is zeros).
    QByteArray data;
    data.reserve(64 * 1024);
    RunDeflater deflater(data);
    std::vector<quint8> above(std::size_t(3 * width), 0), here(std::size_t(3 * width)), row(here.size());
    bool blankRowBefore = false;
    for (int y = 0; y < height; ++y) {
        const auto* pixel = reinterpret_cast<const quint32*>(image.constScanLine(y));
        // Most of a page is rows of paper, or rows like the one above: all
        // their differences are zero.
        if (y > 0 && std::memcmp(pixel, image.constScanLine(y - 1), bytesPerRow) == 0) {
            if (blankRowBefore && stride <= 32768) {
                deflater.repeatBlankRow(std::size_t(stride));
            } else {
                deflater.run(2, 1);
                deflater.run(0, std::size_t(stride - 1));
            }
            blankRowBefore = true;
            continue;
        }
        blankRowBefore = false;
        deflater.run(2, 1);
        for (int x = 0; x < width; ++x) {
            quint32 p = pixel[x];
            if (straight)
                p = qPremultiply(p);
            // Premultiplied over white: each channel plus the paper that shows through.
            const quint32 paper = opaque ? 0 : 255 - (p >> 24);
            here[std::size_t(3 * x)] = quint8(((p >> 16) & 0xFF) + paper);
            here[std::size_t(3 * x + 1)] = quint8(((p >> 8) & 0xFF) + paper);
            here[std::size_t(3 * x + 2)] = quint8((p & 0xFF) + paper);
        }
        for (std::size_t i = 0; i < here.size(); ++i)
            row[i] = quint8(here[i] - above[i]);
        deflater.write(row.data(), row.size());
        std::swap(above, here);
    }
    deflater.finish();

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(data.size() + 64);
    char header[13] = {};
    qToBigEndian<quint32>(quint32(width), header);
    qToBigEndian<quint32>(quint32(height), header + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    appendChunk(png, "IHDR", header, 13);
    appendChunk(png, "IDAT", data.constData(), data.size());
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace quillory
