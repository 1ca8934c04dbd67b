#pragma once

// Internal to the document model and service: where the blocks of a
// document stand, by id. Built once for a document (when it is read, or at
// its first look-up) and carried over to the results of operations, each
// deriving its own index from the one before at the cost of the page it
// changed, so that a look-up costs about the same however long the document
// is and whatever was done to it.

#include "features/document/model/quill_document.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillory::detail {

// Every block as (page slot, place in its page) under its id, in a flat
// table shared by all the versions derived from it; the pages an edit
// changed since are listed apart in a small overlay that each version
// copies. Pages are known by a slot: a number that stays with a page's
// place in the list while other pages come, go or move around it. A look-up
// reads one or two entries of the table, the id's text and the slot's
// position, and none of the pages.
class BlockIndex {
public:
    static std::shared_ptr<const BlockIndex> build(const PageList& pages);

    // The first block with the id, in page order.
    std::optional<QuillDocument::BlockPosition> find(const QString& id) const;

    // The index of the page list after an operation, from this one's.
    std::shared_ptr<const BlockIndex> afterAddPage(std::size_t at, const DocPage& page) const;
    std::shared_ptr<const BlockIndex> afterDeletePage(std::size_t at) const;
    // The page at `from` taken out and put back at `to` (a position in the
    // list without it).
    std::shared_ptr<const BlockIndex> afterMovePage(std::size_t from, std::size_t to) const;
    // The blocks of the page at `at` changed in any way (added, removed,
    // moved, replaced): it holds `after` now.
    std::shared_ptr<const BlockIndex> afterPageChange(std::size_t at, const DocPage& after) const;

    // Slots of removed pages and the overlay pile up; past a point a fresh
    // index is cheaper.
    bool worthRebuilding() const;

private:
    static constexpr std::uint32_t kGone = 0xFFFFFFFFu;

    struct Entry {
        std::uint32_t hash = 0;
        std::uint32_t slot = kGone; // kGone: an empty place of the table
        std::uint32_t block = 0;
        QString id;
    };
    // Open addressing, a power of two in size, at most two thirds full.
    struct Table {
        std::vector<Entry> entries;
        std::size_t count = 0;
    };
    // The pages changed since the table was made: their slots in order, and
    // their blocks' entries in order of hash.
    struct Overlay {
        std::vector<std::uint32_t> changed;
        std::vector<Entry> entries;
    };

    static std::uint32_t hashOf(const QString& id);
    std::shared_ptr<BlockIndex> copy() const { return std::make_shared<BlockIndex>(*this); }
    // This index with the page in `slot` listed in the overlay as `page`
    // (none: its blocks are gone from it).
    void overlayPage(std::uint32_t slot, const DocPage* page);
    // Slot → position again for the pages from `from` on.
    static void renumber(std::vector<std::uint32_t>& positionOf, const std::vector<std::uint32_t>& slotAt,
                         std::size_t from, std::size_t to);

    std::shared_ptr<const Table> table_;
    std::shared_ptr<const Overlay> overlay_;
    std::shared_ptr<const std::vector<std::uint32_t>> slotAt_;     // page position → slot
    std::shared_ptr<const std::vector<std::uint32_t>> positionOf_; // slot → page position, kGone once removed
};

struct BlockIndexAccess {
    // The index when it has been built already, else null.
    static std::shared_ptr<const BlockIndex> built(const QuillDocument& d) { return d.builtBlockIndex(); }
    static void adopt(const QuillDocument& d, std::shared_ptr<const BlockIndex> index)
    {
        d.adoptBlockIndex(std::move(index));
    }
};

} // namespace quillory::detail
