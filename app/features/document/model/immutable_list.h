/*
 * Holds shared pointers in a two-level table: a list points to one Data, which points to chunks of
 * up to 32 items. Building splits a vector into chunks, and indexing finds an item by a division
 * and a remainder. Data and chunks are const once published, so copies of a list can share them,
 * and with() builds a new table instead of changing the old one.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quillory {

// An immutable list of shared immutable values. Copies share everything.
// The items are kept in chunks of a fixed size, so replacing one item (the
// common edit: one page of a long document) copies only the chunk table and
// one chunk, and every other item and chunk stays the same object.
template <class T>
class ImmutableList {
public:
    using value_type = std::shared_ptr<const T>;
    using size_type = std::size_t;

    // Every chunk but the last must be exactly this long, since indexing works out the position
    // from it.
    static constexpr size_type kChunk = 32;

    // Keeps a pointer to the list object and an index, not a share of the data. The list must
    // therefore outlive its iterators, even when a copy of it lives on.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ImmutableList::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        // The sum is done in signed numbers so that a negative n works: index 5 with n = -2 gives
        // 3.
        reference operator[](difference_type n) const { return (*list_)[size_type(difference_type(index_) + n)]; }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { auto t = *this; ++index_; return t; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator operator--(int) { auto t = *this; --index_; return t; }
        const_iterator& operator+=(difference_type n) { index_ = size_type(difference_type(index_) + n); return *this; }
        const_iterator& operator-=(difference_type n) { index_ = size_type(difference_type(index_) - n); return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        // Compares positions only, so the result has meaning only for iterators of the same list.
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class ImmutableList;
        const_iterator(const ImmutableList* list, size_type index) : list_(list), index_(index) {}
        const ImmutableList* list_ = nullptr;
        size_type index_ = 0;
    };
    using iterator = const_iterator;

    ImmutableList() = default;
    ImmutableList(std::initializer_list<value_type> items) : ImmutableList(std::vector<value_type>(items)) {}
    explicit ImmutableList(std::vector<value_type> items) { assign(std::move(items)); }
    template <class It>
    ImmutableList(It first, It last) : ImmutableList(std::vector<value_type>(first, last)) {}

    size_type size() const { return d_ ? d_->size : 0; }
    bool empty() const { return size() == 0; }

    // Unchecked: i must be below size(), and an empty list has no Data to follow. Item 70 is slot
    // 6 of chunk 2, as 70 = 2 * 32 + 6. Use at() for an index that may be out of range.
    const value_type& operator[](size_type i) const { return (*d_->chunks[i / kChunk])[i % kChunk]; }
    const value_type& at(size_type i) const
    {
        if (i >= size())
            throw std::out_of_range("ImmutableList::at");
        return (*this)[i];
    }
    // front() and back() need a list that is not empty; for an empty one, size() - 1 would wrap
    // round.
    const value_type& front() const { return (*this)[0]; }
    const value_type& back() const { return (*this)[size() - 1]; }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    std::vector<value_type> toVector() const { return std::vector<value_type>(begin(), end()); }

    // A list equal to this one except at `index` (which must be in range);
    // every other chunk is shared with this list.
    ImmutableList with(size_type index, value_type item) const
    {
        ImmutableList out;
        // Copies the table of chunk pointers, not the chunks. For 100 items that is 4 pointers,
        // plus the one chunk copied next; replacing item 70 leaves chunks 0, 1 and 3 shared.
        auto data = std::make_shared<Data>(*d_);
        auto chunk = std::make_shared<std::vector<value_type>>(*d_->chunks[index / kChunk]);
        (*chunk)[index % kChunk] = std::move(item);
        data->chunks[index / kChunk] = std::move(chunk);
        out.d_ = std::move(data);
        return out;
    }

    // True when both lists are the same object (copies of one another).
    bool sharesDataWith(const ImmutableList& other) const { return d_ == other.d_; }

private:
    struct Data {
        std::vector<std::shared_ptr<const std::vector<value_type>>> chunks;
        size_type size = 0;
    };

    void assign(std::vector<value_type> items)
    {
        // An empty list keeps d_ null and allocates nothing.
        if (items.empty())
            return;
        auto data = std::make_shared<Data>();
        data->size = items.size();
        // A short list takes over the vector whole, without moving its items one by one.
        if (items.size() <= kChunk) {
            data->chunks.push_back(std::make_shared<const std::vector<value_type>>(std::move(items)));
        } else {
            // Division rounded up: 70 items need (70 + 31) / 32 = 3 chunks, of 32, 32 and 6 items.
            data->chunks.reserve((items.size() + kChunk - 1) / kChunk);
            for (size_type start = 0; start < items.size(); start += kChunk) {
                const size_type stop = std::min(items.size(), start + kChunk);
                data->chunks.push_back(std::make_shared<const std::vector<value_type>>(
                    std::make_move_iterator(items.begin() + std::ptrdiff_t(start)),
                    std::make_move_iterator(items.begin() + std::ptrdiff_t(stop))));
            }
        }
        d_ = std::move(data);
    }

    // Null exactly when the list is empty, which size() relies on. Two empty lists therefore count
    // as sharing their data.
    std::shared_ptr<const Data> d_;
};

} // namespace quillory
