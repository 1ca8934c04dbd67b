#include "ui/chat/markdown/typing_caret.h"

#include "ui/chat/markdown/markdown_style.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quillory {

TypingCaret::TypingCaret(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TypingCaret"));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TypingCaret::showEvent(QShowEvent* event)
{
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(2 * fadeMs);
        animation_->setStartValue(0.0);
        animation_->setKeyValueAt(0.5, 1.0);
        animation_->setEndValue(0.0);
        animation_->setLoopCount(-1);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            opacity_ = v.toDouble();
            update();
        });
        animation_->start();
    }
    QWidget::showEvent(event);
}

void TypingCaret::hideEvent(QHideEvent* event)
{
    // Off screen the animation is let go; showing again starts a new one.
    delete animation_;
    animation_ = nullptr;
    QWidget::hideEvent(event);
}

void TypingCaret::paintEvent(QPaintEvent*)
{
    QColor colour = markdownStyle().caret;
    colour.setAlphaF(float(colour.alphaF() * opacity_));
    QPainter(this).fillRect(QRect(0, top, blockWidth, blockHeight), colour);
}

} // namespace quillory
