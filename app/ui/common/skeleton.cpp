#include "ui/common/skeleton.h"

#include "ui/common/color_role.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quillory {

Skeleton::Skeleton(std::optional<int> width, int height, double radius, QWidget* parent)
    : QWidget(parent), radius_(radius)
{
    setObjectName(QStringLiteral("Skeleton"));
    setAttribute(Qt::WA_TranslucentBackground);
    if (width) {
        setFixedSize(*width, height);
    } else {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

double Skeleton::opacity() const
{
    return animation_ ? animation_->currentValue().toDouble() : minOpacity;
}

void Skeleton::showEvent(QShowEvent* event)
{
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(minOpacity);
        animation_->setEndValue(maxOpacity);
        animation_->setDuration(pulseMs);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // The usual ease-in-out: cubic (0.42, 0) (0.58, 1).
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        animation_->setEasingCurve(curve);
        connect(animation_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        // Forward, then backward, without end.
        connect(animation_, &QAbstractAnimation::finished, this, [this] {
            animation_->setDirection(animation_->direction() == QAbstractAnimation::Forward
                                         ? QAbstractAnimation::Backward
                                         : QAbstractAnimation::Forward);
            animation_->start();
        });
        animation_->start();
    } else if (animation_->state() == QAbstractAnimation::Paused) {
        animation_->resume();
    }
    QWidget::showEvent(event);
}

void Skeleton::hideEvent(QHideEvent* event)
{
    // A hidden placeholder costs nothing.
    if (animation_ && animation_->state() == QAbstractAnimation::Running)
        animation_->pause();
    QWidget::hideEvent(event);
}

void Skeleton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(ColorRole::border));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

} // namespace quillory
