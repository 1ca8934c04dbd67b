#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace quillory {

// An immutable map from id to a shared value that keeps insertion order.
// Every change gives a new map; setting an existing id keeps its position,
// a new id goes last, and every other entry stays the same object. The
// workspace holds a few dozen entries, so a plain ordered list is the
// fastest form; it is implicitly shared, so copies of the map are cheap.
template<typename V>
class IdMap {
public:
    using Entry = std::pair<QString, V>;
    using const_iterator = typename QList<Entry>::const_iterator;

    IdMap() = default;
    explicit IdMap(QList<Entry> entries) : entries_(std::move(entries)) {}

    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const_iterator begin() const { return entries_.cbegin(); }
    const_iterator end() const { return entries_.cend(); }
    const QList<Entry>& entries() const { return entries_; }

    qsizetype indexOf(const QString& id) const
    {
        for (qsizetype i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == id)
                return i;
        return -1;
    }
    bool contains(const QString& id) const { return indexOf(id) >= 0; }
    // The value under the id, or a default (null) value.
    V value(const QString& id) const
    {
        const qsizetype i = indexOf(id);
        return i < 0 ? V() : entries_[i].second;
    }

    [[nodiscard]] IdMap with(const QString& id, V value) const
    {
        IdMap next(*this);
        const qsizetype i = indexOf(id);
        if (i < 0)
            next.entries_.append({id, std::move(value)});
        else
            next.entries_[i].second = std::move(value);
        return next;
    }
    [[nodiscard]] IdMap without(const QString& id) const
    {
        IdMap next(*this);
        const qsizetype i = indexOf(id);
        if (i >= 0)
            next.entries_.removeAt(i);
        return next;
    }

private:
    QList<Entry> entries_;
};

} // namespace quillory
