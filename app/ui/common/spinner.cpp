#include "ui/common/spinner.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quillory {

void paintSpinner(QPainter& painter, const QRectF& rect, double stroke, const QColor& color, double phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = stroke / 2;
    const QRectF circle = rect.adjusted(inset, inset, -inset, -inset);
    QColor track = color;
    track.setAlphaF(color.alphaF() * 0.2f);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(circle);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // A quarter-and-a-bit arc turning clockwise; Qt counts angles in 1/16 degree.
    const int start = int(-phase * 360.0 * 16.0) + 90 * 16;
    painter.drawArc(circle, start, -100 * 16);
    painter.restore();
}

SpinnerClock::SpinnerClock(QWidget* target) : QObject(target), target_(target), animation_(new QVariantAnimation(this))
{
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(900);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, target_, qOverload<>(&QWidget::update));
    target_->installEventFilter(this);
}

double SpinnerClock::phase() const
{
    return animation_->currentValue().toDouble();
}

void SpinnerClock::setRunning(bool running)
{
    wanted_ = running;
    const bool run = wanted_ && target_->isVisible();
    if (run && animation_->state() != QAbstractAnimation::Running)
        animation_->start();
    else if (!run && animation_->state() == QAbstractAnimation::Running)
        animation_->pause();
}

bool SpinnerClock::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

bool SpinnerClock::eventFilter(QObject* watched, QEvent* event)
{
    // Hidden spinners cost nothing.
    if (watched == target_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        setRunning(wanted_);
    return QObject::eventFilter(watched, event);
}

Spinner::Spinner(int size, double stroke, Tint tint, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), tint_(tint), clock_(new SpinnerClock(this))
{
    setObjectName(QStringLiteral("Spinner"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size_, size_);
    clock_->setRunning(true);
}

void Spinner::setTint(Tint tint)
{
    tint_ = tint;
    update();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSpinner(p, rect(), stroke_, tint_.resolve(), clock_->phase());
}

} // namespace quillory
