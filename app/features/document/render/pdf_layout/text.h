#pragma once

#include "features/document/render/pdf_layout/element.h"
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

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    void build(const LayoutContext& context);

    std::vector<TextSpan> spans_;
    TextAlign align_;
    QString text_;
    std::unique_ptr<QTextLayout> layout_;
    qreal scale_ = 1; // layout units per point
    qreal laidOutWidth_ = -1;
    QSizeF natural_;
};

} // namespace quillory::pdf
