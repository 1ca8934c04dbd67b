/*
 * Tests the PDF layout engine from single elements up to finished files. Elements are laid out
 * within limits and then either measured directly or painted on a small image at one pixel per
 * point, where chosen pixels show the geometry; layout has to come before paint. Whole documents
 * are saved and read back through the probe helpers for text, fonts, pictures and rendered pages.
 * The later text and page tests compare a shared or repeated result with the same thing done
 * alone, because reuse must not show in the output.
 */
#include "layout_fixture.h"
#include "pdf_probe.h"

#include "features/document/render/pdf_layout/box.h"
#include "features/document/render/pdf_layout/custom_layout.h"
#include "features/document/render/pdf_layout/flex.h"
#include "features/document/render/pdf_layout/font_cache.h"
#include "features/document/render/pdf_layout/image_box.h"
#include "features/document/render/pdf_layout/layout_document.h"
#include "features/document/render/pdf_layout/pdf_file_rewriter.h"
#include "features/document/render/pdf_layout/stack.h"
#include "features/document/render/pdf_layout/table.h"
#include "features/document/render/pdf_layout/text.h"
#include "features/document/render/pdf_layout/text_layout_cache.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace quillory::pdf;
using layoutfixture::Measure;

namespace {

// A dimension left out is not fixed, so the parent's limits decide it; the flex tests rely on this
// for stretched children.
std::unique_ptr<Box> filled(QColor color, std::optional<qreal> width = {}, std::optional<qreal> height = {})
{
    auto box = std::make_unique<Box>();
    box->setFill(color);
    if (width)
        box->setWidth(*width);
    if (height)
        box->setHeight(*height);
    return box;
}

// Lays the tree out within the limits and paints it on a white image of the
// given size (one pixel per point).
QImage paintTree(Element& root, const Constraints& limits, QSize imageSize)
{
    Measure measure;
    root.layout(limits, measure.context);
    // This format has no alpha channel, so an untouched or fully covered pixel equals the named
    // colour exactly.
    QImage image(imageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    root.paint(painter, QPointF(0, 0));
    painter.end();
    return image;
}

QColor px(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

TextStyle style(qreal size, qreal letterSpacing = 0, qreal lineSpacing = 0)
{
    TextStyle s;
    s.size = size;
    s.letterSpacing = letterSpacing;
    s.lineSpacing = lineSpacing;
    return s;
}

// With a minimum width of 0 the result is the text's own width. Without a maximum, lines end just
// at explicit breaks.
QSizeF measureText(const QString& text, const TextStyle& s, qreal maxWidth = kUnbounded)
{
    Measure measure;
    Text t(text, s);
    return t.layout(Constraints{0, maxWidth, 0, kUnbounded}, measure.context);
}

// The builder runs during the save, not when the page is added, so whatever it captures must live
// until this returns.
QByteArray saveOnePage(std::function<ElementPtr()> build, DocumentInfo info = {})
{
    LayoutDocument document(std::move(info), layoutfixture::interTheme());
    document.addPage(PageFormat::a4(), std::move(build));
    return document.save();
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(FlexLayout, FlexibleChildrenShareWhatFixedChildrenLeaveInProportion)
{
    // 300 high: 50 fixed + 10 gap leave 240, shared 1:2.
    auto column = makeColumn(CrossAlign::stretch, MainSize::max);
    column->add(filled(Qt::red, {}, 50));
    column->addFlexible(filled(Qt::green), 1);
    column->addGap(10);
    column->addFlexible(filled(Qt::blue), 2);
    const QImage image = paintTree(*column, Constraints::tight(QSizeF(200, 300)), QSize(200, 300));
    EXPECT_EQ(column->size(), QSizeF(200, 300));
    // The edges fall at y 50, 130 and 140: the two shares of 240 are 80 and 160. Probes sit a
    // pixel or more inside each band, and x 199 shows that the children were stretched to the full
    // width.
    const struct {
        int y;
        QColor color;
    } probes[] = {{1, Qt::red}, {48, Qt::red}, {52, Qt::green}, {128, Qt::green},
                  {135, Qt::white}, {142, Qt::blue}, {298, Qt::blue}};
    for (const auto& probe : probes)
        EXPECT_EQ(px(image, 199, probe.y), probe.color) << "at y " << probe.y;
}

TEST(FlexLayout, SizesAlongBothAxes)
{
    struct Case {
        const char* name;
        Axis axis;
        CrossAlign cross;
        MainSize main;
        Constraints limits;
        // A column adds heights and takes the widest child, 40 × 40; a row adds widths and takes
        // the tallest, 60 × 30. Asking for the maximum fills a bounded height, but with no bound
        // there is nothing to fill and the content height stands.
        QSizeF expected;
    };
    // Children: 40×10 and 20×30.
    const Case cases[] = {
        {"column min, start", Axis::vertical, CrossAlign::start, MainSize::min, Constraints::loose({100, 100}),
         {40, 40}},
        {"column max, stretch", Axis::vertical, CrossAlign::stretch, MainSize::max, Constraints::loose({100, 100}),
         {100, 100}},
        {"row min, centre", Axis::horizontal, CrossAlign::center, MainSize::min, Constraints::loose({100, 100}),
         {60, 30}},
        {"column max under unbounded height", Axis::vertical, CrossAlign::start, MainSize::max,
         Constraints{0, 100, 0, kUnbounded}, {40, 40}},
        {"column overflowing its height keeps its content height", Axis::vertical, CrossAlign::start, MainSize::max,
         Constraints::loose({100, 25}), {40, 40}},
    };
    for (const Case& c : cases) {
        Flex flex(c.axis, c.cross, c.main);
        flex.add(filled(Qt::red, 40, 10));
        flex.add(filled(Qt::blue, 20, 30));
        Measure measure;
        EXPECT_EQ(flex.layout(c.limits, measure.context), c.expected) << c.name;
    }
}

// The row is 30 high, set by the blue child, so the 10 high red one lies from y 10 to 20. Its
// probes stand on both sides of each edge.
TEST(FlexLayout, RowCentresChildrenAcross)
{
    auto row = makeRow(CrossAlign::center, MainSize::min);
    row->add(filled(Qt::red, 10, 10));
    row->add(filled(Qt::blue, 20, 30));
    const QImage image = paintTree(*row, Constraints::loose({100, 100}), QSize(100, 100));
    EXPECT_EQ(px(image, 5, 9), Qt::white);
    EXPECT_EQ(px(image, 5, 11), Qt::red);
    EXPECT_EQ(px(image, 5, 19), Qt::red);
    EXPECT_EQ(px(image, 5, 21), Qt::white);
    EXPECT_EQ(px(image, 15, 1), Qt::blue);
}

// Margin, border and padding add to the child, here to 26 × 27, and the limits have the last word.
// Tight limits have equal minimum and maximum, so 30 × 20 becomes 50 × 60 there.
TEST(BoxLayout, MarginsBordersPaddingAndFixedSizes)
{
    struct Case {
        const char* name;
        // A maker instead of a finished box: the table is const, so a box held by unique_ptr could
        // not be moved out of it.
        std::function<std::unique_ptr<Box>()> make;
        Constraints limits;
        QSizeF expected;
    };
    const Case cases[] = {
        {"fixed size in loose limits",
         [] { return filled(Qt::red, 30, 20); }, Constraints::loose({100, 100}), {30, 20}},
        {"fixed size gives way to tight limits",
         [] { return filled(Qt::red, 30, 20); }, Constraints::tight({50, 60}), {50, 60}},
        {"margin, border and padding around a child",
         [] {
             // Left to right: margin 1, border 2, padding 5, child 10, padding 5, margin 3.
             // Downwards: margin 2, padding 5, child 10, padding 5, border 1, margin 4. The four
             // different margins reveal a swapped side.
             auto b = std::make_unique<Box>(filled(Qt::blue, 10, 10));
             b->setMargin({1, 2, 3, 4}).setPadding({5, 5, 5, 5}).setBorders({Qt::black, 2}, {}, {}, {Qt::black, 1});
             return b;
         },
         Constraints::loose({100, 100}), {1 + 2 + 5 + 10 + 5 + 3, 2 + 5 + 10 + 5 + 1 + 4}},
        {"empty box without size takes the minimum", [] { return std::make_unique<Box>(); },
         Constraints{20, 100, 0, 100}, {20, 0}},
    };
    for (const Case& c : cases) {
        auto box = c.make();
        Measure measure;
        EXPECT_EQ(box->layout(c.limits, measure.context), c.expected) << c.name;
    }
}

TEST(BoxLayout, LeftBorderCircleAndRoundedCornersArePainted)
{
    // Start alignment keeps the children at their own widths. They stack without gaps: the quote
    // from y 0 to 20, the circle to 40, the rounded square to 80.
    auto column = makeColumn(CrossAlign::start, MainSize::min);
    auto quote = std::make_unique<Box>(filled(Qt::green, 40, 20));
    // The border takes x 0 to 3 and the padding 3 to 8, so the child begins at 8; the probes at 1,
    // 4 and 9 hit one zone each.
    quote->setBorders({Qt::red, 3}, {}, {}, {}).setPadding({5, 0, 0, 0});
    column->add(std::move(quote));
    auto dot = filled(Qt::blue, 20, 20);
    // The circle has its centre at (10, 30) and radius 10. The probe at (1, 21) is about 12 away,
    // outside it though still within the box.
    dot->setShape(BoxShape::circle);
    column->add(std::move(dot));
    auto rounded = filled(Qt::black, 40, 40);
    rounded->setRadius(10);
    column->add(std::move(rounded));
    const QImage image = paintTree(*column, Constraints::loose({100, 100}), QSize(100, 100));
    EXPECT_EQ(px(image, 1, 10), Qt::red);     // the border
    EXPECT_EQ(px(image, 4, 10), Qt::white);   // the padding
    EXPECT_EQ(px(image, 9, 10), Qt::green);   // the child
    EXPECT_EQ(px(image, 10, 30), Qt::blue);   // centre of the circle
    EXPECT_EQ(px(image, 1, 21), Qt::white);   // outside the circle's corner
    EXPECT_EQ(px(image, 0, 40), Qt::white);   // rounded corner cut off
    EXPECT_EQ(px(image, 20, 60), Qt::black);
}

TEST(BoxLayout, APaintedBoxLeavesThePaintersPenBrushAndHintsAsItFoundThem)
{
    // Boxes set what they draw with and put it back themselves, without
    // saving the whole painter state (which the PDF writer writes out).
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Box>()> make;
    };
    const Case cases[] = {
        {"filled", [] { return filled(Qt::red, 20, 20); }},
        {"rounded with a border",
         [] {
             auto b = filled(Qt::red, 20, 20);
             b->setRadius(4).setBorder({Qt::black, 2});
             return b;
         }},
        {"circle", [] {
             auto b = filled(Qt::red, 20, 20);
             b->setShape(BoxShape::circle);
             return b;
         }},
        {"square sides only", [] {
             auto b = std::make_unique<Box>(filled(Qt::green, 10, 10));
             b->setBorders({Qt::red, 3}, {Qt::blue, 1}, {}, {Qt::black, 2});
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = c.make();
        Measure measure;
        box->layout(Constraints::loose({100, 100}), measure.context);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Pen, brush and hint are set to values that no box here uses, so a box that leaves its
        // own behind is caught.
        const QPen pen(QColor(10, 20, 30), 1.5);
        const QBrush brush(QColor(40, 50, 60), Qt::Dense4Pattern);
        painter.setPen(pen);
        painter.setBrush(brush);
        // Off beforehand, so a box that switches smoothing on for curves has to switch it off
        // again.
        painter.setRenderHint(QPainter::Antialiasing, false);
        box->paint(painter, QPointF(5, 5));
        EXPECT_EQ(painter.pen(), pen);
        EXPECT_EQ(painter.brush(), brush);
        EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
        painter.end();
        // The box starts at (5, 5), so this pixel is the middle of the filled ones. In the last
        // case the child covers x 8 to 18 and y 6 to 16 inside the borders. The name is compared
        // as a string, since comparing two char pointers would compare addresses.
        EXPECT_EQ(px(image, 15, 15), c.name == std::string("square sides only") ? QColor(Qt::green) : QColor(Qt::red));
    }
}

// The element fills its 100 × 50 limits and the child keeps 10 × 10: at the bottom left it covers
// y 40 to 50, so the probe at 38 is just above it; centred it covers x 45 to 55 and y 20 to 30.
TEST(AlignLayout, PlacesChildAtBottomLeftOrCentre)
{
    for (Alignment alignment : {Alignment::bottomLeft, Alignment::center}) {
        Align align(alignment, filled(Qt::red, 10, 10));
        const QImage image = paintTree(align, Constraints::tight({100, 50}), QSize(100, 50));
        EXPECT_EQ(align.size(), QSizeF(100, 50));
        if (alignment == Alignment::bottomLeft) {
            EXPECT_EQ(px(image, 1, 48), Qt::red);
            EXPECT_EQ(px(image, 1, 38), Qt::white);
        } else {
            EXPECT_EQ(px(image, 50, 25), Qt::red);
            EXPECT_EQ(px(image, 1, 48), Qt::white);
        }
    }
}

TEST(StackLayout, PositionedChildSpansTheHeightAndEverythingIsClipped)
{
    auto outer = makeColumn(CrossAlign::start, MainSize::min);
    auto stack = std::make_unique<Stack>();
    // Pinned at top and bottom with no height of its own, so it takes the stack's height, which is
    // known once the ordinary children are measured.
    stack->addPositioned(Position{0.0, 0.0, 0.0}, filled(Qt::red, 6));
    // The one child that is not positioned, and so the one that sizes the stack: 10 + 50 wide and
    // 40 high.
    auto padded = std::make_unique<Padding>(QMarginsF(10, 0, 0, 0), filled(Qt::blue, 50, 40));
    stack->add(std::move(padded));
    // Larger than the stack: cut off at the stack's edge.
    stack->addPositioned(Position{30.0, 30.0, std::nullopt}, filled(Qt::green, 60, 60));
    // The column takes ownership below; this pointer stays valid because the column outlives the
    // checks.
    Stack* stackPtr = stack.get();
    outer->add(std::move(stack));
    const QImage image = paintTree(*outer, Constraints::loose({100, 100}), QSize(100, 100));
    EXPECT_EQ(stackPtr->size(), QSizeF(60, 40));
    EXPECT_EQ(px(image, 2, 1), Qt::red);
    EXPECT_EQ(px(image, 2, 38), Qt::red);
    EXPECT_EQ(px(image, 2, 42), Qt::white);
    EXPECT_EQ(px(image, 20, 20), Qt::blue);
    // The green box was added after the blue one and is painted over it. It would reach from 30 to
    // 90 both ways but ends at the stack's 60 × 40.
    EXPECT_EQ(px(image, 45, 35), Qt::green);
    EXPECT_EQ(px(image, 45, 45), Qt::white); // below the stack
    EXPECT_EQ(px(image, 70, 35), Qt::white); // right of the stack
}

// A column's natural width is its widest cell. In the first case the others need 60 and 30, which
// leaves 210. When the total is too large, an even share decides: with 100, 250 and 150 in 300 the
// share is 100, so the first column keeps its width and the other two split 200 as 250 to 150,
// giving 125 and 75.
TEST(TableLayout, ColumnWidths)
{
    struct Case {
        const char* name;
        qreal available;
        // One inner list per row. Rows may be shorter than the widest one, and a missing cell adds
        // nothing to its column.
        std::vector<std::vector<qreal>> cellWidths;
        std::vector<qreal> expected;
    };
    const Case cases[] = {
        {"flexible first column takes what the intrinsic ones leave", 300, {{10, 40, 30}, {10, 60, 20}},
         {210, 60, 30}},
        {"short rows count only their cells", 300, {{10, 40}, {10, 60, 20}}, {220, 60, 20}},
        {"too wide: narrow columns keep their width, wide ones share the rest in proportion", 300,
         {{100, 250, 150}}, {100, 125, 75}},
        {"too wide and all wide: every column in proportion", 300, {{200, 250, 150}}, {100, 125, 75}},
    };
    for (const Case& c : cases) {
        Table table;
        // Column 0 alone gets a rule; the others fall back to the width of their content.
        table.setColumnWidths({{0, ColumnWidth::flex(1.6)}});
        for (const auto& widths : c.cellWidths) {
            TableRow row;
            for (qreal w : widths)
                row.cells.push_back(filled(Qt::red, w, 10));
            table.addRow(std::move(row));
        }
        Measure measure;
        const QSizeF size = table.layout(Constraints{0, c.available, 0, kUnbounded}, measure.context);
        EXPECT_EQ(size.width(), c.available) << c.name;
        // Stops the test on a wrong column count, because the loop below indexes both lists.
        ASSERT_EQ(table.columnWidths().size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(table.columnWidths()[i], c.expected[i], 1e-9) << c.name << " column " << i;
    }
}

TEST(TableLayout, RowFillsRulesAndTopAlignedCells)
{
    Table table;
    table.setColumnWidths({{0, ColumnWidth::flex(1)}});
    // Two rules: one between rows and one at the bottom. They are drawn over the rows and add no
    // height, so the table stays 20 + 30 + 20 = 70.
    table.setBorder({{Qt::black, 2}, {Qt::black, 2}});
    for (int r = 0; r < 3; ++r) {
        TableRow row;
        row.cells.push_back(filled(Qt::blue, 10, 10));
        row.cells.push_back(filled(Qt::red, 20, r == 1 ? 30 : 20)); // the middle row is taller
        // Filling just the middle row shows that a fill covers the whole row height around a short
        // cell and does not spill into its neighbours.
        if (r == 1)
            row.fill = Qt::green;
        table.addRow(std::move(row));
    }
    const QImage image = paintTree(table, Constraints{0, 100, 0, kUnbounded}, QSize(100, 100));
    EXPECT_EQ(table.size(), QSizeF(100, 70));
    EXPECT_EQ(px(image, 5, 5), Qt::blue);
    EXPECT_EQ(px(image, 5, 15), Qt::white);   // first row: cell shorter than its row, top-aligned
    EXPECT_EQ(px(image, 5, 20), Qt::black);   // rule between rows 1 and 2
    EXPECT_EQ(px(image, 5, 35), Qt::green);   // fill of row 2 around its short cell
    EXPECT_EQ(px(image, 90, 40), Qt::red);
    EXPECT_EQ(px(image, 5, 69), Qt::black);   // bottom rule
    EXPECT_EQ(px(image, 5, 1), Qt::blue);     // no top rule
}

TEST(TextLayout, LineSpacingIsAddedBetweenLinesOnly)
{
    const QString text = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
                                        "tempor incididunt ut labore et dolore magna aliqua.");
    // The height of a single line is the unit for the rest of the test, so no font metric is
    // written down here.
    const qreal line = measureText(QStringLiteral("Lorem"), style(10)).height();
    const QSizeF tight = measureText(text, style(10), 120);
    const QSizeF spaced = measureText(text, style(10, 0, 4), 120);
    // The number of lines follows from the height. It must be over 3, or the text did not wrap and
    // the spacing check would prove little.
    const int lines = int(std::lround(tight.height() / line));
    ASSERT_GT(lines, 3);
    EXPECT_NEAR(tight.height(), lines * line, 0.01);
    // Four lines would have three gaps and grow by 12; a spacing added after the last line as well
    // would give 16.
    EXPECT_NEAR(spaced.height(), lines * line + (lines - 1) * 4, 0.01);
    EXPECT_LE(tight.width(), 120);
    // An empty text still takes up one line in height, so an empty field does not collapse the
    // layout around it.
    EXPECT_NEAR(measureText(QString(), style(10)).height(), line, 0.01);
    EXPECT_EQ(measureText(QString(), style(10)).width(), 0);
    EXPECT_NEAR(measureText(QStringLiteral("a\nb"), style(10)).height(), 2 * line, 0.01);
    // A carriage return with a line feed is one break, not two.
    EXPECT_NEAR(measureText(QStringLiteral("a\r\nb"), style(10)).height(), 2 * line, 0.01);
}

TEST(TextLayout, SizesAreInPointsAndLetterSpacingWidens)
{
    const QString word = QStringLiteral("Quillory");
    const qreal w10 = measureText(word, style(10)).width();
    const qreal w20 = measureText(word, style(20)).width();
    EXPECT_NEAR(w20, 2 * w10, 0.2);
    // Inter's capital H is 0.74 em wide; a 100 pt H is about 74 pt.
    EXPECT_NEAR(measureText(QStringLiteral("H"), style(100)).width(), 74, 6);
    const qreal spaced = measureText(word, style(10, 1.5)).width();
    // The spacing follows every letter, the last one included: 8 letters at 1.5 add 12 points.
    EXPECT_NEAR(spaced - w10, 1.5 * word.size(), 0.5);
    // A word wider than the line is broken inside itself instead of overflowing.
    EXPECT_LE(measureText(QStringLiteral("Precipitevolissimevolmente"), style(10), 40).width(), 40.01);
}

TEST(TextLayout, SpansKeepTheirOwnSizes)
{
    TextStyle big = style(20);
    Measure measure;
    // Each span is measured in its own style, so the width must match the two parts measured
    // apart. One size applied to both would miss by far more than the tolerance.
    Text rich(std::vector<TextSpan>{{QStringLiteral("ab"), style(10)}, {QStringLiteral("cd"), big}});
    const qreal width = rich.layout(Constraints::unbounded(), measure.context).width();
    const qreal parts = measureText(QStringLiteral("ab"), style(10)).width() +
                        measureText(QStringLiteral("cd"), big).width();
    EXPECT_NEAR(width, parts, 0.5);
}

TEST(LayoutDocumentSave, WritesA4PagesWithInfoEmbeddedFacesAndExactText)
{
    LayoutDocument document({QStringLiteral("Relazione — è"), QStringLiteral("Studio Rossi & C.")},
                            layoutfixture::interTheme());
    const QString sample = QStringLiteral("Perché — 3 × 4: città àèéìòù");
    for (const QString face : {"Regular", "Medium", "SemiBold", "Bold"}) {
        // Captured by value, because the builders run in save(), after the loop variable is gone.
        document.addPage(PageFormat::a4(), [face, sample] {
            TextStyle s;
            s.font = layoutfixture::face(face);
            s.size = 12;
            auto column = makeColumn(CrossAlign::stretch, MainSize::max);
            column->add(std::make_unique<Text>(sample + QLatin1Char(' ') + face, s));
            return std::make_unique<Padding>(QMarginsF(50, 50, 50, 50), std::move(column));
        });
    }
    const QByteArray pdf = document.save();

    const auto info = pdfprobe::info(pdf);
    EXPECT_EQ(info.pages, 4);
    EXPECT_EQ(info.fields.value("Title"), QStringLiteral("Relazione — è"));
    EXPECT_EQ(info.fields.value("Author"), QStringLiteral("Studio Rossi & C."));
    EXPECT_TRUE(info.fields.value("Page size").contains(QLatin1String("A4"))) << info.fields.value("Page size").toStdString();

    const QStringList fonts = pdfprobe::embeddedFonts(pdf);
    // The faces are listed in the order of the pages that use them, and a face replaced by another
    // would change the list.
    EXPECT_EQ(fonts, (QStringList{"Inter-Regular", "Inter-Medium", "Inter-SemiBold", "Inter-Bold"}));

    const auto pages = pdfprobe::words(pdf);
    ASSERT_EQ(pages.size(), 4u);
    // Compared whole, so that dashes, the multiplication sign and accented letters have to come
    // back as the very characters written.
    EXPECT_EQ(pages[1].text(), sample + QStringLiteral(" Medium"));
    const pdfprobe::Word* first = pages[0].find(QStringLiteral("Perché"));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->box.left(), 50, 1);
    EXPECT_NEAR(first->box.top(), 50, 3);
}

// The row gives each text half of the space between the margins. Drawn from the left, the second
// word would start near the middle of the page; it must end 100 points before the page's right
// edge instead.
TEST(LayoutDocumentSave, RightAlignedTextEndsAtTheRightEdge)
{
    const QByteArray pdf = saveOnePage([] {
        auto row = makeRow(CrossAlign::start, MainSize::max);
        row->addFlexible(std::make_unique<Text>(QStringLiteral("sinistra"), style(10)));
        row->addFlexible(std::make_unique<Text>(QStringLiteral("destra"), style(10), TextAlign::right));
        return std::make_unique<Padding>(QMarginsF(100, 100, 100, 100), std::move(row));
    });
    const auto pages = pdfprobe::words(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const auto* left = pages[0].find(QStringLiteral("sinistra"));
    const auto* right = pages[0].find(QStringLiteral("destra"));
    ASSERT_TRUE(left && right);
    EXPECT_NEAR(left->box.left(), 100, 1);
    EXPECT_NEAR(right->box.right(), PageFormat::a4().size.width() - 100, 1);
}

TEST(LayoutDocumentSave, FailuresEndTheSaveWithoutBytes)
{
    LayoutDocument failing({}, layoutfixture::interTheme());
    failing.addPage(PageFormat::a4(), [] { return filled(Qt::red); });
    // The return type is spelled out because a body that just throws would be deduced as void. The
    // first page is sound, so the failure comes with the save already under way.
    failing.addPage(PageFormat::a4(), []() -> ElementPtr { throw std::runtime_error("page two"); });
    EXPECT_THROW(
        {
            try {
                failing.save();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "page two");
                // Thrown on so that the outer check sees the type, after the message has been
                // compared here.
                throw;
            }
        },
        std::runtime_error);

    LayoutDocument empty({}, layoutfixture::interTheme());
    EXPECT_THROW(empty.save(), std::logic_error);
}

namespace {

// Refuses a child taller than its maximum height, like the renderer's
// content areas do.
class Refuse final : public CustomLayout {
public:
    using CustomLayout::CustomLayout;
    // Set before the height is checked, so it can still be read after the layout has thrown.
    std::optional<QSizeF> seen;

protected:
    QSizeF performLayout(const Constraints& incoming, const LayoutContext& context) override
    {
        // The width limits are passed on but the height is left open; limited to the maximum, the
        // child could not show that it is too tall.
        const QSizeF child = layoutChild({incoming.minWidth, incoming.maxWidth, 0, kUnbounded}, context);
        seen = child;
        if (child.height() > incoming.maxHeight)
            throw std::range_error("too tall");
        placeChild(QPointF(0, 0));
        // The child's size is raised to the minimum: 500 high under tight limits of 600 gives 600.
        return incoming.constrain(child);
    }
};

} // namespace

TEST(CustomLayoutElement, SeesIncomingLimitsAndTheChildsNaturalSize)
{
    // A column that asks for the maximum height still reports its content, 500, because the limit
    // it gets here is unbounded.
    auto column = makeColumn(CrossAlign::stretch, MainSize::max);
    column->add(filled(Qt::red, {}, 500));
    auto refuse = std::make_unique<Refuse>(std::move(column));
    Refuse* probe = refuse.get();
    Measure measure;
    EXPECT_THROW(refuse->layout(Constraints::tight({100, 400}), measure.context), std::range_error);
    ASSERT_TRUE(probe->seen);
    EXPECT_EQ(*probe->seen, QSizeF(100, 500));
    // The same element is laid out again after throwing, so a refused layout must not leave it
    // unusable.
    EXPECT_EQ(refuse->layout(Constraints::tight({100, 600}), measure.context), QSizeF(100, 600));
}

TEST(ImageBoxElement, ScalesToCoverCentredInsideARoundedClip)
{
    // Left half red, right half blue, 200 × 100 pixels, in a 100 × 100 box:
    // scaled by 1 to cover, the middle 100 pixels show.
    QImage source(200, 100, QImage::Format_RGB32);
    source.fill(Qt::blue);
    QPainter p(&source);
    p.fillRect(0, 0, 100, 100, Qt::red);
    p.end();
    const QByteArray png = pngOf(source);
    // Both encodings go through the same checks. JPEG is lossy, so colours are compared with a
    // tolerance instead of exactly.
    for (const char* format : {"PNG", "JPEG"}) {
        QByteArray encoded = png;
        if (QByteArray(format) == "JPEG") {
            QBuffer buffer(&encoded);
            encoded.clear();
            buffer.open(QIODevice::WriteOnly);
            source.save(&buffer, "JPEG", 95);
        }
        const QByteArray pdf = saveOnePage([encoded] {
            auto row = makeRow(CrossAlign::start, MainSize::min);
            auto frame = std::make_unique<Box>(std::make_unique<ImageBox>(encoded, 100, 20));
            // The image box is given a height and a corner radius; its width comes from this
            // frame, and the row keeps the frame from being stretched across the page.
            frame->setWidth(100);
            row->add(std::move(frame));
            return std::make_unique<Padding>(QMarginsF(100, 100, 0, 0), std::move(row));
        });
        const QImage page = pdfprobe::pageImage(pdf, 0, 144);
        // Positions are given in page points. The box covers 100 to 200 both ways, so (101, 101)
        // lies in the cut corner and (150, 205) just below the box.
        auto at = [&](qreal x, qreal y) { return pdfprobe::colorAt(page, QPointF(x, y), 144); };
        EXPECT_TRUE(pdfprobe::near(at(110, 150), Qt::red, 30)) << format;
        EXPECT_TRUE(pdfprobe::near(at(190, 150), Qt::blue, 30)) << format;
        EXPECT_TRUE(pdfprobe::near(at(101, 101), Qt::white, 10)) << format << " corner not clipped";
        EXPECT_TRUE(pdfprobe::near(at(150, 205), Qt::white, 10)) << format << " overflow below the box";
    }
}

// The refusal comes from the constructor, before any layout or page exists.
TEST(ImageBoxElement, UndecodableBytesAreRefused)
{
    const QByteArray cases[] = {QByteArray(), QByteArray("not an image"),
                                QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200")};
    for (const QByteArray& bytes : cases)
        EXPECT_THROW(ImageBox(bytes, 100), ImageDecodeError) << bytes.toHex().toStdString();
}

TEST(PdfFontFaces, RefusesDataThatIsNoFontAndSharesRegistrations)
{
    EXPECT_THROW(PdfFont::fromTrueType(QByteArray("definitely not a font file")), FontLoadError);
    EXPECT_THROW(PdfFont::fromTrueType(QByteArray()), FontLoadError);
    // Loading the same face twice must lead to one family, while another face gets a different
    // one, so that a request for Regular cannot be answered with SemiBold.
    const PdfFont a = layoutfixture::face(QStringLiteral("SemiBold"));
    const PdfFont b = layoutfixture::face(QStringLiteral("SemiBold"));
    EXPECT_EQ(a.font(10).family(), b.font(10).family());
    EXPECT_EQ(a.postScriptName(), QStringLiteral("Inter-SemiBold"));
    EXPECT_EQ(a.weight(), 600);
    EXPECT_NE(a.font(10).family(), layoutfixture::face(QStringLiteral("Regular")).font(10).family());
}

TEST(PdfFontFaces, EveryCharacterIsDrawnWithTheGlyphItsFontFileGivesIt)
{
    // A face is registered with a character map of its own making (one
    // entry per character, for speed); text must not come out otherwise.
    // The shipped faces map characters beyond the basic plane too; a font
    // with a map of the basic plane only is registered with its own map.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const auto installed = [](const char* path) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            ADD_FAILURE() << path << " is missing: scripts/setup installs it";
        return file.readAll();
    };
    const Case cases[] = {
        {"Inter Regular", layoutfixture::fontBytes(QStringLiteral("Regular"))},
        {"Inter Medium", layoutfixture::fontBytes(QStringLiteral("Medium"))},
        {"Inter SemiBold", layoutfixture::fontBytes(QStringLiteral("SemiBold"))},
        {"Inter Bold", layoutfixture::fontBytes(QStringLiteral("Bold"))},
        {"DejaVu Sans Mono", installed("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")},
        {"KaTeX AMS, basic plane only", installed("/usr/share/fonts/truetype/katex/KaTeX_AMS-Regular.ttf")},
    };
    QList<uint> everyCharacter;
    // Runs over the whole Unicode range except zero and the surrogates, which are no characters by
    // themselves. This keeps one entry per character, so an index in the list is also the index of
    // its glyph.
    for (uint c = 1; c <= 0x10FFFF; ++c) {
        if (!QChar::isSurrogate(c))
            everyCharacter.append(c);
    }
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(everyCharacter.constData()), everyCharacter.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference reads the glyphs straight from the font file; the font below goes through
        // the registration that is being tested.
        const QRawFont file(c.bytes, 12, QFont::PreferNoHinting);
        const QRawFont drawn = QRawFont::fromFont(PdfFont::fromTrueType(c.bytes).font(12));
        ASSERT_TRUE(file.isValid() && drawn.isValid());
        const QList<quint32> expected = file.glyphIndexesForString(text);
        const QList<quint32> glyphs = drawn.glyphIndexesForString(text);
        // Different lengths would shift the comparison, so the loop runs just when the lists match
        // in length.
        ASSERT_EQ(glyphs.size(), expected.size());
        int mapped = 0, differing = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            // Glyph 0 means that the font lacks the character. Counting the others makes sure the
            // two lists do not agree merely because nothing was found.
            mapped += expected[i] != 0;
            // Every difference is counted, but the first five alone are printed; a wrong map could
            // otherwise report a million lines.
            if (glyphs[i] != expected[i] && ++differing <= 5)
                ADD_FAILURE() << "U+" << QString::number(everyCharacter[i], 16).toStdString() << ": glyph " << glyphs[i]
                              << " instead of " << expected[i];
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(mapped, 100);
    }
}

TEST(LayoutDocumentSave, ConcurrentSavesInWorkerThreadsGiveTheSameText)
{
    // Each run builds its own document and theme, so whatever the runs share lies inside the
    // engine. The titles differ, but just the page text is returned.
    auto job = [](int n) {
        LayoutDocument document({QStringLiteral("T%1").arg(n), {}}, layoutfixture::interTheme());
        for (int page = 0; page < 3; ++page) {
            document.addPage(PageFormat::a4(), [page] {
                auto column = makeColumn(CrossAlign::stretch, MainSize::max);
                for (int i = 0; i < 20; ++i)
                    column->add(std::make_unique<Text>(QStringLiteral("Riga %1 della pagina %2 — però").arg(i).arg(page),
                                                       style(9)));
                return column;
            });
        }
        return pdfprobe::plainText(document.save());
    };
    QList<QFuture<QString>> futures;
    for (int n = 0; n < 4; ++n)
        futures << QtConcurrent::run(job, n);
    // Runs on the test's own thread while the workers may still be busy, and serves as the
    // reference for them.
    const QString expected = job(99);
    for (auto& f : futures)
        EXPECT_EQ(f.result(), expected);
    // Equal texts could also be equally empty, so the last line of the last page is looked for by
    // name.
    EXPECT_TRUE(expected.contains(QStringLiteral("Riga 19 della pagina 2 — però")));
}

TEST(LayoutDocumentSave, LetterSpacedLinesExtractBackAsWritten)
{
    struct Line {
        QString text;
        qreal size;
        qreal letterSpacing;
    };
    // Whole and half sizes with wide, negative and no spacing. Spaced letters are the hard case,
    // since a reader may take the gaps for spaces and return D A T A.
    const Line lines[] = {{"RELAZIONE PERITALE", 9, 1.2}, {"DATA", 7, 1.0},       {"STUDIO FERRAÙ", 8.5, 1.6},
                          {"QUANTITÀ", 7, 0.6},           {"Titolo stretto", 22, -0.3}, {"testo normale", 10, 0}};
    const QByteArray pdf = saveOnePage([&] {
        auto column = makeColumn(CrossAlign::start, MainSize::max);
        for (const Line& line : lines) {
            TextStyle s = style(line.size, line.letterSpacing);
            s.font = layoutfixture::face(QStringLiteral("SemiBold"));
            column->add(std::make_unique<Text>(line.text, s));
            // Keeps the lines well apart, so that a reader does not join two of them.
            column->addGap(20);
        }
        return std::make_unique<Padding>(QMarginsF(60, 60, 60, 60), std::move(column));
    });
    // The reader's three ways of reading a page all give the lines whole.
    for (const char* mode : {"", "-layout", "-raw"}) {
        QTemporaryDir dir;
        QFile file(dir.filePath("x.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        QProcess tool;
        QStringList args;
        // For the default mode no argument is added; an empty one would be taken for a file name.
        if (*mode)
            args << QString::fromLatin1(mode);
        tool.start(QStringLiteral("pdftotext"), args << file.fileName() << QStringLiteral("-"));
        ASSERT_TRUE(tool.waitForFinished(30000));
        const QStringList out = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
        QStringList trimmed;
        // Blank lines and indentation vary between the modes, so they are dropped. Spaces inside a
        // line are kept and have to match.
        for (const QString& l : out) {
            if (!l.trimmed().isEmpty())
                trimmed << l.trimmed();
        }
        QStringList expected;
        for (const Line& line : lines)
            expected << line.text;
        EXPECT_EQ(trimmed, expected) << mode;
    }
    // The page shows the same glyphs at the same places: the letter spacing
    // is still drawn (a spaced line is wider than an unspaced one).
    const auto words = pdfprobe::words(pdf);
    const auto* spaced = words[0].find(QStringLiteral("DATA"));
    ASSERT_NE(spaced, nullptr);
    TextStyle semiBold = style(7, 1.0);
    semiBold.font = layoutfixture::face(QStringLiteral("SemiBold"));
    const qreal spacedWidth = measureText(QStringLiteral("DATA"), semiBold).width();
    semiBold.letterSpacing = 0;
    const qreal plainWidth = measureText(QStringLiteral("DATA"), semiBold).width();
    // Four letters at 1.0 point each. Together with the box width below, this shows that the
    // spacing is really drawn and not dropped to make the text readable.
    EXPECT_NEAR(spacedWidth - plainWidth, 4 * 1.0, 0.1);
    EXPECT_NEAR(spaced->box.width(), spacedWidth, 1.2);
}

TEST(PdfFileRewriterFinish, RefusesFilesWithoutTheWritersStructure)
{
    // From nothing at all to nearly right. The third file points its table offset beyond its end.
    // In the last one the offset is correct, since 9 + 8 + 6 + 7 bytes come before the table, but
    // no trailer follows.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("%PDF-1.4\nnot a pdf at all\n"),
        QByteArray("%PDF-1.4\n1 0 obj\n<< >>\nendobj\nstartxref\n9999\n%%EOF\n"),
        QByteArray("%PDF-1.4\n1 0 obj\n<< >>\nendobj\nxref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
                   "startxref\n30\n%%EOF\n"),
    };
    for (const QByteArray& pdf : cases)
        EXPECT_THROW(PdfFileRewriter::finish(pdf, QStringLiteral("A"), {}), std::logic_error) << pdf.toStdString();
}

namespace {

// Three kinds of page whose drawing leaves the writer in different states:
// a stroked rounded border, clipped content, a picture, half-point and
// letter-spaced text (given its real text), colours of their own.
ElementPtr statefulPage(int kind)
{
    // The kinds differ on purpose: 0 has plain 11 point text and a picture, 1 a half-point size, 2
    // letter spacing. Pages placed side by side thus leave the writer with different fonts, scales
    // and colours.
    auto column = makeColumn(CrossAlign::stretch, MainSize::max);
    auto bordered = std::make_unique<Box>(std::make_unique<Text>(
        QStringLiteral("Riquadro %1").arg(kind), style(kind == 1 ? 7.5 : 11, kind == 2 ? 1.2 : 0)));
    bordered->setBorder({QColor(0xC0, 0x20, 0x20), 3}).setRadius(8).setPadding(QMarginsF(12, 12, 12, 12));
    column->add(std::move(bordered));
    column->addGap(20);
    if (kind == 0) {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(0x20, 0x80, 0x40));
        column->add(std::make_unique<ImageBox>(pngOf(picture), 60, 6));
    } else {
        TextStyle spaced = style(8.5, 0.8);
        spaced.color = QColor(0x1D, 0x4E, 0xD8);
        auto number = std::make_unique<Text>(QStringLiteral("PAGINA %1 / 3").arg(kind), spaced);
        // This line carries its real text for readers, so the cut also has to keep such marks with
        // the page they belong to.
        number->setMarkedForReaders(true);
        column->add(std::move(number));
    }
    // A stack clips what it holds, which gives every page a clip that must not reach into the
    // next.
    auto stack = std::make_unique<Stack>();
    stack->add(std::make_unique<Padding>(QMarginsF(50, 50, 50, 50), std::move(column)));
    return stack;
}

QByteArray savePages(const std::vector<int>& kinds)
{
    LayoutDocument document({QStringLiteral("Pagine")}, layoutfixture::interTheme());
    for (int kind : kinds)
        document.addPage(PageFormat::a4(), [kind] { return statefulPage(kind); });
    return document.save();
}

} // namespace

TEST(LayoutDocumentSave, EveryPageOfADocumentIsThatPageSavedAlone)
{
    // Pages of one size share the writer's page and are cut apart again:
    // nothing of one page may show on, or be missing from, another, and
    // each page's state (pen, clip, transform) is its own.
    const std::vector<int> kinds{0, 1, 2, 1, 0};
    // A writer output the cut cannot read would be written again page by
    // page, correct but twice the work: that must not be what happens here.
    static int fallbacks = 0;
    // Static because a message handler is a plain function pointer and its lambda cannot capture;
    // set back here so that a repeated run starts from zero.
    fallbacks = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m.contains(QLatin1String("one by one")))
            ++fallbacks;
    });
    const QByteArray whole = savePages(kinds);
    // Put back right after the save, as the handler is global and the counting one prints nothing.
    qInstallMessageHandler(previous);
    EXPECT_EQ(fallbacks, 0);
    ASSERT_EQ(pdfprobe::info(whole).pages, int(kinds.size()));
    const auto wholeWords = pdfprobe::words(whole);
    ASSERT_EQ(wholeWords.size(), kinds.size());
    // Kind 0 alone has a picture and occurs twice. More would mean a picture shown on a page it
    // does not belong to.
    ASSERT_EQ(pdfprobe::pictures(whole).size(), 2u);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        // The reference is a document holding this one page, so nothing from a neighbour can have
        // influenced it.
        const QByteArray alone = savePages({kinds[i]});
        EXPECT_EQ(wholeWords[i].text(), pdfprobe::words(alone).front().text());
        EXPECT_NEAR(wholeWords[i].size.width(), PageFormat::a4().size.width(), 0.01);
        EXPECT_NEAR(wholeWords[i].size.height(), PageFormat::a4().size.height(), 0.01);
        const QImage page = pdfprobe::pageImage(whole, int(i), 72);
        // Two null images compare equal, so a page that failed to render would pass the next check
        // without this one.
        ASSERT_FALSE(page.isNull());
        EXPECT_TRUE(page == pdfprobe::pageImage(alone, 0, 72));
    }
    EXPECT_TRUE(wholeWords[1].text().contains(QStringLiteral("PAGINA 1 / 3")));
    // Page numbers count from 1 here: the last picture is on the fifth page, the second one of
    // kind 0.
    EXPECT_EQ(pdfprobe::pictures(whole).back().page, 5);
}

TEST(PdfFileRewriterFinish, RefusesAWriterPageThatDoesNotHoldThePagesAsked)
{
    // The writer's own output, each time other than what the cut expects:
    // one page without boundary marks for two pages, two writer pages.
    auto writerOutput = [](int pages) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawText(QPointF(100, 100), QStringLiteral("pagina"));
        }
        // Ending the painter completes the file; before that the bytes have no closing structure.
        painter.end();
        return bytes;
    };
    // Asks for two A4 pages in each call, which none of the three inputs can provide.
    const std::vector<PageFinish> two(2, PageFinish{PageFormat::a4().size, 1, {}});
    EXPECT_THROW(PdfFileRewriter::finishOnePage(writerOutput(1), QStringLiteral("A"), two), PdfStructureError);
    EXPECT_THROW(PdfFileRewriter::finishOnePage(writerOutput(2), QStringLiteral("A"), two), PdfStructureError);
    EXPECT_THROW(PdfFileRewriter::finishOnePage(QByteArray("%PDF-1.4\nnot a pdf\n"), QStringLiteral("A"), two),
                 PdfStructureError);
}

TEST(TextLayout, HalfPointSizesAreMeasuredAtExactlyThatSize)
{
    // The platform's fonts come in whole pixel sizes; a half-point size must
    // not be rounded to the next whole one.
    const QString word = QStringLiteral("Quillory ÀÈ");
    for (const qreal size : {6.5, 7.5, 8.5, 9.5, 10.5}) {
        SCOPED_TRACE(size);
        const QSizeF half = measureText(word, style(size));
        // The doubled size is a whole number, 13 for 6.5, so it is the exact reference. If 6.5
        // were rounded to 7, the width would be off by about 8 percent.
        const QSizeF twice = measureText(word, style(2 * size));
        EXPECT_NEAR(half.width(), twice.width() / 2, 0.01);
        EXPECT_NEAR(half.height(), twice.height() / 2, 0.01);
        // Letter spacing and line spacing stay in points.
        EXPECT_NEAR(measureText(word, style(size, 0.7)).width() - half.width(), 0.7 * word.size(), 0.05);
        // Two lines and one gap. The gap stays 3 points, so a layout done at twice the size must
        // not double or halve it.
        EXPECT_NEAR(measureText(QStringLiteral("a\nb"), style(size, 0, 3)).height(), 2 * half.height() + 3, 0.01);
        // Wrapping happens at the same width in points.
        EXPECT_LE(measureText(QStringLiteral("Precipitevolissimevolmente"), style(size), 40).width(), 40.01);
    }
    // Right-aligned text ends at the right edge at any size.
    Measure measure;
    Text right(QStringLiteral("destra"), style(7.5), TextAlign::right);
    // Minimum and maximum are both 200, so the text reports the full width and not just that of
    // its word.
    EXPECT_NEAR(right.layout(Constraints{200, 200, 0, kUnbounded}, measure.context).width(), 200, 0.001);
}

TEST(TextLayout, SpansArePaintedInTheirOwnColours)
{
    TextStyle red = style(40), blue = style(40);
    red.color = Qt::red;
    blue.color = Qt::blue;
    Text rich(std::vector<TextSpan>{{QStringLiteral("HH"), red}, {QStringLiteral("HH"), blue}});
    const QImage image = paintTree(rich, Constraints::unbounded(), QSize(240, 60));
    // Both spans have the same letters and size, so the colour has to change at exactly this
    // width.
    const qreal half = Text(QStringLiteral("HH"), red).layout(Constraints::unbounded(), Measure().context).width();
    // Smoothed edges are blends with white, so the darkest pixel of a range stands for the pure
    // colour inside a stem.
    auto strongest = [&](int from, int to) {
        QColor best = Qt::white;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).lightness() < best.lightness())
                    best = image.pixelColor(x, y);
        return best;
    };
    // Two pixels on either side of the border are left out, where both colours could meet.
    EXPECT_EQ(strongest(0, int(half) - 2), QColor(Qt::red));
    EXPECT_EQ(strongest(int(half) + 2, int(2 * half)), QColor(Qt::blue));
}

TEST(TextLayout, AMeasuredTextLaidOutAgainIsDrawnAsOneLaidOutOnceAtThatWidth)
{
    // A table measures its cells unwrapped and lays them out again at their
    // column's width; what is drawn must not depend on the measuring.
    const QString sentence = QStringLiteral("Impermeabilizzazione del terrazzo, 120 m²");
    const qreal natural = measureText(sentence, style(10)).width();
    struct Case {
        const char* name;
        QString text;
        TextStyle style;
        TextAlign align;
        qreal width; // 0: the text's own unwrapped width
    };
    const TextStyle half = style(8.5);
    const TextStyle spaced = style(9, 1.2);
    const Case cases[] = {
        {"exactly its widest line", sentence, style(10), TextAlign::left, 0},
        {"its own lines, at its widest one", QStringLiteral("Voce\nQuantità stimata\nImporto"), style(10),
         TextAlign::left, 0},
        {"more room than it needs", sentence, style(10), TextAlign::left, natural + 40},
        {"less room: broken into lines", sentence, style(10), TextAlign::left, natural / 2},
        {"right-aligned in more room", sentence, style(10), TextAlign::right, natural + 40},
        {"a size laid out at twice its scale", sentence, half, TextAlign::left, 0},
        {"letter-spaced", QStringLiteral("RILIEVI ESEGUITI"), spaced, TextAlign::left, 0},
        {"right-to-left text in more room", QStringLiteral("שלום עולם"), style(10), TextAlign::left, 0},
    };
    // Painted at four times the size, so that a shift of a fraction of a point shows up as
    // different pixels. The extra 60 points leave room for text drawn beyond the reported width.
    const auto painted = [](const Text& text, QSizeF size) {
        QImage image(QSize(int(std::ceil(size.width() + 60)) * 4, int(std::ceil(size.height() + 4)) * 4),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(4, 4);
        text.paint(painter, QPointF(2, 2));
        painter.end();
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Measure measure;
        Text measured(c.text, c.style, c.align);
        // The first, unbounded layout is what a table does to find its column widths; the same
        // object is laid out again below.
        const QSizeF unwrapped = measured.layout(Constraints::unbounded(), measure.context);
        // The right-to-left case gets room beyond its own width, where a line
        // aligned to its end would stand elsewhere at the unwrapped width.
        const qreal width = c.width > 0 ? c.width : unwrapped.width() + (c.text.isRightToLeft() ? 40 : 0);
        const Constraints limits{0, width, 0, kUnbounded};
        const QSizeF again = measured.layout(limits, measure.context);

        // A context of its own, so nothing kept from measuring can reach the text it is compared
        // with.
        Measure fresh;
        Text once(c.text, c.style, c.align);
        const QSizeF direct = once.layout(limits, fresh.context);
        EXPECT_EQ(again, direct);
        const QImage expected = painted(once, direct);
        // Compared pixel for pixel, because two layouts can have the same size and still place
        // their glyphs differently.
        EXPECT_TRUE(painted(measured, again) == expected);
        // Something was drawn at all.
        bool inked = false;
        for (int y = 0; y < expected.height() && !inked; ++y)
            for (int x = 0; x < expected.width() && !inked; ++x)
                inked = expected.pixelColor(x, y) != QColor(Qt::white);
        EXPECT_TRUE(inked);
    }
}

TEST(TextLayout, ATextEqualToOneLaidOutBeforeInThePassIsDrawnAsItWouldBeAlone)
{
    // Equal texts of a pass share one layout; one that differs in anything
    // the layout depends on, or is laid out again, must not get another's.
    const QString sentence = QStringLiteral("Impermeabilizzazione del terrazzo, 120 m²");
    const qreal natural = measureText(sentence, style(10)).width();
    const layoutfixture::Measure faces;
    TextStyle bold = style(10);
    bold.font = faces.theme.bold;
    TextStyle red = style(10), blue = style(10);
    red.color = Qt::red;
    blue.color = Qt::blue;
    struct Laid {
        std::vector<TextSpan> spans;
        TextAlign align = TextAlign::left;
        std::vector<qreal> widths; // laid out at each in turn; 0: unbounded
        qreal least = 0;           // the width it must take at least
    };
    const auto plain = [&](TextStyle s, std::vector<qreal> widths, TextAlign align = TextAlign::left,
                           qreal least = 0) { return Laid{{TextSpan{sentence, s}}, align, std::move(widths), least}; };
    const TextAlign right = TextAlign::right;
    struct Case {
        const char* name;
        Laid first;
        Laid second;
        // One means the second text reused the first one's layout. Colour and alignment may differ
        // and still share; size, face, spacing or a narrower width need a layout of their own, and
        // so does splitting the words into other spans.
        std::size_t layouts; // how many the pass keeps
    };
    const Case cases[] = {
        {"the same text at the same width", plain(style(10), {0}), plain(style(10), {0}), 1},
        {"narrower: broken into lines", plain(style(10), {0}), plain(style(10), {natural / 2}), 2},
        {"another size", plain(style(10), {0}), plain(style(11), {0}), 2},
        {"another face", plain(style(10), {0}), plain(bold, {0}), 2},
        {"letter-spaced", plain(style(10), {0}), plain(style(10, 0.8), {0}), 2},
        {"line-spaced", plain(style(10), {natural / 2}), plain(style(10, 0, 6), {natural / 2}), 2},
        {"another colour", plain(red, {0}), plain(blue, {0}), 1},
        {"right-aligned in more room", plain(style(10), {natural + 40}), plain(style(10), {natural + 40}, right, natural + 40),
         1},
        {"right-aligned in two widths of one limit", plain(style(10), {natural + 80}, right, natural + 20),
         plain(style(10), {natural + 80}, right, natural + 80), 1},
        {"measured, then right-aligned in its column", plain(style(10), {0}), plain(style(10), {0, natural + 30}, right, natural + 30),
         1},
        {"right-aligned and broken into lines", plain(style(10), {natural / 2}, right, natural / 2),
         plain(style(10), {natural / 2}, right, natural / 2 + 15), 1},
        {"laid out again narrower after sharing", plain(style(10), {0}), plain(style(10), {0, natural / 3}), 2},
        {"the same words in spans of two faces",
         Laid{{TextSpan{QStringLiteral("Impermeabilizzazione "), style(10)}, TextSpan{QStringLiteral("del terrazzo"), bold}},
              TextAlign::left, {0}},
         Laid{{TextSpan{QStringLiteral("Impermeabilizzazione del "), style(10)}, TextSpan{QStringLiteral("terrazzo"), bold}},
              TextAlign::left, {0}},
         2},
        {"two colours against one", Laid{{TextSpan{QStringLiteral("Voce "), red}, TextSpan{QStringLiteral("importo"), blue}},
                                         TextAlign::left, {0}},
         Laid{{TextSpan{QStringLiteral("Voce importo"), red}}, TextAlign::left, {0}}, 2},
    };
    // The minimum is capped at the maximum: a least width of half + 15 under a limit of half
    // becomes half. Where the width is 0, the maximum is open and the least width stands.
    const auto limitsOf = [](const Laid& laid, qreal width) {
        return Constraints{width > 0 ? std::min(laid.least, width) : laid.least, width > 0 ? width : kUnbounded, 0,
                           kUnbounded};
    };
    const auto painted = [](const Text& text, QSizeF size) {
        QImage image(QSize(int(std::ceil(size.width() + 60)) * 3, int(std::ceil(size.height() + 4)) * 3),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(3, 3);
        text.paint(painter, QPointF(2, 2));
        painter.end();
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontCache fonts;
        TextLayoutCache cache;
        // Both texts of a case use this one context, and every case starts with empty caches, so
        // the count below belongs to this pair.
        const LayoutContext pass{&faces.theme, &fonts, 1, &cache};
        Text first(c.first.spans, c.first.align), second(c.second.spans, c.second.align);
        QSizeF firstSize, secondSize;
        for (const qreal width : c.first.widths)
            firstSize = first.layout(limitsOf(c.first, width), pass);
        for (const qreal width : c.second.widths)
            secondSize = second.layout(limitsOf(c.second, width), pass);
        // Checked apart from the drawing: a cache that never shared would still draw correctly,
        // and one that shared too much shows in both checks.
        EXPECT_EQ(cache.size(), c.layouts);
        // The first text is checked too, after the second has been laid out, since a layout they
        // share could have been changed under it.
        for (const auto& [text, laid, size] : {std::tuple{&first, &c.first, firstSize}, std::tuple{&second, &c.second, secondSize}}) {
            Text alone(laid->spans, laid->align);
            // Laid out once, at the last width alone and outside the shared pass, which is how the
            // text should look whatever came before.
            const QSizeF aloneSize = alone.layout(limitsOf(*laid, laid->widths.back()), faces.context);
            EXPECT_EQ(size, aloneSize);
            EXPECT_TRUE(painted(*text, size) == painted(alone, aloneSize));
        }
    }
}
