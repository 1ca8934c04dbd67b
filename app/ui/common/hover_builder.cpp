#include "ui/common/hover_builder.h"

#include <QVBoxLayout>

namespace quillory {

HoverBuilder::HoverBuilder(QWidget* child, Builder builder, std::optional<Qt::CursorShape> cursor, QWidget* parent)
    : QWidget(parent), child_(child), builder_(std::move(builder))
{
    setObjectName(QStringLiteral("HoverBuilder"));
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_)
        layout->addWidget(child_);
    if (cursor)
        setCursor(*cursor);
    if (builder_)
        builder_(false);
}

void HoverBuilder::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    if (builder_)
        builder_(hovered_);
}

void HoverBuilder::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void HoverBuilder::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

} // namespace quillory
