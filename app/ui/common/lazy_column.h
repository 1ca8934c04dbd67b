#pragma once

// The bookkeeping of a lazy (virtualised) column of rows: every row stands
// by its key and its height (measured, or estimated until it is), widgets
// exist only for the rows in a window around the view, and the view keeps
// still under an anchor row while heights change around it.
//
// The column builds nothing itself: its view builds, measures and estimates
// the rows, and says how many it builds per turn; the column gives the row
// at a height, the window, the order to build it in, the settle passes that
// let new heights move the window, and the scroll position an anchor keeps.
//
// Heights are in the column's own space: a row's room starts at its top,
// takes `gap` first and then the row's height; the first room starts at
// `origin` (the insets and whatever the view shows above the rows). Tops
// are recomputed by updateTops(), from the first row that changed, and not
// before: until then rowAtY() answers from the tops last computed.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollBar;

namespace quillory {

class LazyColumn {
public:
    // The rows around the view: those with widgets (first to last, the
    // margin included) and those on screen.
    struct Window {
        int first = -1;
        int last = -2;
        int firstShown = -1;
        int lastShown = -2;

        bool empty() const { return first < 0; }
        bool contains(int row) const { return row >= first && row <= last; }
        bool shows(int row) const { return row >= firstShown && row <= lastShown; }
    };

    // A row and how far below its top a position is, and how high the row
    // was then.
    struct Anchor {
        QString key;
        int offset = 0;
        int height = 0;
    };

    // What an anchor's offset becomes when its row took another height.
    enum class Reflow {
        // The same distance below the row's top.
        keepOffset,
        // The same share of the row above the position.
        keepShare,
        // The same distance, but not below the row's end.
        withinRow,
    };

    // In what order a settle pass visits the window's rows.
    enum class Order {
        // Top to bottom.
        topDown,
        // Those on screen, then the nearest below and above, by turns.
        onScreenFirst,
    };

    struct Settle {
        int viewHeight = 0;
        // Rows beyond the viewport's edges that get widgets, above and below.
        int margin = 0;
        int passes = 4;
        Order order = Order::topDown;
        // Builds or measures one row of the window (setHeight() tells a new height).
        std::function<void(int row, const Window& window)> visit;
        // The scroll position once the new heights are in.
        std::function<int()> target;
    };

    void setGap(int gap) { gap_ = gap; }
    int gap() const { return gap_; }
    void setOrigin(int origin) { origin_ = origin; }
    int origin() const { return origin_; }

    // The rows.
    int rowCount() const { return int(keys_.size()); }
    bool empty() const { return keys_.empty(); }
    void clear();
    // A row at the end; its top is known at the next updateTops(). A null
    // key leaves the row to be found by its place only.
    void append(const QString& key, int height, bool measured = false);
    // Keeps the first `rows` rows.
    void truncate(int rows);
    const QString& key(int row) const { return keys_[std::size_t(row)]; }
    // The row of a key, or -1.
    int rowOf(const QString& key) const { return rowOf_.value(key, -1); }
    bool contains(const QString& key) const { return rowOf_.contains(key); }
    const std::vector<QString>& keys() const { return keys_; }

    int height(int row) const { return heights_[std::size_t(row)]; }
    // Whether a row changed height.
    bool setHeight(int row, int height);
    bool measured(int row) const { return measured_[std::size_t(row)]; }
    void setMeasured(int row, bool measured) { measured_[std::size_t(row)] = measured; }
    int measuredCount() const;

    void updateTops();
    // Where a row stands: below the origin, the rooms above and its gap.
    int rowTop(int row) const { return origin_ + tops_[std::size_t(row)] + gap_; }
    // All rooms, their gaps included.
    int rowsHeight() const { return tops_.back(); }
    // The row whose room holds this height (the nearest row off either
    // end), or -1 with no rows.
    int rowAtY(int y) const;
    // The row whose own height, or the gap below it, holds this height: the
    // last row whose top is at or above it (the nearest off either end), or
    // -1 with no rows. For views whose gaps read as the end of the row above.
    int rowFromTop(int y) const { return rowAtY(y - gap_); }
    Window windowAt(int scroll, int viewHeight, int margin) const;
    // The window's rows in the order a pass visits them.
    static std::vector<int> visitOrder(const Window& window, Order order);

    // Measures the window's rows until their heights stop moving it (or the
    // passes run out); the scroll position follows the settle's target after
    // each pass that changed a height. Gives the window of the last pass.
    Window settle(int& scroll, const Settle& settle);

    // The row at this height and how far into it the height is.
    std::optional<Anchor> anchorAt(int y) const;
    // Where an anchor's row puts it now, or nothing when the row went.
    std::optional<int> positionOf(const Anchor& anchor, Reflow reflow) const;

    // The page, the range of a scroll bar over content this high.
    static void setScrollRange(QScrollBar* bar, int contentHeight, int viewHeight);

    // The widgets, by row key.
    QWidget* widget(const QString& key) const { return live_.value(key).data(); }
    template <class W>
    W* widgetOf(const QString& key) const
    {
        return static_cast<W*>(widget(key));
    }
    bool isLive(const QString& key) const { return live_.contains(key); }
    int liveCount() const { return int(live_.size()); }
    const QHash<QString, QPointer<QWidget>>& live() const { return live_; }
    void addWidget(const QString& key, QWidget* widget) { live_.insert(key, widget); }
    QWidget* takeWidget(const QString& key) { return live_.take(key).data(); }
    // Every widget, the live set left empty.
    std::vector<QPointer<QWidget>> takeWidgets();
    // The live rows in row order, with the rows they stand for.
    std::vector<std::pair<int, QWidget*>> liveInOrder() const;
    // Drops the widgets for which `drop` holds (given the key, its row or
    // -1 and the widget, null when it went): hidden, and deleted later, as
    // one may be the widget an event is being delivered to, unless `dispose`
    // takes them.
    void dropWidgets(const std::function<bool(const QString& key, int row, QWidget* widget)>& drop,
                     const std::function<void(QWidget*)>& dispose = {});
    // Drops the widgets of rows out of the window (and those whose row went).
    void dropOutside(const Window& window, const std::function<void(QWidget*)>& dispose = {});

private:
    std::vector<QString> keys_;
    std::vector<int> heights_;
    std::vector<bool> measured_;
    QHash<QString, int> rowOf_;
    // tops_[i] is row i's room's top below the origin; tops_[n] all rooms.
    std::vector<int> tops_{0};
    int dirtyFrom_ = 0;
    int gap_ = 0;
    int origin_ = 0;
    QHash<QString, QPointer<QWidget>> live_;
};

} // namespace quillory
