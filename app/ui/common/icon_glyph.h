#pragma once

// Icons are glyphs of the icon font, named by code point (ui/common/icons.h).
// A glyph is drawn in its em square: `size` logical pixels wide and high,
// centred in the rectangle it is given.

#include "ui/common/color_role.h"

#include <QIcon>
#include <QWidget>

#include <optional>

class QPainter;

namespace quillory {

// The icon font at a pixel size.
QFont iconFont(int pixelSize);

// Draws the glyph's em square of `size` pixels centred in `rect`.
void paintIconGlyph(QPainter& painter, const QRectF& rect, char32_t codePoint, int size, const QColor& color);

// A QIcon of the glyph for Qt's own item views and menus: in the given
// colour, or in the palette's text colour (its disabled form when disabled).
QIcon glyphIcon(char32_t codePoint, std::optional<QColor> color = std::nullopt);

// One glyph as a widget: `size` x `size` pixels, in a colour that follows the theme.
class IconGlyph : public QWidget {
    Q_OBJECT
public:
    explicit IconGlyph(char32_t codePoint = 0, int size = 16, Tint tint = ColorRole::muted, QWidget* parent = nullptr);

    void setGlyph(char32_t codePoint);
    void setGlyphSize(int size);
    void setTint(Tint tint);

    char32_t glyph() const { return codePoint_; }
    int glyphSize() const { return size_; }
    const Tint& tint() const { return tint_; }

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char32_t codePoint_;
    int size_;
    Tint tint_;
};

} // namespace quillory
