/*
 * Keeps one measured item per log entry and binds row widgets to the items in or near the
 * viewport. New entries and resizes go through `measure`, which settles heights, tops and the
 * scroll range, and then `place`, which assigns widgets; scrolling needs `place` alone. Nothing is
 * measured or placed until the first resize sets `sized_`. `items_` and `column_` share their
 * indexes, while `live_` goes by sequence, so a widget stays with its entry when older entries are
 * trimmed and the indexes shift.
 */
#include "ui/panel/log_list.h"

#include "ui/panel/log_text_layout.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace quillory {

namespace {

// Rows kept for reuse once they leave the screen.
constexpr std::size_t kSpareRows = 24;

} // namespace

LogList::LogList(Ptr<AppLocalizations> l10n, Hooks hooks, QWidget* parent)
    : QAbstractScrollArea(parent), l10n_(std::move(l10n)), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("logList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);
    // Taken once, and before any entry arrives: the message layouts, the measuring and every new
    // row use these values.
    metrics_ = LogRow::Metrics::of(*l10n_);
    column_.setOrigin(topInset);
}

LogList::~LogList() = default;

// The sequence is not compared, so two repeated entries count as the same; callers pair them by
// position first.
bool LogList::sameEntry(const AgentLogEntry& a, const AgentLogEntry& b)
{
    return a.time == b.time && a.kind == b.kind && a.message == b.message && a.data == b.data;
}

void LogList::setEntries(const QList<AgentLogEntry>& log, qint64 firstSequence, const QSet<qint64>& open)
{
    // The row at the top of the view and how far into it the view starts:
    // the oldest entries trimmed, the view stays on that row.
    QScrollBar* bar = verticalScrollBar();
    std::optional<std::pair<qint64, int>> anchor;
    if (sized_ && !items_.empty()) {
        const int row = column_.rowAtY(bar->value());
        anchor = {items_[std::size_t(row)].sequence, bar->value() - column_.rowTop(row)};
    }
    std::vector<Item> next;
    next.reserve(std::size_t(log.size()));
    const qint64 oldFirst = items_.empty() ? 0 : items_.front().sequence;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const qint64 sequence = firstSequence + i;
        // Sequences run without gaps, so the distance from the old first one is the old index:
        // with old items from 100 and a new log from 103, the first new entry is old item 3.
        const qint64 old = sequence - oldFirst;
        if (old >= 0 && old < qint64(items_.size()) && items_[std::size_t(old)].sequence == sequence &&
            sameEntry(items_[std::size_t(old)].entry, log[i])) {
            // The same entry: its message stays broken for the width, and its height known.
            next.push_back(std::move(items_[std::size_t(old)]));
        } else {
            Item item;
            item.sequence = sequence;
            item.entry = log[i];
            item.message = std::make_shared<LogTextLayout>(log[i].message, metrics_.font);
            item.lines = int(log[i].message.count(QLatin1Char('\n'))) + 1;
            next.push_back(std::move(item));
        }
        // An entry without data stays closed even if marked open, as the row itself does, so the
        // measured height and the shown row agree.
        next.back().expanded = open.contains(sequence) && log[i].data.has_value();
    }
    items_ = std::move(next);
    // Rows by place: the entries' sequences find them.
    column_.clear();
    // Moved items bring their known height and new ones bring 0 until `measure` fills it in.
    for (const Item& item : items_)
        column_.append(QString(), item.height);
    measure();
    if (anchor && !items_.empty()) {
        // Negative when the anchor row was itself trimmed; the view then goes to the top. With the
        // anchor at sequence 105 and the items now starting at 103, the row is at index 2.
        const qint64 index = anchor->first - items_.front().sequence;
        // The rows stand where they stood: nothing to scroll on screen.
        keepingPlace_ = true;
        bar->setValue(index < 0 || index >= qint64(items_.size()) ? 0 : rowPosition(int(index), anchor->second));
        keepingPlace_ = false;
    }
    place();
}

// A visible bar has already narrowed the viewport, so its width is added back first. With a 12 px
// bar, a 300 px viewport beside it and a 312 px one without it both give 300 or 312, so the bar
// coming or going does not change the answer.
int LogList::rowWidth(bool withBar) const
{
    const QScrollBar* bar = verticalScrollBar();
    const int barWidth = bar->sizeHint().width();
    const int full = viewport()->width() + (bar->isVisibleTo(this) ? barWidth : 0);
    return std::max(1, withBar ? full - barWidth : full);
}

void LogList::measure()
{
    if (!sized_)
        return;
    // Whether the rows will need the scroll bar is told before measuring,
    // from what they are at least (a line for each line of a message): a
    // long log is measured once, at the width the bar leaves, not once
    // without it and again with it.
    int least = topInset + bottomInset;
    // At a line height of 16, a message of three lines counts for at least 2 * 3 + 3 * 16 = 54.
    for (const Item& item : items_)
        least += 2 * LogRow::verticalMargin + std::max(1, item.lines) * metrics_.lineHeight;
    const int viewportHeight = viewport()->height();
    const bool surelyTaller = least > viewportHeight;
    measureAt(rowWidth(surelyTaller));
    // Wrapped lines or open rows can outgrow a viewport that the minimum fitted; the rows are then
    // measured again at the narrower width.
    if (!surelyTaller && contentHeight() > viewportHeight)
        measureAt(rowWidth(true));
    LazyColumn::setScrollRange(verticalScrollBar(), contentHeight(), viewportHeight);
}

// An item is measured again when its width or open state differs from the last time;
// `measuredWidth` starts at -1, so a new item is. The tops are updated once, after all heights are
// in.
void LogList::measureAt(int width)
{
    laidWidth_ = width;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.measuredWidth != width || item.measuredExpanded != item.expanded) {
            item.height =
                LogRow::heightFor(metrics_, *item.message, item.entry.data.has_value(), item.expanded, width);
            item.measuredWidth = width;
            item.measuredExpanded = item.expanded;
            ++measurements_;
        }
        column_.setHeight(int(i), item.height);
    }
    column_.updateTops();
}

// A view 50 px into a row that shrinks to 22 ends up 22 px into it. A negative offset, from a view
// starting above the row's top, passes unchanged.
int LogList::rowPosition(int row, int offset) const
{
    // As far into the row as before, but not past its end.
    return column_.rowTop(row) + std::min(offset, column_.height(row));
}

int LogList::contentHeight() const
{
    return items_.empty() ? 0 : topInset + column_.rowsHeight() + bottomInset;
}

// The row may still carry an earlier entry, so the caller must bind it. New rows belong to the
// viewport.
LogRow* LogList::takeRow()
{
    if (!spare_.empty()) {
        LogRow* row = spare_.back();
        spare_.pop_back();
        return row;
    }
    auto* row = new LogRow(l10n_, viewport());
    row->setMetrics(metrics_);
    return row;
}

void LogList::place()
{
    if (!sized_)
        return;
    const int scroll = verticalScrollBar()->value();
    const LazyColumn::Window window = column_.windowAt(scroll, viewport()->height(), margin);
    QHash<qint64, Live> kept;
    for (int i = window.first; i <= window.last; ++i) {
        const Item& item = items_[std::size_t(i)];
        // Taking the entry out leaves in `live_` just the rows outside the window once the loop
        // ends. An entry without a widget yields an empty `Live`.
        Live live = live_.take(item.sequence);
        if (!live.row)
            live.row = takeRow();
        // Comparing addresses is enough: the bound row shares ownership of its layout, so no other
        // layout can have that address meanwhile. A row fresh from `takeRow` has a null message
        // here and is always bound.
        if (live.message != item.message.get() || live.expanded != item.expanded) {
            // Copied for the callbacks, which outlive this reference into `items_`.
            const qint64 sequence = item.sequence;
            live.row->setEntry(
                item.entry, item.message, item.expanded,
                [this, sequence] {
                    if (hooks_.toggle)
                        hooks_.toggle(sequence);
                },
                [this, sequence] {
                    if (hooks_.copy)
                        hooks_.copy(sequence);
                });
            live.message = item.message.get();
            live.expanded = item.expanded;
        }
        live.row->setGeometry(0, column_.rowTop(i) - scroll, laidWidth_, item.height);
        live.row->show();
        kept.insert(item.sequence, live);
    }
    // What left the screen waits for reuse.
    for (const Live& gone : std::as_const(live_)) {
        gone.row->hide();
        // Surplus rows are deleted later, not here, because `place` can run inside a row's own
        // click, through the toggle hook.
        if (spare_.size() < kSpareRows)
            spare_.push_back(gone.row);
        else
            gone.row->deleteLater();
    }
    live_ = std::move(kept);
}

QList<LogRow*> LogList::liveRows() const
{
    QList<std::pair<qint64, LogRow*>> rows;
    for (auto it = live_.begin(); it != live_.end(); ++it)
        rows.push_back({it.key(), it->row});
    // The hash has no order; ascending sequence is top to bottom.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<LogRow*> ordered;
    for (const auto& [sequence, row] : rows)
        ordered.push_back(row);
    return ordered;
}

LogRow* LogList::rowFor(qint64 sequence) const
{
    const auto it = live_.find(sequence);
    return it == live_.end() ? nullptr : it->row;
}

// Scrolls no further than needed: with a 400 px viewport at 1000, a row at 900 to 940 moves the
// view to 900, and one at 1500 to 1540 moves it to 1140. Returns null for an unknown sequence or
// before the first resize.
LogRow* LogList::revealRow(qint64 sequence)
{
    if (!sized_ || items_.empty())
        return nullptr;
    const qint64 index = sequence - items_.front().sequence;
    if (index < 0 || index >= qint64(items_.size()))
        return nullptr;
    const int top = column_.rowTop(int(index));
    const int bottom = top + items_[std::size_t(index)].height;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
    place();
    return rowFor(sequence);
}

void LogList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    QScrollBar* bar = verticalScrollBar();
    // Read before `measure` changes the maximum. Being at the end wins over the anchor row below.
    const bool atEnd = sized_ && bar->value() >= bar->maximum();
    // The row at the top of the view stays there when the width changes.
    int anchor = -1;
    int offset = 0;
    if (sized_ && !items_.empty() && viewport()->width() != viewportWidth_) {
        anchor = column_.rowAtY(bar->value());
        offset = bar->value() - column_.rowTop(anchor);
    }
    // Must be set before `measure` and `place`, which return at once without it.
    sized_ = true;
    viewportWidth_ = viewport()->width();
    measure();
    if (atEnd)
        bar->setValue(bar->maximum());
    else if (anchor >= 0)
        bar->setValue(rowPosition(anchor, offset));
    // Needed even after `setValue`, which does not scroll when the value stays the same.
    place();
}

void LogList::scrollContentsBy(int, int dy)
{
    if (keepingPlace_)
        return;
    // Moves the row widgets along with the pixels, so `place` finds the remaining rows where they
    // belong and mainly fills the uncovered edge.
    viewport()->scroll(0, dy);
    place();
}

} // namespace quillory
