#include "ui/common/tappable.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quillory {

Tappable::Keys Tappable::enterAndSpace(Qt::KeyboardModifiers modifiers)
{
    return {.keys = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}, .modifiers = modifiers};
}

Tappable::Tappable(QWidget* parent) : QWidget(parent) {}

void Tappable::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
}

void Tappable::tap()
{
    if (onTap_) {
        // A copy: the action may replace it or destroy this control.
        const std::function<void()> action = onTap_;
        action();
    }
}

void Tappable::tapped(const Tap&)
{
    tap();
}

void Tappable::letGo()
{
    if (pressed_ == Qt::NoButton)
        return;
    pressed_ = Qt::NoButton;
    update();
}

void Tappable::mousePressEvent(QMouseEvent* event)
{
    // Only the first button held can make a tap; another one pressed with
    // it changes nothing.
    if (hasTap() && (buttons_ & event->button()) && pressed_ == Qt::NoButton) {
        pressed_ = event->button();
        pressedAt_ = event->position().toPoint();
        event->accept();
        update();
        return;
    }
    QWidget::mousePressEvent(event);
    if (takesEveryPress_)
        event->accept();
}

void Tappable::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressed_ == Qt::NoButton || event->button() != pressed_) {
        QWidget::mouseReleaseEvent(event);
        if (takesEveryPress_)
            event->accept();
        return;
    }
    event->accept();
    const Tap tap{.button = pressed_, .pressedAt = pressedAt_, .releasedAt = event->position().toPoint()};
    letGo();
    if (rect().contains(tap.releasedAt))
        tapped(tap);
}

void Tappable::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & ~keys_.modifiers);
    if (hasTap() && plain && keys_.keys.contains(event->key())) {
        event->accept();
        tapped({});
        return;
    }
    QWidget::keyPressEvent(event);
}

void Tappable::leaveEvent(QEvent* event)
{
    letGo();
    QWidget::leaveEvent(event);
}

void Tappable::hideEvent(QHideEvent* event)
{
    letGo();
    QWidget::hideEvent(event);
}

} // namespace quillory
