#include "ui/common/icon_glyph.h"

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace quillory {

namespace {

class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(char32_t codePoint, std::optional<QColor> color) : codePoint_(codePoint), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color;
        if (color_) {
            color = *color_;
            if (mode == QIcon::Disabled)
                color.setAlphaF(0.38f);
        } else {
            color = QApplication::palette().color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                                  QPalette::WindowText);
        }
        paintIconGlyph(*painter, rect, codePoint_, std::min(rect.width(), rect.height()), color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(codePoint_, color_); }
    QString key() const override { return QStringLiteral("quillory-glyph"); }

private:
    char32_t codePoint_;
    std::optional<QColor> color_;
};

} // namespace

QFont iconFont(int pixelSize)
{
    QFont font(iconFontFamily());
    font.setPixelSize(std::max(1, pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void paintIconGlyph(QPainter& painter, const QRectF& rect, char32_t codePoint, int size, const QColor& color)
{
    if (!codePoint || size <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(size));
    painter.setPen(color);
    // The font's em square sits on the baseline (ascent = em, no descent), one
    // em wide: placing the baseline by hand centres every glyph the same way.
    const QPointF origin(rect.left() + (rect.width() - size) / 2.0, rect.top() + (rect.height() + size) / 2.0);
    painter.drawText(origin, QString::fromUcs4(&codePoint, 1));
    painter.restore();
}

QIcon glyphIcon(char32_t codePoint, std::optional<QColor> color)
{
    return QIcon(new GlyphIconEngine(codePoint, color));
}

IconGlyph::IconGlyph(char32_t codePoint, int size, Tint tint, QWidget* parent)
    : QWidget(parent), codePoint_(codePoint), size_(size), tint_(tint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size_, size_);
}

void IconGlyph::setGlyph(char32_t codePoint)
{
    if (codePoint == codePoint_)
        return;
    codePoint_ = codePoint;
    update();
}

void IconGlyph::setGlyphSize(int size)
{
    if (size == size_)
        return;
    size_ = size;
    setFixedSize(size_, size_);
    update();
}

void IconGlyph::setTint(Tint tint)
{
    if (tint == tint_)
        return;
    tint_ = tint;
    update();
}

void IconGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor color = tint_.resolve();
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.38f);
    paintIconGlyph(p, rect(), codePoint_, size_, color);
}

} // namespace quillory
