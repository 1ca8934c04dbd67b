#include "ui/common/panel_toolbar.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quillory {

PanelToolbar::PanelToolbar(std::optional<Tint> background, QWidget* parent)
    : QWidget(parent), background_(background), row_(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("PanelToolbar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_->setContentsMargins(12, 0, 12, 0);
    row_->setSpacing(6);
    row_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void PanelToolbar::setBackground(std::optional<Tint> background)
{
    background_ = background;
    update();
}

void PanelToolbar::addWidget(QWidget* child)
{
    row_->addWidget(child, 0, Qt::AlignVCenter);
}

void PanelToolbar::addStretch()
{
    row_->addStretch(1);
}

void PanelToolbar::addSpacing(int pixels)
{
    row_->addSpacing(pixels);
}

void PanelToolbar::paintEvent(QPaintEvent*)
{
    if (!background_)
        return;
    QPainter p(this);
    p.fillRect(rect(), background_->resolve());
}

} // namespace quillory
