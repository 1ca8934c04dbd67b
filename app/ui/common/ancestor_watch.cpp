#include "ui/common/ancestor_watch.h"

#include <QEvent>

namespace quillory {

AncestorWatch::AncestorWatch(QWidget* owner, std::function<void()> moved, std::function<bool()> wanted)
    : owner_(owner), moved_(std::move(moved)), wanted_(std::move(wanted))
{
}

AncestorWatch::~AncestorWatch()
{
    unwatch();
}

void AncestorWatch::watch(bool on)
{
    for (const QPointer<QWidget>& w : watched_)
        if (w)
            w->removeEventFilter(this);
    watched_.clear();
    if (!on)
        return;
    for (QWidget* w = owner_->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.push_back(w);
        if (w->isWindow())
            break;
    }
}

bool AncestorWatch::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        moved_();
        break;
    case QEvent::ParentChange:
        watch(wanted_());
        break;
    default:
        break;
    }
    return false;
}

} // namespace quillory
