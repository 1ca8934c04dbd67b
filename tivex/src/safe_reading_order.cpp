#include "safe_reading_order.h"

#include <QRect>

#include <exception>
#include <vector>

namespace tivex {

namespace {

// Sized and placed: shown, with its pending geometry delivered.
bool laidOut(const QWidget* w)
{
    return w->isVisible() && !w->testAttribute(Qt::WA_PendingResizeEvent)
           && !w->testAttribute(Qt::WA_PendingMoveEvent);
}

QList<QWidget*> readingOrder(const QList<QWidget*>& candidates)
{
    struct Entry {
        QWidget* widget;
        QRect box;
    };
    std::vector<Entry> remaining;
    remaining.reserve(static_cast<std::size_t>(candidates.size()));
    for (QWidget* w : candidates)
        remaining.push_back({w, QRect(w->mapToGlobal(QPoint(0, 0)), w->size())});
    QList<QWidget*> out;
    while (!remaining.empty()) {
        // The topmost candidate starts a row; the leftmost of the candidates
        // that share its height band comes next.
        std::size_t top = 0;
        for (std::size_t i = 1; i < remaining.size(); ++i) {
            const QRect& a = remaining[i].box;
            const QRect& b = remaining[top].box;
            if (a.top() < b.top() || (a.top() == b.top() && a.left() < b.left()))
                top = i;
        }
        const QRect band = remaining[top].box;
        std::size_t pick = top;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            const QRect& a = remaining[i].box;
            const bool shares = a.top() <= band.bottom() && a.bottom() >= band.top();
            if (shares && a.left() < remaining[pick].box.left())
                pick = i;
        }
        out << remaining[pick].widget;
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return out;
}

} // namespace

QList<QWidget*> SafeReadingOrderTraversalPolicy::sortDescendants(const QList<QWidget*>& candidates)
{
    for (const QWidget* w : candidates) {
        if (!w || !laidOut(w))
            return candidates;
    }
    try {
        return readingOrder(candidates);
    } catch (const std::exception&) {
        return candidates;
    }
}

bool SafeReadingOrderTraversalPolicy::traversable(const QWidget* widget, const QWidget* root)
{
    if (!widget || !root || widget == root || !root->isAncestorOf(widget))
        return false;
    if (!widget->isVisible() || !widget->isEnabled() || widget->focusProxy()
        || !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    // What is left of the widget once every parent up to the root has clipped it.
    QRect shown = widget->rect();
    for (const QWidget* w = widget; w != root; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            return false;
        shown = shown.translated(w->pos()) & parent->rect();
        if (shown.isEmpty())
            return false;
    }
    return !shown.isEmpty();
}

QList<QWidget*> SafeReadingOrderTraversalPolicy::candidatesIn(QWidget* root)
{
    QList<QWidget*> out;
    if (!root)
        return out;
    // The focus chain runs through every widget of the window once.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (traversable(w, root) && !out.contains(w))
            out << w;
    }
    return out;
}

} // namespace tivex
