/*
 * Turns one page of a document into a tree of layout elements. build() picks the arrangement by
 * the page's layout: a cover, or a frame with header and footer around one or two columns. All of
 * them pass their blocks through blockList() and block() to a method for each kind, with colours
 * and fonts taken from Style. Whether the content fits is not known while the tree is built;
 * FitContent and SheetGuard find out during layout and throw with the page number. A picture that
 * cannot be decoded is refused in the same way.
 */
#include "features/document/render/page_builder.h"

#include "features/document/render/fit_content.h"
#include "features/document/render/pdf_layout/box.h"
#include "features/document/render/pdf_layout/flex.h"
#include "features/document/render/pdf_layout/image_box.h"
#include "features/document/render/pdf_layout/stack.h"
#include "features/document/render/pdf_layout/table.h"
#include "features/document/render/pdf_layout/text.h"
#include "features/document/render/pdf_layout_exception.h"

#include <QStringList>

#include <cmath>

namespace quillory::pdfpage {

using pdf::Align;
using pdf::Alignment;
using pdf::Box;
using pdf::CrossAlign;
using pdf::ElementPtr;
using pdf::MainSize;
using pdf::Text;
using pdf::TextAlign;

namespace palette {
QColor white()
{
    return QColor(255, 255, 255);
}

QColor white72()
{
    QColor c(255, 255, 255);
    c.setAlphaF(0.72f);
    return c;
}
} // namespace palette

namespace {

std::unique_ptr<Text> text(QString value, pdf::TextStyle style, TextAlign align = TextAlign::left)
{
    return std::make_unique<Text>(std::move(value), std::move(style), align);
}

// The page's outermost check: the content as a whole must stay on the
// sheet. The content areas refuse an overflow first; this catches what
// lies outside them (a header or a cover band pushed off the page), so that
// nothing is ever cut off at the paper's edge.
class SheetGuard final : public pdf::CustomLayout {
public:
    SheetGuard(ElementPtr child, int pageNumber) : CustomLayout(std::move(child)), pageNumber_(pageNumber) {}

protected:
    QSizeF performLayout(const pdf::Constraints& incoming, const pdf::LayoutContext& context) override
    {
        // The child gets the sheet's limits unchanged and may still answer with a larger size;
        // that answer is what the check below relies on.
        const QSizeF size = layoutChild(incoming, context);
        if (size.height() > incoming.maxHeight + FitContent::kTolerance ||
            size.width() > incoming.maxWidth + FitContent::kTolerance)
            throw PdfLayoutException(pageNumber_);
        placeChild(QPointF(0, 0));
        return incoming.constrain(size);
    }

private:
    int pageNumber_;
};

// A picture of the page: decoded as the page is laid out, and a picture
// that turns out not to decode refuses the document naming the page.
class PagePicture final : public pdf::CustomLayout {
public:
    PagePicture(ElementPtr picture, int pageNumber) : CustomLayout(std::move(picture)), pageNumber_(pageNumber) {}

protected:
    QSizeF performLayout(const pdf::Constraints& incoming, const pdf::LayoutContext& context) override
    {
        // Translates the decode error alone, since it knows nothing of pages; any other exception,
        // such as a layout refusal, passes through as it is.
        try {
            const QSizeF size = layoutChild(incoming, context);
            placeChild(QPointF(0, 0));
            return size;
        } catch (const pdf::ImageDecodeError&) {
            throw PdfImageException(pageNumber_);
        }
    }

private:
    int pageNumber_;
};

} // namespace

// soft_ and line_ are computed from accent_, so accent_ must stay declared before them in the
// class: members are initialised in order of declaration, not in the order written here.
Style::Style(std::uint32_t accentArgb, Fonts fonts)
    : accent_(QColor::fromRgba(accentArgb)),
      soft_(mix(accent_, 0.07)),
      line_(mix(accent_, 0.16)),
      fonts_(std::move(fonts))
{
}

// Blends the colour into white, with `fraction` as the colour's share. At 0.07 a channel of 0
// becomes 0.93 and a channel of 1 stays 1. The alpha of the input is ignored and the result is
// opaque, so whatever lies beneath a tint does not show through.
QColor Style::mix(const QColor& color, qreal fraction)
{
    auto channel = [fraction](float c) { return 1.0 - (1.0 - qreal(c)) * fraction; };
    return QColor::fromRgbF(float(channel(color.redF())), float(channel(color.greenF())),
                            float(channel(color.blueF())), 1.0f);
}

// A null `face` means the regular font; the style takes the font by value from the pointer.
pdf::TextStyle Style::text(qreal size, const QColor& color, const pdf::PdfFont* face, qreal letterSpacing,
                           qreal lineSpacing) const
{
    pdf::TextStyle s;
    s.font = face ? *face : fonts_.regular;
    s.size = size;
    s.color = color;
    s.letterSpacing = letterSpacing;
    s.lineSpacing = lineSpacing;
    return s;
}

// A rough guess at how much height a block needs, used to balance the two columns and not to place
// anything. Images count their own height, which sets the scale for the rest: a table of 5 rows
// weighs 22 * 5 + 60 = 170, and a paragraph of 300 characters 300 / 3 + 30 = 130.
std::int64_t blockWeight(const DocBlock& block)
{
    switch (block.kind()) {
    case BlockKind::image:
        return std::int64_t(std::round(static_cast<const ImageBlock&>(block).height()));
    case BlockKind::metrics:
        return 90;
    case BlockKind::table:
        return 22 * std::int64_t(static_cast<const TableBlock&>(block).rows().size()) + 60;
    default:
        return std::int64_t(block.plainText().size()) / 3 + 30;
    }
}

// Gives how many leading sections go left. A section stays left as long as its middle does not
// pass half of the total. Weights 100, 100, 100 have a half of 150: the second section's middle is
// at 150 and stays, the third's is at 250 and goes right, so the result is 2. The first section
// always goes left, however heavy; no sections give 0.
std::size_t leftSectionCount(const std::vector<std::int64_t>& weights)
{
    std::int64_t total = 0;
    for (std::int64_t w : weights)
        total += w;
    const double half = double(total) / 2.0;
    double left = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Once one section goes right, all later ones follow it.
        if (i > 0 && left + double(weights[i]) / 2.0 > half)
            return i;
        left += double(weights[i]);
    }
    return weights.size();
}

// Month and year in Italian, such as "marzo 2024". The list of names is split once, on the first
// call.
QString coverDate(const DateTime& when)
{
    static const QStringList months =
        QStringLiteral("gennaio;febbraio;marzo;aprile;maggio;giugno;luglio;agosto;settembre;ottobre;novembre;dicembre")
            .split(QLatin1Char(';'));
    const QDate date = when.toQDateTime().date();
    // value() returns an empty string for an index outside the list, where operator[] would not be
    // allowed; an invalid QDate has month 0 and so asks for -1.
    return months.value(date.month() - 1) + QLatin1Char(' ') + QString::number(date.year());
}

// premium_ is worked out by calling page() while the object is still being initialised, so the
// members page() reads must be declared before premium_.
PageBuilder::PageBuilder(const QuillDocument& document, std::size_t index, const Style& style)
    : document_(document), index_(index), style_(style), premium_(page().layout() == PageLayout::premium)
{
}

// A new layout needs a case of its own here: content starts out null and goes to SheetGuard
// whatever the switch did. The cover is the one layout that skips frame(), and so has neither
// header nor footer.
ElementPtr PageBuilder::build() const
{
    ElementPtr content;
    switch (page().layout()) {
    case PageLayout::cover:
        content = cover();
        break;
    case PageLayout::twoColumn:
        content = frame(twoColumns());
        break;
    case PageLayout::standard:
    case PageLayout::premium:
        // The two layouts share this line because premium_ is false for a standard page, which
        // then gets the plain sizes and gaps.
        content = frame(blockList(page().blocks().toVector(), premium_));
        break;
    }
    return std::make_unique<SheetGuard>(std::move(content), pageNumber());
}

// Puts header and footer around the content. Premium pages have wider side margins, 64 instead of
// 56, and a bar in the accent colour, placed in the stack apart from the padded column so that the
// margins do not move it.
ElementPtr PageBuilder::frame(ElementPtr content) const
{
    const qreal x = premium_ ? 64 : 56;
    auto stack = std::make_unique<pdf::Stack>();
    if (premium_) {
        auto bar = std::make_unique<Box>();
        bar->setWidth(6).setFill(style_.accent());
        stack->addPositioned(pdf::Position{0.0, 0.0, 0.0}, std::move(bar));
    }
    auto column = pdf::makeColumn(CrossAlign::stretch, MainSize::max);
    column->add(header());
    column->addGap(premium_ ? 36 : 28);
    // The content is the one flexible child and so works with the height that header, gap and
    // footer leave. FitContent refuses the page when that is not enough, instead of letting the
    // content run into the footer.
    column->addFlexible(std::make_unique<FitContent>(std::move(content), pageNumber()));
    column->add(footer());
    stack->add(std::make_unique<pdf::Padding>(QMarginsF(x, 40, x, 36), std::move(column)));
    return stack;
}

ElementPtr PageBuilder::header() const
{
    const Fonts& f = style_.fonts();
    auto row = pdf::makeRow(CrossAlign::center, MainSize::max);
    auto mark = std::make_unique<Box>();
    mark->setSize(7, 7).setFill(style_.accent()).setRadius(2);
    row->add(std::move(mark));
    row->addGap(7);
    // Without a brand name the header shows the document's title; cover() falls back to a fixed
    // name instead.
    const QString brand =
        document_.theme().brandName().isEmpty() ? document_.metadata().title() : document_.theme().brandName();
    // Both texts are flexible, so a long brand and a long page title share the row and neither
    // claims its full width first.
    row->addFlexible(text(brand, style_.text(8.5, palette::ink, &f.semiBold)));
    row->addGap(12);
    row->addFlexible(text(page().title().toUpper(), style_.text(7.5, style_.accent(), &f.semiBold, 0.8),
                          TextAlign::right));
    auto box = std::make_unique<Box>(std::move(row));
    box->setPadding(QMarginsF(0, 0, 0, 10)).setBorders({}, {}, {}, {palette::rule, 1});
    return box;
}

ElementPtr PageBuilder::footer() const
{
    const Fonts& f = style_.fonts();
    const DocMetadata& meta = document_.metadata();
    // The separator is added together with the client, so a document without one shows the bare
    // title.
    QString left = meta.title();
    if (!meta.client().isEmpty())
        left += QStringLiteral("  ·  ") + meta.client();
    auto row = pdf::makeRow(CrossAlign::center, MainSize::max);
    row->addFlexible(text(left, style_.text(7.5, palette::muted, &f.regular)));
    row->addGap(12);
    // Its blanks are narrower than readers take for a space: give them its
    // real text.
    auto number = text(QStringLiteral("%1 / %2").arg(pageNumber()).arg(document_.pages().size()),
                       style_.text(7.5, palette::muted, &f.medium));
    number->setMarkedForReaders(true);
    // Added as a fixed child, unlike the title beside it: the number keeps its own width and a
    // long title has to make do with the rest. The third page of twelve reads "3 / 12", and a
    // cover counts as a page.
    row->add(std::move(number));
    auto box = std::make_unique<Box>(std::move(row));
    box->setPadding(QMarginsF(0, 10, 0, 0)).setBorders({}, {palette::rule, 1}, {}, {});
    return box;
}

// Stacks a coloured band of fixed height, holding brand and title, over a lower part with the
// facts and the page's blocks. Each part has its own FitContent, so a long title and too many
// blocks are refused separately, each within its own space.
ElementPtr PageBuilder::cover() const
{
    const Fonts& f = style_.fonts();
    const DocMetadata& meta = document_.metadata();
    const QString brand = document_.theme().brandName().isEmpty() ? QStringLiteral("Quillory")
                                                                  : document_.theme().brandName();

    // The optional lines above and below the title bring their own gap, so a missing one leaves no
    // hole. The title itself is added even when empty.
    auto titleBlock = pdf::makeColumn(CrossAlign::start, MainSize::min);
    if (!page().title().isEmpty()) {
        titleBlock->add(text(page().title().toUpper(), style_.text(9, palette::white72(), &f.semiBold, 1.2)));
        titleBlock->addGap(14);
    }
    titleBlock->add(text(meta.title(), style_.text(38, palette::white(), &f.bold, 0, 2)));
    if (!meta.subtitle().isEmpty()) {
        titleBlock->addGap(14);
        titleBlock->add(text(meta.subtitle(), style_.text(14, palette::white72(), &f.regular, 0, 3)));
    }

    auto bandColumn = pdf::makeColumn(CrossAlign::start, MainSize::max);
    bandColumn->add(text(brand.toUpper(), style_.text(8.5, palette::white72(), &f.semiBold, 1.6)));
    // The title block is aligned to the bottom of the space left under the brand and grows upwards
    // from there. FitContent stops it from growing into the brand line.
    bandColumn->addFlexible(std::make_unique<Align>(
        Alignment::bottomLeft, std::make_unique<FitContent>(std::move(titleBlock), pageNumber())));
    auto band = std::make_unique<Box>(std::move(bandColumn));
    band->setHeight(470).setFill(style_.accent()).setPadding(QMarginsF(64, 56, 64, 56));

    // Client and author appear only when set, but the date is always added, so this row is never
    // empty.
    auto facts = pdf::makeRow(CrossAlign::start, MainSize::max);
    if (!meta.client().isEmpty())
        facts->addFlexible(coverFact(QStringLiteral("Destinatario"), meta.client()));
    if (!meta.author().isEmpty())
        facts->addFlexible(coverFact(QStringLiteral("Redatto da"), meta.author()));
    facts->addFlexible(coverFact(QStringLiteral("Data"), coverDate(meta.updatedAt())));

    auto lowerColumn = pdf::makeColumn(CrossAlign::stretch, MainSize::max);
    lowerColumn->add(std::move(facts));
    lowerColumn->addGap(28);
    // The cover's blocks use the plain sizes, never the premium ones, and must fit in what the
    // band and the facts leave.
    lowerColumn->addFlexible(
        std::make_unique<FitContent>(blockList(page().blocks().toVector(), false), pageNumber()));

    auto cover = pdf::makeColumn(CrossAlign::stretch, MainSize::max);
    cover->add(std::move(band));
    cover->addFlexible(std::make_unique<pdf::Padding>(QMarginsF(64, 40, 64, 48), std::move(lowerColumn)));
    return cover;
}

ElementPtr PageBuilder::coverFact(const QString& label, const QString& value) const
{
    const Fonts& f = style_.fonts();
    auto column = pdf::makeColumn(CrossAlign::start, MainSize::min);
    column->add(text(label.toUpper(), style_.text(7, palette::muted, &f.semiBold, 1.0)));
    column->addGap(5);
    column->add(text(value, style_.text(11, palette::ink, &f.semiBold)));
    return column;
}

// Lays the blocks out in two columns without splitting a section, so a heading stays in the same
// column as what follows it. The blocks are first grouped into sections, then the sections are
// weighed and dealt out, the left column first and in reading order.
ElementPtr PageBuilder::twoColumns() const
{
    std::vector<BlockPtr> blocks = page().blocks().toVector();
    BlockPtr lead;
    // A heading at the very start is taken out of the columns and spans both. `blocks` is this
    // method's own vector, so erasing from it leaves the page untouched.
    if (!blocks.empty() && blocks.front()->kind() == BlockKind::heading) {
        lead = blocks.front();
        blocks.erase(blocks.begin());
    }

    // A section starts at the first block and at every heading.
    std::vector<std::vector<BlockPtr>> sections;
    // With the lead gone, paragraph, heading, table, heading, paragraph gives three sections: the
    // paragraph alone, the heading with its table, and the heading with its paragraph. The test
    // for an empty list must come first, or back() below would be called on an empty vector when
    // the blocks do not begin with a heading.
    for (const BlockPtr& b : blocks) {
        if (sections.empty() || b->kind() == BlockKind::heading)
            sections.emplace_back();
        sections.back().push_back(b);
    }
    std::vector<std::int64_t> weights;
    for (const auto& section : sections) {
        std::int64_t w = 0;
        for (const BlockPtr& b : section)
            w += blockWeight(*b);
        weights.push_back(w);
    }
    const std::size_t leftCount = leftSectionCount(weights);
    std::vector<BlockPtr> left, right;
    // Whole sections are appended in their order, so reading down the left column and then the
    // right one gives the page's order.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        auto& side = i < leftCount ? left : right;
        side.insert(side.end(), sections[i].begin(), sections[i].end());
    }

    auto content = pdf::makeColumn(CrossAlign::stretch, MainSize::min);
    if (lead) {
        content->add(blockList({lead}, false));
        content->addGap(18);
    }
    // The right list may be empty, as when there is a single section. It is added all the same, so
    // the left column keeps its share of the width and does not spread over the page.
    auto row = pdf::makeRow(CrossAlign::start, MainSize::max);
    row->addFlexible(blockList(left, false));
    row->addGap(28);
    row->addFlexible(blockList(right, false));
    content->add(std::move(row));
    return content;
}

// Sets the gap before each block except the first, so a list neither begins nor ends with blank
// space and its callers add their own. Headings of level 1 and 2 get 24, or 28 on premium pages;
// other blocks get 14 or 18, including headings of level 3.
ElementPtr PageBuilder::blockList(const std::vector<BlockPtr>& blocks, bool premium) const
{
    auto column = pdf::makeColumn(CrossAlign::stretch, MainSize::min);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const DocBlock& b = *blocks[i];
        if (i > 0) {
            // The kind is tested before the cast; reading a level from a block that is not a
            // heading would be undefined behaviour.
            const bool major = b.kind() == BlockKind::heading && static_cast<const HeadingBlock&>(b).level() <= 2;
            column->addGap(major ? (premium ? 28 : 24) : (premium ? 18 : 14));
        }
        column->add(block(b, premium));
    }
    return column;
}

// The casts rely on kind() naming the block's real class. Tables, callouts and images take no
// premium flag and look the same on every page.
ElementPtr PageBuilder::block(const DocBlock& b, bool premium) const
{
    const Fonts& f = style_.fonts();
    switch (b.kind()) {
    case BlockKind::heading:
        return heading(static_cast<const HeadingBlock&>(b), premium);
    case BlockKind::paragraph:
        return text(static_cast<const ParagraphBlock&>(b).text(),
                    style_.text(premium ? 11 : 10, palette::body, &f.regular, 0, premium ? 5 : 4));
    case BlockKind::bullets:
        return bullets(static_cast<const BulletListBlock&>(b), premium);
    case BlockKind::table:
        return table(static_cast<const TableBlock&>(b));
    case BlockKind::metrics:
        return metrics(static_cast<const MetricsBlock&>(b), premium);
    case BlockKind::quote:
        return quote(static_cast<const QuoteBlock&>(b), premium);
    case BlockKind::callout:
        return callout(static_cast<const CalloutBlock&>(b));
    case BlockKind::image:
        return image(static_cast<const ImageBlock&>(b));
    }
    // Reached only by a kind without a case above; it adds an empty box, since the caller needs an
    // element to put in the column.
    return std::make_unique<Box>();
}

ElementPtr PageBuilder::heading(const HeadingBlock& b, bool premium) const
{
    const Fonts& f = style_.fonts();
    switch (b.level()) {
    case 1:
        return text(b.text(), style_.text(premium ? 28 : 22, palette::ink, &f.bold, -0.3, 2));
    case 2:
        return text(b.text(), style_.text(premium ? 16 : 14, palette::ink, &f.semiBold));
    // Every level other than 1 and 2 lands here and becomes a small label in capitals and the
    // accent colour, with the same size on premium pages.
    default:
        return text(b.text().toUpper(), style_.text(8, style_.accent(), &f.semiBold, 1.0));
    }
}

ElementPtr PageBuilder::bullets(const BulletListBlock& b, bool premium) const
{
    const Fonts& f = style_.fonts();
    auto column = pdf::makeColumn(CrossAlign::stretch, MainSize::min);
    for (const QString& item : b.items()) {
        auto dot = std::make_unique<Box>();
        // The row aligns its children at the top, so the margin of 4.5 above lowers the dot
        // towards the middle of the first text line; the 10 on the right is the gap to the text.
        dot->setSize(4, 4).setShape(pdf::BoxShape::circle).setFill(style_.accent()).setMargin(
            QMarginsF(0, 4.5, 10, 0));
        auto row = pdf::makeRow(CrossAlign::start, MainSize::max);
        row->add(std::move(dot));
        row->addFlexible(std::make_unique<Text>(
            std::vector<pdf::TextSpan>{{item, style_.text(premium ? 10.5 : 10, palette::body, &f.regular, 0, 3)}}));
        // The space of 6 belongs to each item, the last one included, and so adds to the gap that
        // blockList() puts after the list.
        column->add(std::make_unique<pdf::Padding>(QMarginsF(0, 0, 0, 6), std::move(row)));
    }
    return column;
}

// The grid is as wide as its longest row or its header, whichever has more cells. Three column
// titles and a row of four cells give n = 4, and the header gets an empty fourth cell.
ElementPtr PageBuilder::table(const TableBlock& b) const
{
    const Fonts& f = style_.fonts();
    qsizetype n = b.columns().size();
    for (const QStringList& row : b.rows())
        n = std::max(n, row.size());
    // With no cell in any row and no column titles there is nothing to build a grid from.
    if (n == 0)
        return std::make_unique<Box>();

    // The first column is set to the left as the row's label, the others to the right so that
    // figures line up.
    auto cell = [](QString value, pdf::TextStyle s, qsizetype column) {
        return std::make_unique<pdf::Padding>(QMarginsF(8, 7, 8, 7),
                                              text(std::move(value), std::move(s),
                                                   column == 0 ? TextAlign::left : TextAlign::right));
    };
    auto grid = std::make_unique<pdf::Table>();
    grid->setColumnWidths({{0, pdf::ColumnWidth::flex(1.6)}});
    grid->setBorder({{palette::rule, 0.6}, {palette::rule, 0.6}});
    // A table without column titles starts directly with its rows instead of an empty tinted
    // header.
    if (!b.columns().isEmpty()) {
        pdf::TableRow header;
        header.fill = style_.soft();
        for (qsizetype i = 0; i < n; ++i)
            header.cells.push_back(cell(b.columns().value(i).toUpper(),
                                        style_.text(7, style_.accent(), &f.semiBold, 0.6), i));
        grid->addRow(std::move(header));
    }
    for (qsizetype r = 0; r < b.rows().size(); ++r) {
        pdf::TableRow row;
        // r counts from 0 without the header, so the second, fourth and following even data rows
        // are shaded whether or not there is a header.
        if (r % 2 == 1)
            row.fill = palette::zebra;
        for (qsizetype i = 0; i < n; ++i) {
            const pdf::TextStyle s = i == 0 ? style_.text(9, palette::ink, &f.medium)
                                            : style_.text(9, palette::body, &f.regular);
            // value(i) yields an empty string past the end of a short row, so each row has exactly
            // n cells; operator[] would read out of range there.
            row.cells.push_back(cell(b.rows()[r].value(i), s, i));
        }
        grid->addRow(std::move(row));
    }

    auto column = pdf::makeColumn(CrossAlign::stretch, MainSize::min);
    column->add(std::move(grid));
    if (!b.caption().isEmpty()) {
        column->addGap(6);
        column->add(text(b.caption(), style_.text(7.5, palette::muted, &f.regular)));
    }
    return column;
}

// All metrics share a single row, however many there are, with a gap of 10 between tiles and none
// at the ends. More items therefore mean narrower tiles, not a second row.
ElementPtr PageBuilder::metrics(const MetricsBlock& b, bool premium) const
{
    if (b.items().isEmpty())
        return std::make_unique<Box>();
    const Fonts& f = style_.fonts();
    auto row = pdf::makeRow(CrossAlign::start, MainSize::max);
    for (qsizetype i = 0; i < b.items().size(); ++i) {
        const Metric& m = b.items()[i];
        if (i > 0)
            row->addGap(10);
        auto column = pdf::makeColumn(CrossAlign::start, MainSize::min);
        column->add(text(m.label().toUpper(), style_.text(6.5, palette::muted, &f.semiBold, 0.7)));
        column->addGap(6);
        column->add(text(m.value(), style_.text(premium ? 20 : 17, palette::ink, &f.bold)));
        // An empty delta leaves the line out. Any other that does not begin with a hyphen takes
        // the gain colour, "0%" included; blanks before the hyphen are ignored.
        if (!m.delta().isEmpty()) {
            // Only a hyphen-minus marks a loss; the minus sign does not.
            const bool loss = m.delta().trimmed().startsWith(QLatin1Char('-'));
            column->addGap(3);
            column->add(text(m.delta(), style_.text(7.5, loss ? palette::loss : palette::gain, &f.medium)));
        }
        auto tile = std::make_unique<Box>(std::move(column));
        tile->setPadding(QMarginsF(14, 12, 14, 12)).setFill(style_.soft()).setRadius(6);
        row->addFlexible(std::move(tile));
    }
    return row;
}

// The wide left padding keeps the text clear of the accent line drawn beside it; the author's line
// and its gap appear only when an author is given.
ElementPtr PageBuilder::quote(const QuoteBlock& b, bool premium) const
{
    const Fonts& f = style_.fonts();
    auto column = pdf::makeColumn(CrossAlign::start, MainSize::min);
    column->add(text(b.text(), style_.text(premium ? 15 : 13, palette::ink, &f.medium, 0, 4)));
    if (!b.author().isEmpty()) {
        column->addGap(8);
        column->add(text(b.author(), style_.text(8.5, palette::muted, &f.regular)));
    }
    auto box = std::make_unique<Box>(std::move(column));
    box->setBorders({style_.accent(), 2.5}, {}, {}, {}).setPadding(QMarginsF(16, 4, 0, 4));
    return box;
}

ElementPtr PageBuilder::callout(const CalloutBlock& b) const
{
    const Fonts& f = style_.fonts();
    auto column = pdf::makeColumn(CrossAlign::start, MainSize::min);
    column->add(text(b.title(), style_.text(10, palette::ink, &f.semiBold)));
    // Only the text is optional: the title line is added even when the title is empty.
    if (!b.text().isEmpty()) {
        column->addGap(5);
        column->add(text(b.text(), style_.text(9.5, palette::body, &f.regular, 0, 3)));
    }
    auto box = std::make_unique<Box>(std::move(column));
    box->setFill(style_.soft()).setBorder({style_.line(), 0.8}).setRadius(6).setPadding(QMarginsF(14, 14, 14, 14));
    return box;
}

// Shows the picture, or a tinted box of the block's height when there is no data, so that the
// place is still held on the page. blockWeight() counts that same height.
ElementPtr PageBuilder::image(const ImageBlock& b) const
{
    const Fonts& f = style_.fonts();
    auto column = pdf::makeColumn(CrossAlign::stretch, MainSize::min);
    if (b.data()) {
        // This try covers an error thrown while the ImageBox is being created; one thrown later,
        // during layout, is caught by PagePicture. Both end as the same exception with the page
        // number, so callers need not know when the decoding failed.
        try {
            column->add(
                std::make_unique<PagePicture>(std::make_unique<pdf::ImageBox>(*b.data(), b.height(), 6), pageNumber()));
        } catch (const pdf::ImageDecodeError&) {
            throw PdfImageException(pageNumber());
        }
    } else {
        auto placeholder = std::make_unique<Box>(std::make_unique<Align>(
            Alignment::center, text(QStringLiteral("IMAGE"), style_.text(8, style_.accent(), &f.semiBold, 1.2))));
        placeholder->setHeight(b.height()).setFill(style_.soft()).setRadius(6);
        column->add(std::move(placeholder));
    }
    if (!b.caption().isEmpty()) {
        column->addGap(6);
        column->add(text(b.caption(), style_.text(7.5, palette::muted, &f.regular)));
    }
    return column;
}

} // namespace quillory::pdfpage
