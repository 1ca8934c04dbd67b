#pragma once

#include "features/document/render/pdf_layout/element.h"

#include <QColor>
#include <QMarginsF>

#include <optional>

namespace quillory::pdf {

struct BorderSide {
    QColor color;
    qreal width = 0;
    bool isNone() const { return width <= 0; }
};

enum class BoxShape { rectangle, circle };

// A decorated box: outer margin, fill, per-side borders, rounded corners or a
// circle, an optional fixed width and height, and padding around an
// optional child. Borders take room inside the box, like padding.
// A fixed size gives way to tight limits from the parent.
class Box final : public Element {
public:
    Box() = default;
    explicit Box(ElementPtr child) : child_(std::move(child)) {}

    Box& setChild(ElementPtr child) { child_ = std::move(child); return *this; }
    Box& setFill(QColor color) { fill_ = color; return *this; }
    Box& setBorder(BorderSide all) { left_ = top_ = right_ = bottom_ = all; return *this; }
    Box& setBorders(BorderSide left, BorderSide top, BorderSide right, BorderSide bottom)
    {
        left_ = left; top_ = top; right_ = right; bottom_ = bottom;
        return *this;
    }
    Box& setRadius(qreal radius) { radius_ = radius; return *this; }
    Box& setShape(BoxShape shape) { shape_ = shape; return *this; }
    Box& setWidth(qreal width) { width_ = width; return *this; }
    Box& setHeight(qreal height) { height_ = height; return *this; }
    Box& setSize(qreal width, qreal height) { width_ = width; height_ = height; return *this; }
    Box& setMargin(QMarginsF margin) { margin_ = margin; return *this; }
    Box& setPadding(QMarginsF padding) { padding_ = padding; return *this; }

    void paint(QPainter& painter, QPointF origin) const override;

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    QMarginsF inset() const;

    ElementPtr child_;
    std::optional<QColor> fill_;
    BorderSide left_, top_, right_, bottom_;
    qreal radius_ = 0;
    BoxShape shape_ = BoxShape::rectangle;
    std::optional<qreal> width_;
    std::optional<qreal> height_;
    QMarginsF margin_;
    QMarginsF padding_;
};

// Empty space around a child.
class Padding final : public Element {
public:
    Padding(QMarginsF padding, ElementPtr child) : padding_(padding), child_(std::move(child)) {}

    void paint(QPainter& painter, QPointF origin) const override;

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    QMarginsF padding_;
    ElementPtr child_;
};

enum class Alignment { topLeft, center, bottomLeft };

// Places its child, laid out within loose limits, at a corner or the centre
// of the largest space it is given.
class Align final : public Element {
public:
    Align(Alignment alignment, ElementPtr child) : alignment_(alignment), child_(std::move(child)) {}

    void paint(QPainter& painter, QPointF origin) const override;

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    Alignment alignment_;
    ElementPtr child_;
    QPointF offset_;
};

} // namespace quillory::pdf
