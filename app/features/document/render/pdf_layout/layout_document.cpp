#include "features/document/render/pdf_layout/layout_document.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <stdexcept>

namespace quillory::pdf {

namespace {

// The writer works in device pixels; at 72 of them per inch, one is a point.
constexpr int kPointsPerInch = 72;

QPageLayout pageLayoutOf(const PageFormat& format)
{
    // The writer's page sizes are whole points; 210 × 297 mm is recognised
    // as A4 and written as such.
    const QPageSize size(format.size, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size,
                       format.orientation == Orientation::landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QByteArray pdfTextString(const QString& text)
{
    // A UTF-16BE string with its byte order mark, written in hexadecimal.
    QByteArray out("<FEFF");
    for (QChar c : text)
        out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    out += '>';
    return out;
}

// The writer has no author entry, so the document information dictionary is
// replaced by an incremental update: a new version of the same object with
// every original entry and the author, a one-entry cross-reference section
// and a trailer that points back to the original one.
QByteArray withAuthor(QByteArray pdf, const QString& author)
{
    static const QRegularExpression startXref(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    static const QRegularExpression trailerEntries(
        QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref\\s+\\d+\\s+%%EOF\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString tail = QString::fromLatin1(pdf.right(4096));
    const auto xrefMatch = startXref.match(tail);
    const auto trailerMatch = trailerEntries.match(tail);
    if (!xrefMatch.hasMatch() || !trailerMatch.hasMatch())
        throw std::logic_error("unexpected PDF trailer from the writer");
    const QString trailer = trailerMatch.captured(1);
    static const QRegularExpression infoRef(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression rootRef(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression sizeEntry(QStringLiteral("/Size\\s+(\\d+)"));
    const auto info = infoRef.match(trailer);
    const auto root = rootRef.match(trailer);
    const auto size = sizeEntry.match(trailer);
    if (!info.hasMatch() || !root.hasMatch() || !size.hasMatch())
        throw std::logic_error("unexpected PDF trailer from the writer");

    const QByteArray infoNumber = info.captured(1).toLatin1();
    const qsizetype objectAt = pdf.indexOf("\n" + infoNumber + " 0 obj");
    const qsizetype dictStart = objectAt < 0 ? -1 : pdf.indexOf("<<", objectAt);
    const qsizetype dictEnd = dictStart < 0 ? -1 : pdf.indexOf(">>\nendobj", dictStart);
    if (dictEnd < 0)
        throw std::logic_error("unexpected PDF information dictionary from the writer");
    QByteArray entries = pdf.mid(dictStart + 2, dictEnd - dictStart - 2);

    if (!pdf.endsWith('\n'))
        pdf += '\n';
    const qsizetype newObjectAt = pdf.size();
    pdf += infoNumber + " 0 obj\n<<" + entries + "/Author " + pdfTextString(author) + "\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    pdf += "xref\n" + infoNumber + " 1\n" + QByteArray::number(newObjectAt).rightJustified(10, '0') +
           " 00000 n \ntrailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Info " + infoNumber +
           " 0 R\n/Root " + root.captured(1).toLatin1() + " 0 R\n/Prev " + xrefMatch.captured(1).toLatin1() +
           "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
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

QByteArray LayoutDocument::save() const
{
    if (pages_.empty())
        throw std::logic_error("a PDF document needs at least one page");

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPointsPerInch);
        writer.setTitle(info_.title);
        writer.setCreator(QStringLiteral("Quillory"));
        writer.setPageLayout(pageLayoutOf(pages_.front().format));

        QPainter painter;
        const LayoutContext context{&theme_};
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            const Page& page = pages_[i];
            // Build and lay out before anything of the page is written, so a
            // failing page leaves no half-drawn output behind.
            ElementPtr content = page.build();
            const QSizeF paper = page.format.orientedSize();
            const QMarginsF& m = page.format.margins;
            const QSizeF area(std::max<qreal>(0, paper.width() - m.left() - m.right()),
                              std::max<qreal>(0, paper.height() - m.top() - m.bottom()));
            if (content)
                content->layout(Constraints::tight(area), context);
            if (i == 0) {
                if (!painter.begin(&writer))
                    throw std::runtime_error("the PDF writer could not start");
            } else {
                writer.setPageLayout(pageLayoutOf(page.format));
                writer.newPage();
            }
            if (content)
                content->paint(painter, QPointF(m.left(), m.top()));
        }
        painter.end();
    }
    return withAuthor(std::move(bytes), info_.author);
}

} // namespace quillory::pdf
