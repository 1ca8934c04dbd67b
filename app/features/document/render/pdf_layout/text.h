#pragma once

#include "features/document/render/pdf_layout/element.h"
#include "features/document/render/pdf_layout/text_layout_cache.h"
#include "features/document/render/pdf_layout/text_style.h"

#include <QTextLayout>

#include <memory>
#include <vector>

namespace quillory::pdf {

enum class TextAlign { left, right };

// Text of one or more styled spans, broken into lines at word boundaries
// (anywhere within a word that is wider than the line). Line breaks in the
// text start new lines. The line spacing is that of the first span.
//
// Its width is the widest line, raised to the minimum width; lines are
// aligned within that width.
//
// Sizes need not be whole points: the platform's fonts come only in whole
// pixel sizes, so a text whose sizes are not whole is laid out at a
// multiple of them and drawn scaled back by the same factor.
class Text final : public Element {
public:
    Text(QString text, TextStyle style, TextAlign align = TextAlign::left);
    explicit Text(std::vector<TextSpan> spans, TextAlign align = TextAlign::left);
    ~Text() override;

    void paint(QPainter& painter, QPointF origin) const override;

    // The text of all spans, as laid out.
    const QString& text() const { return text_; }

    // Whether readers must be given the text's real text, as a marked span
    // with its actual text: where a blank is too narrow to extract as a
    // space (the page number "3 / 5" comes back as "3/5"). Letter-spaced
    // text needs no such span: each of its runs is logged with its spacing,
    // and the finishing pass writes it as one string with that character
    // spacing, which readers take as whole words. Each run of glyphs drawn
    // is logged to the thread's TextObjectLog.
    void setMarkedForReaders(bool marked) { marked_ = marked; }
    bool markedForReaders() const;

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    void build(const LayoutContext& context);
    // The size within the constraints, and the lines moved to their place.
    QSizeF aligned(const Constraints& constraints);
    TextLayoutCache::Key cacheKey(const LayoutContext& context, qreal lineWidth) const;

    // A span's place in the laid-out text.
    struct Range {
        int start;
        int length;
        QColor color;
        qreal spacing; // letter spacing in the layout's units, as laid out
    };

    std::vector<TextSpan> spans_;
    TextAlign align_;
    QString text_;
    QString laidOut_; // the text as the layout holds it
    std::vector<Range> ranges_;
    // Shared with equal texts of the pass when laid out through its cache;
    // a shared layout is only read, and replaced when laid out again.
    std::shared_ptr<QTextLayout> layout_;
    std::vector<qreal> lineOffsets_; // each line's move right, in layout units
    qreal scale_ = 1; // layout units per point
    bool marked_ = false;
    qreal laidOutWidth_ = -1;
    QSizeF natural_;
    qreal widestScaled_ = 0; // the widest line in the layout's own units
};

} // namespace quillory::pdf
