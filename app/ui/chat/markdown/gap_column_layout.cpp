/*
 * Stacks widgets in one column and uses a single walk over the entries, layoutHeight(), both to
 * measure and to place them, so the two can't disagree. Measuring passes a null rectangle and its
 * total is cached for one width; placing passes the real one. Whatever changes an entry must end
 * in invalidate(), or a stale height is returned.
 */
#include "ui/chat/markdown/gap_column_layout.h"

#include <QWidget>

namespace quillory {

GapColumnLayout::GapColumnLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// The layout owns its items but not the widgets in them: deleting a QWidgetItem leaves its widget
// alive.
GapColumnLayout::~GapColumnLayout()
{
    for (Entry& e : items_)
        delete e.item;
}

void GapColumnLayout::addWidget(QWidget* widget, int gapAbove)
{
    insertWidget(count(), widget, gapAbove);
}

void GapColumnLayout::insertWidget(int index, QWidget* widget, int gapAbove)
{
    addChildWidget(widget);
    // Clamped only after addChildWidget(), which takes a widget already laid out here out of its
    // old place and so can lower count().
    index = std::clamp(index, 0, count());
    items_.insert(items_.begin() + index, {new QWidgetItem(widget), gapAbove});
    invalidate();
}

void GapColumnLayout::setGapAbove(int index, int gap)
{
    if (index < 0 || index >= count() || items_[std::size_t(index)].gap == gap)
        return;
    items_[std::size_t(index)].gap = gap;
    invalidate();
}

int GapColumnLayout::gapAbove(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)].gap : 0;
}

QWidget* GapColumnLayout::widgetAt(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)].item->widget() : nullptr;
}

void GapColumnLayout::addItem(QLayoutItem* item)
{
    items_.push_back({item, 0});
    invalidate();
}

QLayoutItem* GapColumnLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)].item : nullptr;
}

// The caller owns the returned item; null past the end is what stops Qt's loops that empty a
// layout.
QLayoutItem* GapColumnLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_[std::size_t(index)].item;
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

void GapColumnLayout::invalidate()
{
    // No real width is -1, so the next heightForWidth() measures again.
    cachedWidth_ = -1;
    QLayout::invalidate();
    // Qt does not tell the parent when only the height for a width changed
    // (text that grew): the widget asks its own parent to lay out again.
    if (QWidget* w = parentWidget())
        w->updateGeometry();
}

int GapColumnLayout::layoutHeight(int width, const QRect* place) const
{
    int y = 0;
    for (const Entry& e : items_) {
        // A hidden widget loses its gap too: gaps 4, 8, 8 over heights 20, 30, 10 with the middle
        // one hidden give 4 + 20 + 8 + 10 = 42.
        if (e.item->isEmpty())
            continue;
        y += e.gap;
        const QSize hint = e.item->sizeHint();
        const bool fixedWidth = e.item->widget() && e.item->widget()->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
        const int w = fixedWidth ? std::min(width, hint.width()) : width;
        // Ask the widget itself: one with a layout of its own may still
        // know its height for a width better than that layout.
        QWidget* widget = e.item->widget();
        int h = -1;
        if (widget && widget->hasHeightForWidth())
            h = widget->heightForWidth(w);
        else if (e.item->hasHeightForWidth())
            h = e.item->heightForWidth(w);
        // Still negative when neither has a height for this width.
        if (h < 0)
            h = hint.height();
        if (place)
            e.item->setGeometry(QRect(place->x(), place->y() + y, w, h));
        y += h;
    }
    return y;
}

int GapColumnLayout::heightForWidth(int width) const
{
    if (cachedWidth_ != width) {
        cachedHeight_ = layoutHeight(width, nullptr);
        cachedWidth_ = width;
    }
    return cachedHeight_;
}

QSize GapColumnLayout::sizeHint() const
{
    int w = 0;
    for (const Entry& e : items_)
        w = std::max(w, e.item->sizeHint().width());
    // Replaces the cached height if the column was last measured at another width.
    return {w, heightForWidth(w)};
}

QSize GapColumnLayout::minimumSize() const
{
    int w = 0;
    for (const Entry& e : items_)
        w = std::max(w, e.item->minimumSize().width());
    // No minimum height is given, as it depends on the width.
    return {w, 0};
}

void GapColumnLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    layoutHeight(rect.width(), &rect);
}

} // namespace quillory
