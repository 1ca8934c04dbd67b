#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QStringView>

#include <memory>
#include <optional>

class QPainter;

namespace quillory {

struct TexBox;

// A typeset formula: its extent around the baseline and how to draw it.
// Copies share the laid out marks.
class TexFormula {
public:
    // The formula in display or text style at a pixel size; none when the
    // TeX is outside what this layer reads, or the fonts are missing. Never
    // throws.
    static std::optional<TexFormula> typeset(QStringView tex, bool display, double pixelSize);

    double width() const;
    double ascent() const;
    double descent() const;
    QSizeF size() const { return {width(), ascent() + descent()}; }

    // Draws the formula with its baseline's left end at `origin`, in one colour.
    void paint(QPainter& painter, QPointF origin, const QColor& color) const;

private:
    struct Data;
    explicit TexFormula(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
    std::shared_ptr<const Data> data_;
};

} // namespace quillory
