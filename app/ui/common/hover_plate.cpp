#include "ui/common/hover_plate.h"

#include "ui/common/color_role.h"

#include <QPainter>
#include <QWidget>

namespace quillory {

bool wantsHoverPlate(const QWidget& widget)
{
    return widget.underMouse() || (widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange));
}

void paintHoverPlate(QWidget& widget, const QRectF& box, double radius)
{
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(ColorRole::hover));
    p.drawRoundedRect(box, radius, radius);
}

} // namespace quillory
