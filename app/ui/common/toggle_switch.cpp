#include "ui/common/toggle_switch.h"

#include "ui/common/accessible_role.h"
#include "ui/common/color_role.h"

#include <QPainter>
#include <QPainterPath>

namespace quillory {

ToggleSwitch::ToggleSwitch(const QString& objectName, QWidget* parent) : PaintedButton(objectName, parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AccessibleRole::set(this, QAccessible::CheckBox);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(0, 0, trackWidth, trackHeight).translated((width() - trackWidth) / 2.0,
                                                                           (height() - trackHeight) / 2.0);
    const double radius = trackHeight / 2.0;
    const bool on = isChecked();
    const State now = state();
    // Off, a mid grey that a knob of the surface colour stands out on in both themes.
    QColor fill = colorOf(on ? ColorRole::primary : ColorRole::muted);
    if (now == State::disabled) {
        fill = colorOf(ColorRole::border);
    } else if (now == State::pressed || now == State::hovered) {
        // Towards the text colour: darker in the light theme, lighter in the dark one.
        const QColor toward = colorOf(ColorRole::text);
        fill = QColor::fromRgbF(fill.redF() * 0.82f + toward.redF() * 0.18f, fill.greenF() * 0.82f + toward.greenF() * 0.18f,
                                fill.blueF() * 0.82f + toward.blueF() * 0.18f);
    }
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    p.fillPath(shape, fill);

    const double knob = trackHeight - 2.0 * knobInset;
    const double x = on ? track.right() - knobInset - knob : track.left() + knobInset;
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(on && now != State::disabled ? ColorRole::onPrimary : ColorRole::surface));
    p.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));
    paintFocusRing(p, track.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom), 0, radius + ringRoom);
}

} // namespace quillory
