#include "pdf_probe.h"
#include "render_fixture.h"

#include "features/document/render/pdf_renderer.h"
#include "features/document/render/pdf_sources.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quillory;

namespace {

// How far two page images of one size stand apart: the mean difference of
// a channel (0-255) and the share of pixels off by more than a quarter in
// some channel (edges placed elsewhere, a missing or extra stroke).
struct Difference {
    double mean = 0;
    double farOff = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    qint64 far = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = std::abs(qRed(p[col]) - qRed(q[col]));
            const int dg = std::abs(qGreen(p[col]) - qGreen(q[col]));
            const int db = std::abs(qBlue(p[col]) - qBlue(q[col]));
            sum += dr + dg + db;
            far += std::max({dr, dg, db}) > 64 ? 1 : 0;
        }
    }
    const double pixels = double(x.width()) * x.height();
    return {sum / (3 * pixels), double(far) / pixels};
}

// Within this of the file's own raster, a page is the same picture: what
// is left are the two rasterisers' ways of smoothing glyph and shape edges
// (at most a mean of about 0.6 and 0.15 % of pixels on the fixtures, most
// where white text stands on the accent). One pixel of displacement gives
// several times that (the control below), another face or a missing block
// far more.
constexpr double kMeanTolerance = 0.75;
constexpr double kFarOffTolerance = 0.002;

} // namespace

TEST(PagePaint, EveryPageIsThePictureOfItsPdfPageAtNinetySixDpi)
{
    // Between them, every block type and every page layout, with and without
    // a brand, photos included.
    for (const char* name : {"report_all_layouts.json", "memo_without_brand.json", "photo_pages.json"}) {
        const DocumentPtr document = renderfixture::fixture(QString::fromLatin1(name));
        const QByteArray pdf = renderfixture::renderer().render(*document);
        for (std::size_t page = 0; page < document->pages().size(); ++page) {
            SCOPED_TRACE(std::string(name) + " page " + std::to_string(page + 1));
            const QImage file = pdfprobe::pageImage(pdf, int(page), 96);
            const QImage painted = renderfixture::renderer().paintPage(*document, page, PdfRenderer::pagePixels(96));
            ASSERT_EQ(painted.size(), file.size());
            const Difference d = difference(painted, file);
            EXPECT_LT(d.mean, kMeanTolerance);
            EXPECT_LT(d.farOff, kFarOffTolerance);
        }
    }
}

TEST(PagePaint, TheComparisonSeesAPageMovedByOnePixelOrAnotherPage)
{
    // The tolerance above is tight enough to matter.
    const DocumentPtr document = renderfixture::fixture("report_all_layouts.json");
    const QByteArray pdf = renderfixture::renderer().render(*document);
    const QImage file = pdfprobe::pageImage(pdf, 1, 96);
    const QImage painted = renderfixture::renderer().paintPage(*document, 1, PdfRenderer::pagePixels(96));
    QImage moved(painted.size(), QImage::Format_RGB32);
    moved.fill(Qt::white);
    for (int row = 0; row < painted.height(); ++row)
        std::copy_n(reinterpret_cast<const QRgb*>(painted.constScanLine(row)), painted.width() - 1,
                    reinterpret_cast<QRgb*>(moved.scanLine(row)) + 1);
    const Difference shifted = difference(moved, file);
    EXPECT_TRUE(shifted.mean >= kMeanTolerance || shifted.farOff >= kFarOffTolerance)
        << shifted.mean << " " << shifted.farOff;
    const Difference other = difference(renderfixture::renderer().paintPage(*document, 2, PdfRenderer::pagePixels(96)), file);
    EXPECT_TRUE(other.mean >= kMeanTolerance || other.farOff >= kFarOffTolerance);
}

TEST(PagePaint, SizesFollowThePageBoxAndAMissingPageIsAnError)
{
    EXPECT_EQ(PdfRenderer::pagePixels(96), QSize(794, 1123));
    EXPECT_EQ(PdfRenderer::pagePixels(72), QSize(595, 842));
    const DocumentPtr document = renderfixture::fixture("photo_pages.json");
    const QImage small = renderfixture::renderer().paintPage(*document, 0, QSize(199, 281));
    EXPECT_EQ(small.size(), QSize(199, 281));
    EXPECT_EQ(small.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_THROW(renderfixture::renderer().paintPage(*document, document->pages().size(), QSize(794, 1123)), std::out_of_range);
}

TEST(PdfSourcesTest, KnowsAFileByItsVeryBytesWhileOthersHoldThemAndKeepsFew)
{
    const DocumentPtr document = renderfixture::fixture("photo_pages.json");
    const auto fonts = std::make_shared<const PdfFontSet>(renderfixture::fonts());
    const int before = PdfSources::size();

    std::vector<QByteArray> files;
    for (int i = 0; i < PdfSources::kMaxFiles + 2; ++i) {
        files.push_back(QByteArray("%PDF-") + QByteArray::number(i));
        PdfSources::remember(files.back(), PdfSource{document, fonts});
    }
    EXPECT_EQ(PdfSources::size(), PdfSources::kMaxFiles);
    // The oldest went first; a copy of the bytes is another file.
    EXPECT_FALSE(PdfSources::find(files[0]));
    EXPECT_FALSE(PdfSources::find(files[1]));
    const std::optional<PdfSource> last = PdfSources::find(files.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->document, document);
    EXPECT_FALSE(PdfSources::find(QByteArray(files.back().constData(), files.back().size())));

    // Bytes nobody holds any more are forgotten.
    files.clear();
    EXPECT_LE(PdfSources::size(), before);
}

TEST(PagePaint, PagesDrawnOnSeveralThreadsAtOnceAreThoseDrawnOneByOne)
{
    // Page images are drawn in workers side by side: the faces and their
    // glyphs must not be shared between them in a way that changes a picture.
    const DocumentPtr document = renderfixture::fixture("report_all_layouts.json");
    const QSize pixels = PdfRenderer::pagePixels(96);
    std::vector<QImage> alone;
    for (std::size_t page = 0; page < document->pages().size(); ++page)
        alone.push_back(renderfixture::renderer().paintPage(*document, page, pixels));

    constexpr int kThreads = 4;
    std::vector<std::vector<QImage>> together(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round)
                for (std::size_t page = 0; page < document->pages().size(); ++page)
                    together[t].push_back(renderfixture::renderer().paintPage(*document, page, pixels));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(together[t].size(), 2 * alone.size());
        for (std::size_t i = 0; i < together[t].size(); ++i)
            EXPECT_EQ(together[t][i], alone[i % alone.size()]) << "thread " << t << " image " << i;
    }
}
