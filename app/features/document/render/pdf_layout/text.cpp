#include "features/document/render/pdf_layout/text.h"

#include "features/document/render/pdf_layout/font_cache.h"
#include "features/document/render/pdf_layout/text_object_log.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace quillory::pdf {

namespace {

// Wider than any page; used as the line width when the width is unbounded,
// so that only explicit line breaks start new lines.
constexpr qreal kUnwrappedLineWidth = 1e6;

QString layoutText(QString text)
{
    // QTextLayout breaks lines only at the Unicode line separator.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Fonts are made in whole pixel sizes (a request of 8.5 gives 9), so sizes
// are laid out at the smallest power of two that makes every one of them
// whole; 64 covers any size written with up to six binary places.
qreal layoutScaleOf(const std::vector<TextSpan>& spans)
{
    constexpr qreal kLargest = 64;
    qreal scale = 1;
    for (const TextSpan& span : spans) {
        while (scale < kLargest) {
            const qreal scaled = span.style.size * scale;
            if (std::abs(scaled - std::round(scaled)) < 1e-9)
                break;
            scale *= 2;
        }
    }
    return scale;
}

// The spacing is kept in 64ths of a pixel, cut towards zero: a font is
// given the nearest one.
qreal layoutSpacing(const TextStyle& style, qreal scale)
{
    return std::round(style.letterSpacing * scale * 64) / 64;
}

const PdfFont& faceOf(const TextStyle& style, const LayoutContext& context)
{
    return !style.font.isNull() ? style.font : context.theme ? context.theme->normal : style.font;
}

QFont spanFont(const TextStyle& style, const LayoutContext& context, qreal scale)
{
    const PdfFont& face = faceOf(style, context);
    const qreal spacing = layoutSpacing(style, scale);
    return context.fonts ? context.fonts->font(face, style.size * scale, spacing)
                         : FontCache::make(face, style.size * scale, spacing);
}

bool sameStyle(const TextStyle& a, const TextStyle& b)
{
    return a.font.postScriptName() == b.font.postScriptName() && a.font.isNull() == b.font.isNull() &&
           a.size == b.size && a.color == b.color && a.letterSpacing == b.letterSpacing;
}

} // namespace

Text::Text(QString text, TextStyle style, TextAlign align)
    : Text(std::vector<TextSpan>{TextSpan{std::move(text), std::move(style)}}, align)
{
}

Text::Text(std::vector<TextSpan> spans, TextAlign align) : spans_(std::move(spans)), align_(align)
{
    if (spans_.empty())
        spans_.push_back(TextSpan{});
    for (const TextSpan& span : spans_)
        text_ += span.text;
    scale_ = layoutScaleOf(spans_);
    for (const TextSpan& span : spans_) {
        const QString piece = layoutText(span.text);
        ranges_.push_back(
            Range{int(laidOut_.size()), int(piece.size()), span.style.color, layoutSpacing(span.style, scale_)});
        laidOut_ += piece;
    }
}

Text::~Text() = default;

TextLayoutCache::Key Text::cacheKey(const LayoutContext& context, qreal lineWidth) const
{
    const TextStyle& first = spans_.front().style;
    TextLayoutCache::Key key;
    key.text = laidOut_;
    key.pieces.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const TextStyle& style = spans_[i].style;
        key.pieces.push_back(TextLayoutCache::Piece{ranges_[i].start, ranges_[i].length,
                                                    faceOf(style, context).identity(), style.size, ranges_[i].spacing});
        key.uniform = key.uniform && sameStyle(style, first);
    }
    key.lineSpacing = first.lineSpacing;
    key.lineWidth = lineWidth;
    return key;
}

void Text::build(const LayoutContext& context)
{
    const TextStyle& first = spans_.front().style;
    layout_ = std::make_shared<QTextLayout>(laidOut_, spanFont(first, context, scale_));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setAlignment(Qt::AlignLeft);
    layout_->setTextOption(option);

    const bool uniform = std::all_of(spans_.begin(), spans_.end(),
                                     [&](const TextSpan& s) { return sameStyle(s.style, first); });
    if (!uniform) {
        QList<QTextLayout::FormatRange> formats;
        for (std::size_t i = 0; i < spans_.size(); ++i) {
            QTextLayout::FormatRange range;
            range.start = ranges_[i].start;
            range.length = ranges_[i].length;
            range.format.setFont(spanFont(spans_[i].style, context, scale_));
            formats.append(range);
        }
        layout_->setFormats(formats);
    }
    layout_->setCacheEnabled(true);
}

QSizeF Text::performLayout(const Constraints& constraints, const LayoutContext& context)
{
    const qreal lineWidth = constraints.hasBoundedWidth() ? constraints.maxWidth : kUnwrappedLineWidth;
    // A text measured unwrapped and then given a width that holds its widest
    // line (a table cell sized to its column) breaks where it did: its lines
    // are kept, as a new layout would shape the whole text again. Lines are
    // aligned left whatever their direction, so their width moves nothing.
    if (layout_ && lineWidth != laidOutWidth_ && laidOutWidth_ == kUnwrappedLineWidth &&
        lineWidth * scale_ >= widestScaled_)
        laidOutWidth_ = lineWidth;
    if (!layout_ || lineWidth != laidOutWidth_) {
        const bool cached = context.texts != nullptr;
        TextLayoutCache::Key key;
        if (cached) {
            key = cacheKey(context, lineWidth);
            if (const TextLayoutCache::Entry* same = context.texts->find(key)) {
                layout_ = same->layout;
                natural_ = same->natural;
                widestScaled_ = same->widestScaled;
                laidOutWidth_ = lineWidth;
                return aligned(constraints);
            }
        }
        if (!layout_ || layout_.use_count() > 1)
            build(context);
        // The layout's own units are points times scale_.
        const qreal lineSpacing = spans_.front().style.lineSpacing * scale_;
        qreal y = 0;
        qreal widest = 0;
        bool firstLine = true;
        layout_->beginLayout();
        for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
            line.setLineWidth(lineWidth * scale_);
            if (!firstLine)
                y += lineSpacing;
            firstLine = false;
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout_->endLayout();
        natural_ = QSizeF(widest / scale_, y / scale_);
        widestScaled_ = widest;
        laidOutWidth_ = lineWidth;
        if (cached)
            context.texts->insert(std::move(key), TextLayoutCache::Entry{layout_, natural_, widestScaled_});
    }
    return aligned(constraints);
}

QSizeF Text::aligned(const Constraints& constraints)
{
    const QSizeF size = constraints.atLeastMinimum(natural_);
    // The layout's lines all start at 0 and stay so (the layout may be
    // shared); each line's move is kept here and added where it is drawn,
    // cut to 64ths towards zero as the layout cuts a line's position.
    lineOffsets_.clear();
    if (align_ == TextAlign::right) {
        for (int i = 0; i < layout_->lineCount(); ++i) {
            const qreal x = size.width() * scale_ - layout_->lineAt(i).naturalTextWidth();
            lineOffsets_.push_back(qreal(int(x * 64)) / 64);
        }
    }
    return size;
}

bool Text::markedForReaders() const
{
    return marked_ && !text_.isEmpty();
}

void Text::paint(QPainter& painter, QPointF origin) const
{
    if (!layout_)
        return;
    // Drawn run by run rather than with QTextLayout::draw, so that each run
    // is one text object of the PDF writer and can be logged as one.
    const bool marked = markedForReaders();
    // No save and restore of the whole painter state: each would be written
    // to the page. Only the transform of a scaled text changes, and goes back.
    const QTransform transform = painter.worldTransform();
    QPointF at = origin;
    if (scale_ != 1) {
        painter.setWorldTransform(QTransform(transform).translate(origin.x(), origin.y()).scale(1 / scale_, 1 / scale_));
        at = QPointF(0, 0);
    }
    for (int l = 0; l < layout_->lineCount(); ++l) {
        const QTextLine line = layout_->lineAt(l);
        const qreal offset = std::size_t(l) < lineOffsets_.size() ? lineOffsets_[std::size_t(l)] : 0;
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        for (const Range& range : ranges_) {
            const int from = std::max(lineStart, range.start);
            const int to = std::min(lineEnd, range.start + range.length);
            if (from >= to)
                continue;
            QString actual;
            if (marked) {
                // The line's own text, without the blanks and break it ends in.
                actual = laidOut_.mid(from, to - from);
                while (!actual.isEmpty() && (actual.back().isSpace() || actual.back() == QChar::LineSeparator))
                    actual.chop(1);
            }
            painter.setPen(range.color);
            bool first = true;
            for (QGlyphRun& run : line.glyphRuns(from, to - from)) {
                if (run.glyphIndexes().isEmpty())
                    continue;
                if (offset != 0) {
                    // Positions and offset are whole 64ths: the sum is what
                    // the layout gives a line standing at the offset.
                    QList<QPointF> positions = run.positions();
                    for (QPointF& position : positions)
                        position.rx() += offset;
                    run.setPositions(positions);
                }
                painter.drawGlyphRun(at, run);
                // A line of one style that still comes in several runs (a
                // change of script): its text goes with the first of them.
                static const QString none;
                TextObjectLog::drawn(marked ? (first ? &actual : &none) : nullptr, range.spacing);
                first = false;
            }
        }
    }
    if (scale_ != 1)
        painter.setWorldTransform(transform);
}

} // namespace quillory::pdf
