#include "pdf_probe.h"
#include "render_fixture.h"
#include "task_runner.h"

#include "features/document/render/pdf_layout_exception.h"
#include "features/document/render/picture_reader.h"
#include "support/scan_picture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace quillory;
using quillory::testing::ScanPicture;

namespace {

bool near(QColor a, QColor b, int tolerance = 40) { return pdfprobe::near(a, b, tolerance); }

// The scan with its compressed data overwritten here and there after the
// header: the header still reads, the picture does not decode.
QByteArray scrambled(QByteArray bytes)
{
    for (qsizetype i = 2000; i < bytes.size(); i += 97)
        bytes[i] = char(i);
    return bytes;
}

// A PNG of `width` × `height` pixels of one colour.
QByteArray plainPng(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A standard page of one image block of `height` points with the bytes
// given and a caption under it.
DocumentPtr pageWithPicture(const QByteArray& bytes, int height = 180)
{
    return renderfixture::withPages(R"([{"layout":"standard","blocks":[{"type":"image","data":")" +
                                    bytes.toBase64().toStdString() + R"(","height":)" + std::to_string(height) +
                                    R"(,"caption":"Scansione"}]}])");
}

} // namespace

TEST(PictureReader, AScanTooLargeForQtDecodesAtTheSizeAsked)
{
    const QByteArray& scan = ScanPicture::red();
    // What the editor and the renderer did: Qt refuses the whole picture.
    EXPECT_TRUE(QImage::fromData(scan).isNull());
    ASSERT_EQ(PictureReader::sizeOf(scan), QSize(ScanPicture::width, ScanPicture::height));

    // Whole, at a height of 120: the three bands, top to bottom.
    const QImage shown = PictureReader::read(scan, QSize(85, 120));
    ASSERT_EQ(shown.size(), QSize(85, 120));
    EXPECT_TRUE(near(shown.pixelColor(42, 10), Qt::red));
    EXPECT_TRUE(near(shown.pixelColor(42, 60), Qt::green));
    EXPECT_TRUE(near(shown.pixelColor(42, 110), Qt::blue));

    // Covering a wide box: scaled to the box's width and cut to its middle,
    // no more pixels than the box has.
    const QImage covered = PictureReader::cover(scan, QSizeF(600.4, 100));
    EXPECT_EQ(covered.size(), QSize(601, 100));
    EXPECT_TRUE(near(covered.pixelColor(300, 50), Qt::green));
    EXPECT_TRUE(near(covered.pixelColor(2, 2), Qt::green)) << "the cut is the middle of the scan";
}

TEST(PictureReader, OnlyBytesThatDoNotDecodeGiveNothing)
{
    const QByteArray png = plainPng(40, 20, Qt::darkCyan);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool header;
        bool decodes;
    };
    const Case cases[] = {
        {"no bytes", QByteArray(), false, false},
        {"not a picture", QByteArray("not an image"), false, false},
        {"a PNG cut inside its header", QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200"), false, false},
        {"a scan whose data is damaged", scrambled(ScanPicture::red()), true, false},
        {"a small picture", png, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureReader::sizeOf(c.bytes).has_value(), c.header);
        const QImage covered = PictureReader::cover(c.bytes, QSizeF(400, 400));
        EXPECT_EQ(!covered.isNull(), c.decodes);
        if (c.decodes) {
            // Smaller than the box: decoded at its own size, never enlarged.
            EXPECT_EQ(covered.size(), QSize(40, 20));
        }
    }
}

TEST(PdfRendererPictures, AScanIsDrawnAtThePagesResolutionAndOnlyADamagedOneFails)
{
    const QByteArray pdf = renderfixture::renderer().render(*pageWithPicture(ScanPicture::red()));

    // One picture in the file, as many pixels as its box at 300 dpi and no more:
    // 483.3 × 180 pt are 2014 × 750 pixels (the scan has 4960 × 7016).
    const std::vector<pdfprobe::Picture> pictures = pdfprobe::pictures(pdf);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].page, 1);
    EXPECT_LE(pictures[0].pixels.width(), 2014);
    EXPECT_LE(pictures[0].pixels.height(), 751);
    EXPECT_GE(pictures[0].pixels.width(), 2000);
    EXPECT_NEAR(pictures[0].xPpi, 300, 2);
    EXPECT_LT(pdf.size(), 2 * 1024 * 1024);

    // Rendered back: the box shows the middle of the scan, green, centred.
    const pdfprobe::Page page = pdfprobe::words(pdf).at(0);
    const pdfprobe::Word* caption = page.find(QStringLiteral("Scansione"));
    ASSERT_NE(caption, nullptr);
    const qreal boxCentre = caption->box.top() - 6 - 90;
    const QImage image = pdfprobe::pageImage(pdf, 0, 72);
    EXPECT_TRUE(near(pdfprobe::colorAt(image, {297, boxCentre}), Qt::green));
    EXPECT_TRUE(near(pdfprobe::colorAt(image, {70, boxCentre}), Qt::green));

    // The page painted as a picture of its own (a thumbnail) shows the same.
    const QImage thumbnail = renderfixture::renderer().paintPage(*pageWithPicture(ScanPicture::red()), 0, QSize(794, 1123));
    EXPECT_TRUE(near(thumbnail.pixelColor(int(297 * 794 / 595.28), int(boxCentre * 1123 / 841.89)), Qt::green));

    // A scan whose data is damaged is still called damaged, naming its page.
    const auto damaged = renderfixture::withPages(
        R"([{"layout":"standard"},{"layout":"standard","blocks":[{"type":"image","data":")" +
        scrambled(ScanPicture::red()).toBase64().toStdString() + R"("}]}])");
    try {
        renderfixture::renderer().render(*damaged);
        ADD_FAILURE() << "rendered a damaged picture";
    } catch (const PdfImageException& e) {
        EXPECT_EQ(e.page(), 2);
        EXPECT_TRUE(e.message().contains(QStringLiteral("danneggiato")));
    }
    EXPECT_THROW(renderfixture::renderer().paintPage(*damaged, 1, QSize(200, 283)), PdfImageException);
}

TEST(PdfRendererPictures, ASmallPictureKeepsItsOwnPixels)
{
    // A picture smaller than its box goes in whole, as it always did.
    const QByteArray pdf = renderfixture::renderer().render(*pageWithPicture(plainPng(200, 100, Qt::blue), 120));
    const std::vector<pdfprobe::Picture> pictures = pdfprobe::pictures(pdf);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].pixels, QSize(200, 100));
}
