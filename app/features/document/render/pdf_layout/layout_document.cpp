#include "features/document/render/pdf_layout/layout_document.h"

#include "features/document/render/pdf_layout/text_object_log.h"
#include "features/document/render/pdf_layout/font_cache.h"
#include "features/document/render/pdf_layout/pdf_file_rewriter.h"
#include "features/document/render/pdf_layout/text_layout_cache.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

namespace quillory::pdf {

namespace {

// The writer works in device pixels; at 72 of them per inch, one is a point.
constexpr int kPointsPerInch = 72;
// A file has no pixels of its own: its pictures go in at a print's 300 dots
// per inch of the page (less when the picture itself has fewer).
constexpr qreal kFilePicturePixelsPerPoint = 300.0 / kPointsPerInch;

QPageLayout pageLayoutOf(const PageFormat& format)
{
    // The writer's page sizes are whole points; 210 × 297 mm is recognised
    // as A4 and written as 595 × 842, which the finishing pass corrects to
    // the exact size.
    const QPageSize size(format.size, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size,
                       format.orientation == Orientation::landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

} // namespace

PageFormat PageFormat::a4(QMarginsF margins)
{
    return PageFormat{QSizeF(210.0 / 25.4 * 72.0, 297.0 / 25.4 * 72.0), Orientation::portrait, margins};
}

QSizeF PageFormat::orientedSize() const
{
    return orientation == Orientation::landscape ? size.transposed() : size;
}

LayoutDocument::LayoutDocument(DocumentInfo info, TextTheme theme) : info_(std::move(info)), theme_(std::move(theme))
{
}

void LayoutDocument::addPage(PageFormat format, std::function<ElementPtr()> build)
{
    pages_.push_back(Page{format, std::move(build)});
}

ElementPtr LayoutDocument::laidOut(const Page& page, const LayoutContext& context)
{
    ElementPtr content = page.build();
    const QSizeF paper = page.format.orientedSize();
    const QMarginsF& m = page.format.margins;
    const QSizeF area(std::max<qreal>(0, paper.width() - m.left() - m.right()),
                      std::max<qreal>(0, paper.height() - m.top() - m.bottom()));
    if (content)
        content->layout(Constraints::tight(area), context);
    return content;
}

QImage LayoutDocument::paintPage(std::size_t index, QSize pixels) const
{
    if (index >= pages_.size())
        throw std::out_of_range("no such page");
    QImage image(pixels, QImage::Format_RGB32);
    paintPage(index, image);
    return image;
}

void LayoutDocument::paintPage(std::size_t index, QImage& image) const
{
    if (index >= pages_.size())
        throw std::out_of_range("no such page");
    const Page& page = pages_[index];
    const QSizeF paper = page.format.orientedSize();
    const QSize pixels = image.size();
    FontCache fonts;
    // Pictures at the image's own resolution of the page.
    const qreal pixelsPerPoint = std::max(pixels.width() / paper.width(), pixels.height() / paper.height());
    const LayoutContext context{&theme_, &fonts, pixelsPerPoint};
    const ElementPtr content = laidOut(page, context);

    image.fill(Qt::white);
    QPainter painter(&image);
    // What a PDF viewer does for every page: smooth edges, text and images.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The page box stretched over the whole image, as a rasteriser of the
    // file maps it (the image's sizes are whole pixels, the box's are not).
    painter.scale(pixels.width() / paper.width(), pixels.height() / paper.height());
    if (content)
        content->paint(painter, QPointF(page.format.margins.left(), page.format.margins.top()));
    painter.end();
}

bool LayoutDocument::pagesShareOneFormat() const
{
    const PageFormat& first = pages_.front().format;
    return std::all_of(pages_.begin(), pages_.end(), [&first](const Page& page) {
        return page.format.size == first.size && page.format.orientation == first.orientation &&
               page.format.margins == first.margins;
    });
}

QByteArray LayoutDocument::save(SpacedText spaced) const
{
    if (pages_.empty())
        throw std::logic_error("a PDF document needs at least one page");
    // Each page break of the writer costs more than the content of most
    // pages (it compresses the page with a compressor and buffers set up
    // anew), so pages of one format are drawn one after another on a single
    // page of the writer and cut apart by the finishing pass. Should the
    // writer's output ever not have the shape that pass reads, the pages are
    // written again, one writer page each.
    if (pages_.size() > 1 && pagesShareOneFormat()) {
        try {
            return write(true, spaced);
        } catch (const PdfStructureError& e) {
            qWarning("Quillory: PDF pages written one by one (%s)", e.what());
        }
    }
    return write(false, spaced);
}

QByteArray LayoutDocument::write(bool onOneWriterPage, SpacedText spaced) const
{
    QByteArray bytes;
    std::vector<PageFinish> finish;
    finish.reserve(pages_.size());
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPointsPerInch);
        writer.setTitle(info_.title);
        writer.setCreator(QStringLiteral("Quillory"));
        writer.setPageLayout(pageLayoutOf(pages_.front().format));

        QPainter painter;
        FontCache fonts;
        TextLayoutCache texts;
        const LayoutContext context{&theme_, &fonts, kFilePicturePixelsPerPoint, &texts};
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            const Page& page = pages_[i];
            // Build and lay out before anything of the page is written, so a
            // failing page leaves no half-drawn output behind.
            ElementPtr content = laidOut(page, context);
            const QSizeF paper = page.format.orientedSize();
            const QMarginsF& m = page.format.margins;
            if (i == 0) {
                if (!painter.begin(&writer))
                    throw std::runtime_error("the PDF writer could not start");
            } else if (onOneWriterPage) {
                PdfFileRewriter::markPageEnd(painter);
            } else {
                writer.setPageLayout(pageLayoutOf(page.format));
                writer.newPage();
            }
            if (onOneWriterPage)
                PdfFileRewriter::beginPage(painter);
            TextObjectLog log;
            if (content)
                content->paint(painter, QPointF(m.left(), m.top()));
            log.stop();
            if (onOneWriterPage)
                painter.restore();
            std::vector<TextMark> marks = log.marked();
            if (spaced == SpacedText::asDrawn) {
                for (TextMark& mark : marks)
                    mark.characterSpacing = 0;
                std::erase_if(marks, [](const TextMark& mark) { return !mark.actualText; });
            }
            finish.push_back(PageFinish{paper, log.count(), std::move(marks)});
        }
        painter.end();
    }
    return onOneWriterPage ? PdfFileRewriter::finishOnePage(bytes, info_.author, finish)
                           : PdfFileRewriter::finish(bytes, info_.author, finish);
}

} // namespace quillory::pdf
