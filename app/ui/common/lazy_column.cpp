#include "ui/common/lazy_column.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quillory {

void LazyColumn::clear()
{
    keys_.clear();
    heights_.clear();
    measured_.clear();
    rowOf_.clear();
    tops_.assign(1, 0);
    dirtyFrom_ = 0;
}

void LazyColumn::append(const QString& key, int height, bool measured)
{
    // A column whose rows are found by place needs no index of keys.
    if (!key.isNull())
        rowOf_.insert(key, int(keys_.size()));
    keys_.push_back(key);
    heights_.push_back(height);
    measured_.push_back(measured);
    tops_.push_back(tops_.back());
    dirtyFrom_ = std::min(dirtyFrom_, int(keys_.size()) - 1);
}

void LazyColumn::truncate(int rows)
{
    rows = std::clamp(rows, 0, rowCount());
    for (std::size_t i = std::size_t(rows); i < keys_.size(); ++i)
        if (!keys_[i].isNull())
            rowOf_.remove(keys_[i]);
    keys_.resize(std::size_t(rows));
    heights_.resize(std::size_t(rows));
    measured_.resize(std::size_t(rows));
    tops_.resize(std::size_t(rows) + 1);
    dirtyFrom_ = std::min(dirtyFrom_, rows);
}

bool LazyColumn::setHeight(int row, int height)
{
    int& h = heights_[std::size_t(row)];
    if (h == height)
        return false;
    h = height;
    dirtyFrom_ = std::min(dirtyFrom_, row);
    return true;
}

int LazyColumn::measuredCount() const { return int(std::count(measured_.begin(), measured_.end(), true)); }

void LazyColumn::updateTops()
{
    const std::size_t n = keys_.size();
    tops_.resize(n + 1, 0);
    tops_[0] = 0;
    for (std::size_t i = std::size_t(std::clamp(dirtyFrom_, 0, int(n))); i < n; ++i)
        tops_[i + 1] = tops_[i] + gap_ + heights_[i];
    dirtyFrom_ = int(n);
}

int LazyColumn::rowAtY(int y) const
{
    if (keys_.empty())
        return -1;
    // The last row whose room starts at or above y.
    const int at = y - origin_;
    const auto it = std::upper_bound(tops_.begin(), tops_.end() - 1, at);
    return std::clamp(int(it - tops_.begin()) - 1, 0, rowCount() - 1);
}

LazyColumn::Window LazyColumn::windowAt(int scroll, int viewHeight, int margin) const
{
    if (keys_.empty())
        return {};
    return {.first = rowAtY(scroll - margin),
            .last = rowAtY(scroll + viewHeight + margin),
            .firstShown = rowAtY(scroll),
            .lastShown = rowAtY(scroll + viewHeight)};
}

std::vector<int> LazyColumn::visitOrder(const Window& window, Order order)
{
    std::vector<int> rows;
    if (window.empty())
        return rows;
    if (order == Order::topDown) {
        for (int i = window.first; i <= window.last; ++i)
            rows.push_back(i);
        return rows;
    }
    for (int i = window.firstShown; i <= window.lastShown; ++i)
        rows.push_back(i);
    for (int d = 1; window.firstShown - d >= window.first || window.lastShown + d <= window.last; ++d) {
        if (window.lastShown + d <= window.last)
            rows.push_back(window.lastShown + d);
        if (window.firstShown - d >= window.first)
            rows.push_back(window.firstShown - d);
    }
    return rows;
}

LazyColumn::Window LazyColumn::settle(int& scroll, const Settle& settle)
{
    // Building and measuring the rows that come into the window changes
    // heights and with them the window; a few passes settle it.
    Window window;
    for (int pass = 0; pass < settle.passes && !keys_.empty(); ++pass) {
        updateTops();
        window = windowAt(scroll, settle.viewHeight, settle.margin);
        for (const int row : visitOrder(window, settle.order))
            settle.visit(row, window);
        if (dirtyFrom_ == rowCount())
            break;
        updateTops();
        scroll = settle.target();
    }
    return window;
}

std::optional<LazyColumn::Anchor> LazyColumn::anchorAt(int y) const
{
    if (keys_.empty())
        return std::nullopt;
    const int row = rowAtY(y);
    return Anchor{.key = key(row), .offset = y - rowTop(row), .height = height(row)};
}

std::optional<int> LazyColumn::positionOf(const Anchor& anchor, Reflow reflow) const
{
    const int row = rowOf(anchor.key);
    if (row < 0)
        return std::nullopt;
    const int now = height(row);
    int offset = anchor.offset;
    if (reflow == Reflow::keepShare && anchor.height > 0 && now != anchor.height)
        offset = int(std::lround(double(anchor.offset) * now / anchor.height));
    else if (reflow == Reflow::withinRow)
        offset = std::min(offset, now);
    return rowTop(row) + offset;
}

void LazyColumn::setScrollRange(QScrollBar* bar, int contentHeight, int viewHeight)
{
    bar->setPageStep(std::max(1, viewHeight));
    bar->setRange(0, std::max(0, contentHeight - viewHeight));
}

std::vector<std::pair<int, QWidget*>> LazyColumn::liveInOrder() const
{
    std::vector<std::pair<int, QWidget*>> rows;
    rows.reserve(std::size_t(live_.size()));
    for (auto it = live_.cbegin(); it != live_.cend(); ++it)
        if (it.value() && rowOf_.contains(it.key()))
            rows.emplace_back(rowOf_.value(it.key()), it.value().data());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rows;
}

std::vector<QPointer<QWidget>> LazyColumn::takeWidgets()
{
    std::vector<QPointer<QWidget>> widgets(live_.cbegin(), live_.cend());
    live_.clear();
    return widgets;
}

void LazyColumn::dropWidgets(const std::function<bool(const QString&, int, QWidget*)>& drop,
                             const std::function<void(QWidget*)>& dispose)
{
    for (auto it = live_.begin(); it != live_.end();) {
        QWidget* w = it.value().data();
        if (!drop(it.key(), rowOf(it.key()), w)) {
            ++it;
            continue;
        }
        if (w) {
            w->hide();
            if (dispose)
                dispose(w);
            else
                w->deleteLater();
        }
        it = live_.erase(it);
    }
}

void LazyColumn::dropOutside(const Window& window, const std::function<void(QWidget*)>& dispose)
{
    dropWidgets([&](const QString&, int row, QWidget* w) { return !w || row < 0 || !window.contains(row); },
                dispose);
}

} // namespace quillory
