#include "features/document/render/page_png.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace quillory;

namespace {

// What the page looks like on white paper, channel by channel.
QRgb overWhite(QRgb premultiplied)
{
    const int paper = 255 - qAlpha(premultiplied);
    return qRgb(qRed(premultiplied) + paper, qGreen(premultiplied) + paper, qBlue(premultiplied) + paper);
}

} // namespace

TEST(PagePng, DecodesToThePageLaidOverWhiteAtEverySize)
{
    std::mt19937 random(3);
    for (const QSize size : {QSize(1, 1), QSize(3, 7), QSize(64, 2), QSize(794, 40)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        // Paper, solid ink, anti-aliased edges, and rows that repeat the
        // row above: runs of paper and runs of the same ink.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                if (y % 4 == 2 || y % 4 == 3) {
                    image.setPixel(x, y, image.pixel(x, y - 1));
                    continue;
                }
                const int alpha = y % 3 == 0 ? 0 : int(random() % 256);
                const auto channel = [&] { return alpha == 0 ? 0 : int(random() % unsigned(alpha + 1)); };
                image.setPixel(x, y, qRgba(channel(), channel(), channel(), alpha));
            }
        }
        // The same page as the rasteriser may give it too: straight alpha.
        const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
        const QImage asRead = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const auto& [name, input, expected] :
             {std::tuple{"premultiplied", static_cast<const QImage*>(&image), static_cast<const QImage*>(&image)}, std::tuple{"straight", &straight, &asRead}}) {
            SCOPED_TRACE(name);
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(PagePng::encodeOverWhite(*input), "PNG"));
            ASSERT_EQ(decoded.size(), size);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_EQ(decoded.pixel(x, y), overWhite(expected->pixel(x, y))) << x << "," << y;
        }
    }

    // Opaque and straight-alpha images are taken as they are.
    QImage opaque(5, 4, QImage::Format_RGB32);
    opaque.fill(QColor(10, 200, 30));
    opaque.setPixel(2, 2, qRgb(255, 0, 128));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(PagePng::encodeOverWhite(opaque), "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), opaque);
    QImage straight(2, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(255, 0, 0, 128));
    straight.setPixel(1, 0, qRgba(0, 0, 255, 0));
    ASSERT_TRUE(decoded.loadFromData(PagePng::encodeOverWhite(straight), "PNG"));
    EXPECT_NEAR(qGreen(decoded.pixel(0, 0)), 127, 1);
    EXPECT_EQ(qRed(decoded.pixel(0, 0)), 255);
    EXPECT_EQ(decoded.pixel(1, 0), qRgb(255, 255, 255));
}

TEST(PagePng, KeepsRunsOfEveryLengthAndEveryByteValue)
{
    // Runs of one grey of every length up to 120 pixels (360 bytes, past
    // the longest copy a PNG's compression can make), every grey among
    // them, below a row of paper, and the same row again.
    QImage image(4000, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    int x = 0;
    for (int run = 0; x < image.width(); ++run) {
        const int grey = (run * 37) % 256;
        for (int i = 0; i < run % 120 + 1 && x < image.width(); ++i, ++x)
            image.setPixel(x, 1, qRgb(grey, grey, grey));
    }
    for (x = 0; x < image.width(); ++x) {
        image.setPixel(x, 2, image.pixel(x, 1));
        image.setPixel(x, 3, qRgb(x % 256, (x / 3) % 256, 255 - x % 256));
    }
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(PagePng::encodeOverWhite(image), "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image);
}
