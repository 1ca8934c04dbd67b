#include "features/document/render/page_png.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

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
        // Paper, solid ink, anti-aliased edges and rows that repeat.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const int alpha = y % 3 == 0 ? 0 : int(random() % 256);
                const auto channel = [&] { return alpha == 0 ? 0 : int(random() % unsigned(alpha + 1)); };
                image.setPixel(x, y, qRgba(channel(), channel(), channel(), alpha));
            }
        }
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(PagePng::encodeOverWhite(image), "PNG"));
        ASSERT_EQ(decoded.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(decoded.pixel(x, y), overWhite(image.pixel(x, y))) << x << "," << y;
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
