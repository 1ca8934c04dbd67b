#include "ui/common/pill.h"

#include "core/theme/app_theme.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/spinner.h"

#include <QPainter>

#include <cmath>

namespace quillory {

namespace {

constexpr int pillPadX = 8;
constexpr int pillPadY = 3;
constexpr int gap = 4;

} // namespace

Pill::Pill(Props props, QWidget* parent) : QWidget(parent), spinner_(new SpinnerClock(this))
{
    setObjectName(QStringLiteral("Pill"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setProps(std::move(props));
}

void Pill::setProps(Props props)
{
    props_ = std::move(props);
    setAccessibleName(props_.label);
    spinner_->setRunning(props_.busy);
    updateGeometry();
    update();
}

QColor Pill::color() const
{
    return props_.color ? props_.color->resolve() : colorOf(ColorRole::muted);
}

Pill::Lead Pill::lead() const
{
    if (props_.busy)
        return Lead::spinner;
    return props_.icon ? Lead::icon : Lead::none;
}

QFont Pill::labelFont() const
{
    QFont font = TextTheme::of().labelSmall.font();
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    double width = pillPadX * 2 + metrics.horizontalAdvance(props_.label);
    const int leadSize = lead() == Lead::spinner ? spinnerSize : lead() == Lead::icon ? iconSize : 0;
    if (leadSize)
        width += leadSize + (props_.label.isEmpty() ? 0 : gap);
    const double height = pillPadY * 2 + std::max<double>(metrics.height(), leadSize);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = color();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = std::min<double>(radius, box.height() / 2);
    if (props_.outlined) {
        p.setPen(QPen(colorOf(ColorRole::border), 1));
        p.setBrush(colorOf(ColorRole::surface));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(tone, 0.1));
    }
    p.drawRoundedRect(box, r, r);

    double x = pillPadX;
    const double midY = height() / 2.0;
    switch (lead()) {
    case Lead::spinner:
        paintSpinner(p, QRectF(x, midY - spinnerSize / 2.0, spinnerSize, spinnerSize), spinnerStroke, tone,
                     spinner_->phase());
        x += spinnerSize + gap;
        break;
    case Lead::icon:
        paintIconGlyph(p, QRectF(x, midY - iconSize / 2.0, iconSize, iconSize), props_.icon, iconSize, tone);
        x += iconSize + gap;
        break;
    case Lead::none:
        break;
    }
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(tone);
    p.drawText(QPointF(x, midY - metrics.height() / 2 + metrics.ascent()), props_.label);
}

} // namespace quillory
