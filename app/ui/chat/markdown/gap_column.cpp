#include "ui/chat/markdown/gap_column.h"

#include <algorithm>

namespace quillory {

void GapColumn::insert(int index, QWidget* widget, int gapAbove)
{
    index = std::clamp(index, 0, count());
    if (widget->parentWidget() != owner_)
        widget->setParent(owner_);
    items_.insert(items_.begin() + index, {widget, gapAbove});
    dirtyFrom(index);
}

void GapColumn::appendPlaceholder(int height, int gapAbove)
{
    items_.push_back({nullptr, gapAbove, height});
    dirtyFrom(count() - 1);
}

void GapColumn::setWidget(int index, QWidget* widget)
{
    if (index < 0 || index >= count())
        return;
    if (widget && widget->parentWidget() != owner_)
        widget->setParent(owner_);
    release(items_[std::size_t(index)]);
    items_[std::size_t(index)].widget = widget;
    invalidate(index);
}

QWidget* GapColumn::take(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QWidget* w = items_[std::size_t(index)].widget;
    release(items_[std::size_t(index)]);
    items_.erase(items_.begin() + index);
    dirtyFrom(index);
    return w;
}

QWidget* GapColumn::at(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)].widget : nullptr;
}

int GapColumn::indexOf(const QWidget* widget) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].widget == widget)
            return int(i);
    }
    return -1;
}

int GapColumn::gapAbove(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)].gap : 0;
}

void GapColumn::setGapAbove(int index, int gap)
{
    if (index < 0 || index >= count() || items_[std::size_t(index)].gap == gap)
        return;
    items_[std::size_t(index)].gap = gap;
    dirtyFrom(index);
}

void GapColumn::invalidate(int index)
{
    if (index < 0 || index >= count())
        return;
    release(items_[std::size_t(index)]);
    items_[std::size_t(index)].measured = false;
    dirtyFrom(index);
}

void GapColumn::invalidate() const
{
    for (Entry& e : items_) {
        if (!e.held)
            e.measured = false;
    }
    dirtyFrom(0);
}

void GapColumn::release(Entry& e) const
{
    if (!e.held)
        return;
    e.held = false;
    --held_;
}

int GapColumn::measureHeld(int index)
{
    if (!isHeld(index) || cachedWidth_ <= 0)
        return 0;
    Entry& e = items_[std::size_t(index)];
    const int before = e.gap + e.height;
    release(e);
    measure(e, cachedWidth_);
    dirtyFrom(index);
    return (e.hidden ? 0 : e.gap + e.height) - before;
}

void GapColumn::dirtyFrom(int index) const
{
    arranged_ = std::min(arranged_, index);
    placed_ = std::min(placed_, index);
}

void GapColumn::measure(Entry& e, int width) const
{
    QWidget* w = e.widget;
    e.hidden = w->isHidden();
    if (!e.hidden) {
        const bool fixedWidth = w->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
        e.width = fixedWidth ? std::min(width, w->sizeHint().width()) : width;
        e.height = w->hasHeightForWidth() ? w->heightForWidth(e.width) : -1;
        if (e.height < 0)
            e.height = w->sizeHint().height();
    }
    e.measured = true;
}

int GapColumn::extent(int index, int width) const
{
    if (index < 0 || index >= count() || width != cachedWidth_)
        return -1;
    Entry& e = items_[std::size_t(index)];
    if (!e.widget || e.held)
        return e.gap + e.height;
    if (!e.measured)
        measure(e, width);
    return e.hidden ? 0 : e.gap + e.height;
}

int GapColumn::placeholderHeight(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    const Entry& e = items_[std::size_t(index)];
    return !e.widget || e.held ? e.height : 0;
}

void GapColumn::setPlaceholderHeight(int index, int height)
{
    if (index < 0 || index >= count() || (items_[std::size_t(index)].widget && !items_[std::size_t(index)].held)
        || items_[std::size_t(index)].height == height)
        return;
    items_[std::size_t(index)].height = height;
    dirtyFrom(index);
}

int GapColumn::arrange(int width, bool place) const
{
    if (width != cachedWidth_) {
        // Held at the new width where the owner can tell a height: measuring
        // thousands of texts again at once held the loop for half a second.
        const bool hold = reflow_ && cachedWidth_ > 0 && width > 0;
        bool anyHeld = false;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            Entry& e = items_[i];
            if (!e.widget)
                continue;
            const int estimate = hold && (e.measured || e.held) && !e.hidden ? reflow_(int(i), e.height, cachedWidth_, width) : -1;
            if (estimate < 0) {
                release(e);
                e.measured = false;
                continue;
            }
            if (!e.held) {
                e.held = true;
                ++held_;
            }
            e.height = estimate;
            anyHeld = true;
        }
        arranged_ = placed_ = 0;
        cachedWidth_ = width;
        if (anyHeld && onHeld_)
            onHeld_();
    }
    const int n = count();
    tops_.resize(items_.size());
    ends_.resize(items_.size());
    // Sizing alone goes on from the first entry whose top may have moved;
    // placing also from the first whose widget may stand elsewhere.
    const int from = std::min({arranged_, place ? placed_ : n, n});
    int y = from > 0 ? ends_[std::size_t(from - 1)] : 0;
    for (int i = from; i < n; ++i) {
        Entry& e = items_[std::size_t(i)];
        QWidget* w = e.widget;
        if (!w) {
            y += e.gap;
            tops_[std::size_t(i)] = y;
            y += e.height;
            ends_[std::size_t(i)] = y;
            continue;
        }
        if (e.held) {
            // At its place, at the width it was laid out at, and no taller
            // than the place it holds: off screen, it covers nothing that is
            // on it.
            y += e.gap;
            tops_[std::size_t(i)] = y;
            if (place) {
                const QRect at(0, y, w->width(), std::min(w->height(), e.height));
                if (w->geometry() != at)
                    w->setGeometry(at);
            }
            y += e.height;
            ends_[std::size_t(i)] = y;
            continue;
        }
        if (!e.measured)
            measure(e, width);
        tops_[std::size_t(i)] = y + e.gap;
        if (e.hidden) {
            ends_[std::size_t(i)] = y;
            continue;
        }
        y += e.gap;
        if (place && w->geometry() != QRect(0, y, e.width, e.height))
            w->setGeometry(0, y, e.width, e.height);
        y += e.height;
        ends_[std::size_t(i)] = y;
    }
    arranged_ = n;
    if (place)
        placed_ = n;
    return y;
}

int GapColumn::indexAt(int y, int width) const
{
    if (items_.empty())
        return -1;
    heightForWidth(width);
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::clamp(int(it - tops_.begin()) - 1, 0, count() - 1);
}

int GapColumn::heightForWidth(int width) const
{
    if (cachedWidth_ != width || arranged_ < count())
        cachedHeight_ = arrange(width, false);
    return cachedHeight_;
}

int GapColumn::preferredWidth() const
{
    int w = 0;
    for (const Entry& e : items_) {
        if (e.widget && !e.widget->isHidden())
            w = std::max(w, e.widget->sizeHint().width());
    }
    return w;
}

void GapColumn::place(int width) const
{
    // An owner never sized has a default width of its own, not one it will
    // get: its children laid out at it would be laid out again at once.
    if (width > 0 && owner_->testAttribute(Qt::WA_Resized))
        cachedHeight_ = arrange(width, true);
}

} // namespace quillory
