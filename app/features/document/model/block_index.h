#pragma once

// Internal to the document model and service: where the blocks of a
// document stand, by id. Built once for a document (when it is read, or at
// its first look-up) and carried over to the results of operations, each
// deriving its own index from the one before at the cost of the page it
// changed, so that a look-up costs about the same however long the document
// is and whatever was done to it.

#include "features/document/model/persistent_id_map.h"
#include "features/document/model/quill_document.h"


#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillory::detail {

// Pages are known to the index by a slot: a number that stays with a page's
// place in the list while other pages come, go or move around it.
class BlockIndex {
public:
    // The pages that hold an id. Not QVarLengthArray: Qt 6.4's move assignment
    // of one on the heap into another on the heap drops the target's buffer.
    using Slots = std::vector<std::uint32_t>;

    static std::shared_ptr<const BlockIndex> build(const PageList& pages);

    // The first block with the id, in page order, in `pages`, the page list
    // this index was made for.
    std::optional<QuillDocument::BlockPosition> find(const PageList& pages, const QString& id) const;

    // The index of the page list after an operation, from this one's.
    std::shared_ptr<const BlockIndex> afterAddPage(std::size_t at, const DocPage& page) const;
    std::shared_ptr<const BlockIndex> afterDeletePage(std::size_t at, const DocPage& removed) const;
    // The page at `from` taken out and put back at `to` (a position in the
    // list without it).
    std::shared_ptr<const BlockIndex> afterMovePage(std::size_t from, std::size_t to) const;
    // The page at `at` became `after`; `before` is what it was.
    std::shared_ptr<const BlockIndex> afterPageChange(std::size_t at, const DocPage& before, const DocPage& after) const;
    // One block with this id came into, or left, the page at `at`, which
    // holds `after` now.
    std::shared_ptr<const BlockIndex> afterBlockAdded(std::size_t at, const QString& id, const DocPage& before) const;
    std::shared_ptr<const BlockIndex> afterBlockRemoved(std::size_t at, const QString& id, const DocPage& after) const;

    // Slots of removed pages pile up; past a point a fresh index is cheaper.
    bool worthRebuilding() const;

    // How often a look-up found the index out of step with its pages and
    // fell back to a plain search (for the tests: it must never happen).
    static int fallbacks();

private:
    static constexpr std::uint32_t kGone = 0xFFFFFFFFu;

    std::shared_ptr<BlockIndex> copy() const { return std::make_shared<BlockIndex>(*this); }
    void addSlot(const QString& id, std::uint32_t slot);
    void removeSlot(const QString& id, std::uint32_t slot);
    // Slot → position again for the pages from `from` on.
    static void renumber(std::vector<std::uint32_t>& positionOf, const std::vector<std::uint32_t>& slotAt,
                         std::size_t from, std::size_t to);

    PersistentIdMap<Slots> ids_;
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
