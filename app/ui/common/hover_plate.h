#pragma once

// The plate a row or a picker draws under the pointer, and under the focus
// the keyboard gave it: a click that focuses shows no plate once the pointer
// has left.

#include <QRectF>

class QWidget;

namespace quillory {

// Under the pointer, or focused by the keyboard.
bool wantsHoverPlate(const QWidget& widget);
// The hover colour over `box`, its corners rounded by `radius`.
void paintHoverPlate(QWidget& widget, const QRectF& box, double radius);

} // namespace quillory
