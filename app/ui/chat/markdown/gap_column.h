#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace quillory {

// The children of a widget in a column, each with its own gap above and
// the full width, their heights following the width. No QLayout: showing a
// child of a widget with a layout lays out every ancestor at once, which for
// a message that gains a widget per block made building it quadratic. The
// owner calls place() when it is resized and invalidate() when a child
// changed (it sees a LayoutRequest then). Heights are kept per entry at the
// width last arranged, so after an entry changes only it is measured again
// and only the entries from it down are placed again: a reply of thousands
// of segments that gains one does not ask every other for its height.
//
// A column of very many entries may hold them at a new width instead of
// measuring every one at once: each measured widget then keeps an estimated
// height (held) until its owner measures it again with measureHeld(), those
// on screen first and the others over the next turns of the loop.
class GapColumn {
public:
    explicit GapColumn(QWidget* owner) : owner_(owner) {}

    // The height a measured widget most likely has at `toWidth`, having
    // `height` at `fromWidth`; below 0: measured again at once. Asked for
    // every widget entry when the width changes; `held` is told afterwards
    // when some entries are held.
    using Reflow = std::function<int(int index, int height, int fromWidth, int toWidth)>;
    void setHeldReflow(Reflow estimate, std::function<void()> held)
    {
        reflow_ = std::move(estimate);
        onHeld_ = std::move(held);
    }
    bool isHeld(int index) const { return index >= 0 && index < count() && items_[std::size_t(index)].held; }
    int heldCount() const { return held_; }
    // Measures a held entry at the width last arranged; the growth of its
    // extent.
    int measureHeld(int index);

    void insert(int index, QWidget* widget, int gapAbove);
    void append(QWidget* widget, int gapAbove) { insert(count(), widget, gapAbove); }
    // A place for a widget to come, `height` tall at any width; at() gives
    // nothing for it until setWidget() fills it.
    void appendPlaceholder(int height, int gapAbove);
    void setWidget(int index, QWidget* widget);
    // Takes the widget out of the column; the caller deletes it.
    QWidget* take(int index);
    int count() const { return int(items_.size()); }
    QWidget* at(int index) const;
    int indexOf(const QWidget* widget) const;
    int gapAbove(int index) const;
    void setGapAbove(int index, int gap);

    int heightForWidth(int width) const;
    // The entry at a height of the column laid out at `width` (the first or
    // last when outside).
    int indexAt(int y, int width) const;
    // The widest child's preferred width.
    int preferredWidth() const;
    void place(int width) const;
    // The room an entry takes with its gap: a placeholder's as set, a
    // widget's as measured at `width` (measured now when it is not yet);
    // -1 when the column was last arranged at another width.
    int extent(int index, int width) const;
    // The height a placeholder or a held entry holds.
    int placeholderHeight(int index) const;
    void setPlaceholderHeight(int index, int height);
    // Every entry is measured again at the next arrangement (a held one when
    // its owner measures it).
    void invalidate() const;
    // Only this entry's widget is measured again (its content changed).
    void invalidate(int index);

private:
    struct Entry {
        QWidget* widget;
        int gap;
        int height = 0; // of a placeholder; of a widget, as last measured
        int width = 0;  // of a widget, as last measured
        bool measured = false;
        bool hidden = false;
        bool held = false; // a widget standing by an estimated height
    };
    void release(Entry& entry) const;
    int arrange(int width, bool place) const;
    void measure(Entry& entry, int width) const;
    void dirtyFrom(int index) const;

    QWidget* owner_;
    // Measured heights are kept in the entries; mutable as the cache they are.
    mutable std::vector<Entry> items_;
    mutable int cachedWidth_ = -1;
    mutable int held_ = 0;
    Reflow reflow_;
    std::function<void()> onHeld_;
    mutable int cachedHeight_ = 0;
    // Entries before these have their tops (and, placed, their geometry)
    // right at cachedWidth_.
    mutable int arranged_ = 0;
    mutable int placed_ = 0;
    mutable std::vector<int> tops_; // of the entries at the last width arranged
    mutable std::vector<int> ends_; // the column's height after each entry
};

} // namespace quillory
