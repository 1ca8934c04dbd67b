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
    QColor fill = colorOf(on ? ColorRole::primary : ColorRole::borderStrong);
    if (now == State::disabled)
        fill = colorOf(ColorRole::border);
    else if (now == State::pressed || now == State::hovered)
        fill = fill.darker(on ? 110 : 120);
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
