#include "ui/common/key_hint.h"

#include "core/theme/app_theme.h"
#include "ui/common/color_role.h"

#include <QPainter>

#include <cmath>

namespace quillory {

namespace {

constexpr int padX = 6;
constexpr int padY = 2;

} // namespace

KeyHint::KeyHint(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    setObjectName(QStringLiteral("KeyHint"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void KeyHint::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize KeyHint::sizeHint() const
{
    const QFontMetricsF metrics(AppText::of().keyHint.font());
    return {int(std::ceil(metrics.horizontalAdvance(text_))) + 2 * padX, int(std::ceil(metrics.height())) + 2 * padY};
}

void KeyHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorOf(ColorRole::border), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const TextStyle& style = AppText::of().keyHint;
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(style.color);
    p.drawText(QPointF((width() - metrics.horizontalAdvance(text_)) / 2, (height() - metrics.height()) / 2 + metrics.ascent()),
               text_);
}

} // namespace quillory
