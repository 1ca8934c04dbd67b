#include "ui/common/source_citation_scope.h"

#include <QEvent>
#include <QVBoxLayout>

namespace quillory {

SourceCitationScope::SourceCitationScope(QWidget* child, OpenSource openSource, QWidget* parent)
    : QWidget(parent), openSource_(std::move(openSource))
{
    setObjectName(QStringLiteral("SourceCitationScope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

void SourceCitationScope::setChild(QWidget* child)
{
    if (child_ == child)
        return;
    delete child_;
    child_ = child;
    if (child_)
        layout()->addWidget(child_);
}

void SourceCitationScope::setOpenSource(OpenSource openSource)
{
    openSource_ = std::move(openSource);
    emit openSourceChanged();
}

SourceCitationScope* SourceCitationScope::maybeOf(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<SourceCitationScope*>(w))
            return scope;
    }
    return nullptr;
}

SourceScopeWatch::SourceScopeWatch(QWidget* widget) : QObject(widget), widget_(widget)
{
    widget->installEventFilter(this);
    refresh();
}

void SourceScopeWatch::refresh()
{
    SourceCitationScope* found = SourceCitationScope::maybeOf(widget_);
    if (found != scope_) {
        disconnect(connection_);
        scope_ = found;
        if (found)
            connection_ = connect(found, &SourceCitationScope::openSourceChanged, this, [this] {
                canOpen_ = canOpen();
                emit changed();
            });
    }
    const bool now = canOpen();
    if (now != canOpen_) {
        canOpen_ = now;
        emit changed();
    }
}

bool SourceScopeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_
        && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange || event->type() == QEvent::Polish))
        refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace quillory
