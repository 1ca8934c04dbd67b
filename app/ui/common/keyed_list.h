#pragma once

// A keyed reconciler: keeps one child widget per model id, in the order of
// the model's list. On every reconcile it reuses the widget of each id that
// is still there (updating it only when its item is another value), creates
// widgets for new ids, moves widgets whose place changed, and removes the
// widgets of ids that are gone. Reused widgets keep their focus, selection,
// cursor and typing; nothing is rebuilt.
//
//   KeyedList<ChatThreadPtr, ThreadRow> rows_{layout, {
//       .key = [](const ChatThreadPtr& t) { return t->id(); },
//       .create = [this](const ChatThreadPtr&) { return new ThreadRow(container_); },
//       .update = [](ThreadRow* row, const ChatThreadPtr& t) { row->show(t); },
//   }};
//   rows_.reconcile(state->threadsIn(projectId));   // first paint and every update
//
// Items are compared with sameState: shared pointers by identity. The list
// owns the widgets it made; they sit in `layout` from `firstIndex` on, and
// the layout may hold other items before them (a header) but not among them.

#include "core/state/identity.h"

#include <QBoxLayout>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quillory {

class FlowLayout;

namespace detail {

// The positional work of a keyed list over a box or flow layout.
class KeyedPlacement {
public:
    KeyedPlacement(QBoxLayout* box, int firstIndex) : box_(box), first_(firstIndex) {}
    KeyedPlacement(FlowLayout* flow, int firstIndex) : flow_(flow), first_(firstIndex) {}

    QWidget* parentWidget() const;
    QWidget* widgetAt(int position) const;
    // Puts the widget at the position (it may already be in the layout elsewhere).
    void place(QWidget* widget, int position);
    void remove(QWidget* widget);

private:
    QBoxLayout* box_ = nullptr;
    FlowLayout* flow_ = nullptr;
    int first_ = 0;
};

} // namespace detail

// What the last reconcile did (tests, benchmarks).
struct KeyedListStats {
    int created = 0;
    int updated = 0;
    int moved = 0;
    int removed = 0;
    int kept = 0; // reused without an update
};

template<typename Item, typename W = QWidget, typename Key = QString>
class KeyedList {
public:
    struct Hooks {
        std::function<Key(const Item&)> key;
        // A new child for the item; the list places and owns it.
        std::function<W*(const Item&)> create;
        // Shows the item on its child: after create, and whenever the item
        // of that key is another value.
        std::function<void(W*, const Item&)> update;
        // Called before a child is removed (optional).
        std::function<void(W*)> removing;
    };

    KeyedList(QBoxLayout* layout, Hooks hooks, int firstIndex = 0)
        : placement_(layout, firstIndex), hooks_(std::move(hooks))
    {
    }
    KeyedList(FlowLayout* layout, Hooks hooks, int firstIndex = 0)
        : placement_(layout, firstIndex), hooks_(std::move(hooks))
    {
    }
    KeyedList(const KeyedList&) = delete;
    KeyedList& operator=(const KeyedList&) = delete;

    template<typename Range>
    void reconcile(const Range& items)
    {
        stats_ = {};
        QHash<Key, Entry> previous = std::move(entries_);
        entries_.clear();
        std::vector<W*> order;
        for (const Item& item : items) {
            Key key = hooks_.key(item);
            if (entries_.contains(key))
                continue; // a repeated id shows once, at its first place
            Entry entry;
            if (auto it = previous.find(key); it != previous.end()) {
                entry = std::move(it.value());
                previous.erase(it);
                if (!sameState(entry.item, item)) {
                    entry.item = item;
                    hooks_.update(entry.widget, item);
                    ++stats_.updated;
                } else {
                    ++stats_.kept;
                }
            } else {
                entry.widget = hooks_.create(item);
                entry.item = item;
                hooks_.update(entry.widget, item);
                ++stats_.created;
            }
            order.push_back(entry.widget);
            entries_.insert(key, std::move(entry));
        }
        for (auto it = previous.begin(); it != previous.end(); ++it) {
            if (hooks_.removing)
                hooks_.removing(it.value().widget);
            placement_.remove(it.value().widget);
            ++stats_.removed;
        }
        for (int i = 0; i < int(order.size()); ++i) {
            if (placement_.widgetAt(i) != order[std::size_t(i)]) {
                placement_.place(order[std::size_t(i)], i);
                ++stats_.moved;
            }
        }
        order_ = std::move(order);
    }

    W* widgetFor(const Key& key) const
    {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : it.value().widget;
    }
    // The children in model order.
    const std::vector<W*>& widgets() const { return order_; }
    int size() const { return int(order_.size()); }
    const KeyedListStats& lastStats() const { return stats_; }

private:
    struct Entry {
        W* widget = nullptr;
        Item item{};
    };

    detail::KeyedPlacement placement_;
    Hooks hooks_;
    QHash<Key, Entry> entries_;
    std::vector<W*> order_;
    KeyedListStats stats_;
};

} // namespace quillory
