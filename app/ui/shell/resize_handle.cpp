#include "ui/shell/resize_handle.h"

#include "ui/common/color_role.h"
#include "ui/common/hover_builder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace quillory {

ResizeHandle::ResizeHandle(std::function<void(double)> resize, QWidget* parent)
    : QWidget(parent), resize_(std::move(resize)), animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ResizeHandle"));
    setFixedWidth(stripWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    animation_->setDuration(hoverMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    // The hover region covers the strip; its presses and drags reach the handle.
    auto* area = new QWidget;
    area->setAttribute(Qt::WA_TransparentForMouseEvents);
    hover_ = new HoverBuilder(
        area,
        [this](bool hovered) {
            animation_->stop();
            animation_->setStartValue(progress_);
            animation_->setEndValue(hovered ? 1.0 : 0.0);
            animation_->start();
        },
        Qt::SplitHCursor, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(hover_);
    setCursor(Qt::SplitHCursor);
}

bool ResizeHandle::isHovered() const
{
    return hover_->isHovered();
}

double ResizeHandle::lineWidth() const
{
    return 1 + 2 * progress_;
}

void ResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rest = colorOf(ColorRole::border);
    const QColor hot = withAlpha(colorOf(ColorRole::primary), 0.6);
    auto mix = [this](double a, double b) { return a + (b - a) * progress_; };
    const QColor color = QColor::fromRgbF(float(mix(rest.redF(), hot.redF())), float(mix(rest.greenF(), hot.greenF())),
                                          float(mix(rest.blueF(), hot.blueF())), float(mix(rest.alphaF(), hot.alphaF())));
    const double w = lineWidth();
    p.fillRect(QRectF((width() - w) / 2.0, 0, w, height()), color);
}

void ResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragX_ = event->globalPosition().x();
    event->accept();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragX_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double x = event->globalPosition().x();
    const double moved = x - *dragX_;
    dragX_ = x;
    if (moved != 0 && resize_)
        resize_(-moved);
    event->accept();
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    dragX_.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillory
