#include "ui/common/outlined_box.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

OutlinedBox::OutlinedBox(Props props, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("OutlinedBox"));
    setAttribute(Qt::WA_TranslucentBackground);
    layout_->setSpacing(0);
    setProps(std::move(props));
}

void OutlinedBox::setProps(Props props)
{
    props_ = std::move(props);
    layout_->setContentsMargins(props_.padding.value_or(QMargins()));
    update();
}

void OutlinedBox::setChild(QWidget* child)
{
    if (child == child_)
        return;
    if (child_) {
        layout_->removeWidget(child_);
        delete child_;
    }
    child_ = child;
    if (child_)
        layout_->addWidget(child_);
}

void OutlinedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor border = props_.border ? props_.border->resolve() : colorOf(ColorRole::border);
    p.setPen(QPen(border, 1));
    p.setBrush(props_.fill ? QBrush(props_.fill->resolve()) : QBrush(Qt::NoBrush));
    // The 1-px line sits inside the box.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = std::max(0.0, props_.radius - 0.5);
    p.drawRoundedRect(box, r, r);
}

} // namespace quillory
