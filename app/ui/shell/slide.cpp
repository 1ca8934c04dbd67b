#include "ui/shell/slide.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <cmath>

namespace quillory {

Slide::Slide(Anchor anchor, std::function<QWidget*(QWidget* parent)> build, QWidget* parent)
    : QWidget(parent), anchor_(anchor), build_(std::move(build)), animation_(new QVariantAnimation(this))
{
    setObjectName(anchor == Anchor::left ? QStringLiteral("SidebarSlide") : QStringLiteral("PanelSlide"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { showWidth(v.toDouble()); });
    // Only a slide that reached its end: a stop on a new target is no arrival.
    connect(animation_, &QAbstractAnimation::finished, this, &Slide::arrived);
    setFixedWidth(0);
}

bool Slide::isSliding() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void Slide::setTarget(int width)
{
    width = std::max(width, 0);
    if (!open_) {
        // The first build shows an open column at once.
        open_ = width > 0;
        content_ = width;
        target_ = width;
        showWidth(width);
        return;
    }
    const bool alreadyOpen = width > 0 && *open_;
    open_ = width > 0;
    if (width > 0 && content_ != width) {
        content_ = width;
        place();
    }
    if (alreadyOpen) {
        animation_->stop();
        target_ = width;
        showWidth(width);
        return;
    }
    if (width == target_ && (isSliding() || shown_ == width))
        return;
    target_ = width;
    animation_->stop();
    animation_->setStartValue(shown_);
    animation_->setEndValue(double(width));
    animation_->start();
}

void Slide::showWidth(double width)
{
    shown_ = width;
    setFixedWidth(int(std::lround(width)));
    if (width >= 1) {
        if (!child_ && build_) {
            child_ = build_(this);
            if (child_->parentWidget() != this)
                child_->setParent(this);
            child_->show();
        }
        place();
    } else if (child_) {
        // Closed: the column's views go, and opening builds them anew.
        delete child_;
        child_ = nullptr;
    }
}

void Slide::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void Slide::place()
{
    if (!child_)
        return;
    const int x = anchor_ == Anchor::left ? 0 : width() - content_;
    child_->setGeometry(x, 0, content_, height());
}

} // namespace quillory
