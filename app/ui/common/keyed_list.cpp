#include "ui/common/keyed_list.h"

#include "ui/common/flow_layout.h"

namespace quillory::detail {

QWidget* KeyedPlacement::parentWidget() const
{
    return box_ ? box_->parentWidget() : flow_->parentWidget();
}

QWidget* KeyedPlacement::widgetAt(int position) const
{
    QLayoutItem* item = box_ ? box_->itemAt(first_ + position) : flow_->itemAt(first_ + position);
    return item ? item->widget() : nullptr;
}

void KeyedPlacement::place(QWidget* widget, int position)
{
    // Taking a widget out of its layout and putting it back leaves its
    // parent, visibility and focus alone.
    if (box_) {
        box_->removeWidget(widget);
        box_->insertWidget(first_ + position, widget);
    } else {
        flow_->removeWidget(widget);
        flow_->insertWidget(first_ + position, widget);
    }
}

void KeyedPlacement::remove(QWidget* widget)
{
    if (box_)
        box_->removeWidget(widget);
    else
        flow_->removeWidget(widget);
    // Later, not now: the child may be the sender of the signal whose
    // handler changed the model (a row's own delete button).
    widget->hide();
    widget->deleteLater();
}

} // namespace quillory::detail
