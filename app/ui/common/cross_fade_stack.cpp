#include "ui/common/cross_fade_stack.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace quillory {

// The picture of the page that is leaving, painted over the new one.
class CrossFadeStack::Veil : public QWidget {
public:
    explicit Veil(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("CrossFadeVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        hide();
    }
    void setPicture(QPixmap picture) { picture_ = std::move(picture); }
    void setOpacity(double opacity)
    {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

CrossFadeStack::CrossFadeStack(QWidget* parent)
    : QWidget(parent), stack_(new QStackedLayout(this)), veil_(new Veil(this)), fade_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("CrossFadeStack"));
    stack_->setContentsMargins(0, 0, 0, 0);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    fade_->setDuration(fadeMs);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { veil_->setOpacity(v.toDouble()); });
    connect(fade_, &QAbstractAnimation::finished, this, [this] {
        veil_->hide();
        veil_->setPicture({});
        emit fadeFinished();
    });
}

void CrossFadeStack::addPage(QWidget* page)
{
    stack_->addWidget(page);
    veil_->raise();
}

void CrossFadeStack::setFadeDuration(int ms)
{
    fade_->setDuration(ms);
}

int CrossFadeStack::fadeDuration() const
{
    return fade_->duration();
}

QWidget* CrossFadeStack::current() const
{
    return stack_->currentWidget();
}

int CrossFadeStack::count() const
{
    return stack_->count();
}

bool CrossFadeStack::isFading() const
{
    return fade_->state() == QAbstractAnimation::Running;
}

void CrossFadeStack::setCurrent(QWidget* page, bool animate)
{
    QWidget* old = stack_->currentWidget();
    if (stack_->indexOf(page) < 0 || page == old)
        return;
    const bool fade = animate && old && isVisible() && width() > 0 && height() > 0;
    if (fade) {
        veil_->setPicture(old->grab());
        veil_->setGeometry(rect());
        veil_->setOpacity(1);
    }
    fade_->stop();
    stack_->setCurrentWidget(page);
    if (!fade) {
        veil_->hide();
        return;
    }
    veil_->show();
    veil_->raise();
    fade_->start();
}

} // namespace quillory
