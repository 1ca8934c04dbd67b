#pragma once

#include <QWidget>

#include <vector>

namespace quillory {

// The children of a widget in a column, each with its own gap above and
// the full width, their heights following the width. No QLayout: showing a
// child of a widget with a layout lays out every ancestor at once, which for
// a message that gains a widget per block made building it quadratic. The
// owner calls place() when it is resized and invalidate() when a child
// changed (it sees a LayoutRequest then).
class GapColumn {
public:
    explicit GapColumn(QWidget* owner) : owner_(owner) {}

    void insert(int index, QWidget* widget, int gapAbove);
    void append(QWidget* widget, int gapAbove) { insert(count(), widget, gapAbove); }
    // Takes the widget out of the column; the caller deletes it.
    QWidget* take(int index);
    int count() const { return int(items_.size()); }
    QWidget* at(int index) const;
    int indexOf(const QWidget* widget) const;
    int gapAbove(int index) const;
    void setGapAbove(int index, int gap);

    int heightForWidth(int width) const;
    // The widest child's preferred width.
    int preferredWidth() const;
    void place(int width) const;
    void invalidate() const { cachedWidth_ = -1; }

private:
    struct Entry {
        QWidget* widget;
        int gap;
    };
    int arrange(int width, bool place) const;

    QWidget* owner_;
    std::vector<Entry> items_;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

} // namespace quillory
