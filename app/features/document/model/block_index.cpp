/*
 * Finds a block's page and place from its id without walking the document. A hash table made once
 * over all pages is shared by later indexes, and pages changed since then are listed in a small
 * overlay that takes precedence. Entries name a page by its slot, a number that stays with the
 * page, while two vectors translate between slots and positions; moving a page therefore leaves
 * the entries alone. The after... methods return a new index and leave the current one unchanged,
 * and worthRebuilding() tells when a fresh build pays.
 */
#include "features/document/model/block_index.h"

#include <QHash>

#include <algorithm>

namespace quillory::detail {

namespace {

constexpr std::size_t kSeed = 0x5bd1e995u;

} // namespace

// Stored hashes are compared with new ones, so table, overlay and lookup must all use this
// function and seed. Only 32 bits are kept, so different ids can share a hash and a match must
// also compare the id.
std::uint32_t BlockIndex::hashOf(const QString& id)
{
    return std::uint32_t(qHash(id, kSeed));
}

std::shared_ptr<const BlockIndex> BlockIndex::build(const PageList& pages)
{
    std::size_t count = 0;
    for (const PagePtr& page : pages)
        count += page->blocks().size();
    // A power of two, so that a mask can replace the modulo, and at most two thirds full: 10
    // blocks fit in 16 entries, 11 take 32. The free entries that remain are what ends the probing
    // loops.
    std::size_t size = 16;
    while (size * 2 < count * 3)
        size *= 2;
    auto table = std::make_shared<Table>();
    table->entries.resize(size);
    table->count = count;
    const std::size_t mask = size - 1;
    auto slotAt = std::make_shared<std::vector<std::uint32_t>>(pages.size());
    auto positionOf = std::make_shared<std::vector<std::uint32_t>>(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        (*slotAt)[p] = std::uint32_t(p);
        (*positionOf)[p] = std::uint32_t(p);
        const BlockList& blocks = pages[p]->blocks();
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const QString& id = blocks[b]->id();
            const std::uint32_t hash = hashOf(id);
            std::size_t at = hash & mask;
            // Linear probing that wraps at the end of the table. A repeated id gets an entry of
            // its own, and find() chooses between them.
            while (table->entries[at].slot != kGone)
                at = (at + 1) & mask;
            table->entries[at] = Entry{hash, std::uint32_t(p), std::uint32_t(b), id};
        }
    }
    auto index = std::make_shared<BlockIndex>();
    index->table_ = std::move(table);
    index->slotAt_ = std::move(slotAt);
    index->positionOf_ = std::move(positionOf);
    return index;
}

// With a repeated id, the first block in document order wins; an unknown id gives no position.
std::optional<QuillDocument::BlockPosition> BlockIndex::find(const QString& id) const
{
    const std::uint32_t hash = hashOf(id);
    const std::vector<std::uint32_t>& positionOf = *positionOf_;
    // Page position above, place in the page below: the smallest is first.
    std::uint64_t best = ~std::uint64_t(0);
    // Page 2, block 5 packs to 0x200000005, below page 3, block 0 at 0x300000000, so the minimum
    // is the earliest block. Entries of a deleted page may still be in the table; their slot has
    // no position and they are passed over.
    const auto consider = [&](const Entry& e) {
        const std::uint32_t position = positionOf[e.slot];
        if (position != kGone)
            best = std::min(best, (std::uint64_t(position) << 32) | e.block);
    };
    if (overlay_) {
        // The overlay is sorted by hash, so all candidates lie side by side from here.
        const auto first = std::lower_bound(overlay_->entries.begin(), overlay_->entries.end(), hash,
                                            [](const Entry& e, std::uint32_t h) { return e.hash < h; });
        for (auto it = first; it != overlay_->entries.end() && it->hash == hash; ++it)
            if (it->id == id)
                consider(*it);
    }
    const std::vector<Entry>& entries = table_->entries;
    const std::size_t mask = entries.size() - 1;
    for (std::size_t at = hash & mask; entries[at].slot != kGone; at = (at + 1) & mask) {
        const Entry& e = entries[at];
        if (e.hash != hash || e.id != id)
            continue;
        // A page the overlay lists answers from the overlay alone.
        if (overlay_ && std::binary_search(overlay_->changed.begin(), overlay_->changed.end(), e.slot))
            continue;
        consider(e);
    }
    if (best == ~std::uint64_t(0))
        return std::nullopt;
    return QuillDocument::BlockPosition{std::size_t(best >> 32), std::size_t(best & 0xFFFFFFFFu)};
}

// Replaces what the overlay says about one slot; a null page leaves the slot listed as changed but
// without entries. It fills a new overlay because earlier indexes may still share the old one.
void BlockIndex::overlayPage(std::uint32_t slot, const DocPage* page)
{
    auto next = std::make_shared<Overlay>();
    if (overlay_) {
        next->changed = overlay_->changed;
        next->entries.reserve(overlay_->entries.size() + (page ? page->blocks().size() : 0));
        for (const Entry& e : overlay_->entries)
            if (e.slot != slot)
                next->entries.push_back(e);
    }
    // Kept sorted and without duplicates, as the binary searches on this list require.
    const auto at = std::lower_bound(next->changed.begin(), next->changed.end(), slot);
    if (at == next->changed.end() || *at != slot)
        next->changed.insert(at, slot);
    if (page) {
        const BlockList& blocks = page->blocks();
        for (std::size_t b = 0; b < blocks.size(); ++b)
            next->entries.push_back(Entry{hashOf(blocks[b]->id()), slot, std::uint32_t(b), blocks[b]->id()});
    }
    // The order among equal hashes does not matter, since find() takes the smallest position of
    // all matches.
    std::sort(next->entries.begin(), next->entries.end(), [](const Entry& x, const Entry& y) { return x.hash < y.hash; });
    overlay_ = std::move(next);
}

// Covers positions from `from` up to but not including `to`. Callers pass just the range that
// shifted.
void BlockIndex::renumber(std::vector<std::uint32_t>& positionOf, const std::vector<std::uint32_t>& slotAt,
                          std::size_t from, std::size_t to)
{
    for (std::size_t p = from; p < to && p < slotAt.size(); ++p)
        positionOf[slotAt[p]] = std::uint32_t(p);
}

// The new slot is the count of all slots ever given, deleted ones included, so old table entries
// can never point at the new page. Adding at position 1 to slots 0, 1, 2 gives the order 0, 3, 1,
// 2. `at` may equal the page count, which appends.
std::shared_ptr<const BlockIndex> BlockIndex::afterAddPage(std::size_t at, const DocPage& page) const
{
    auto next = copy();
    const auto slot = std::uint32_t(positionOf_->size());
    auto slotAt = std::make_shared<std::vector<std::uint32_t>>(*slotAt_);
    slotAt->insert(slotAt->begin() + std::ptrdiff_t(at), slot);
    auto positionOf = std::make_shared<std::vector<std::uint32_t>>(*positionOf_);
    positionOf->push_back(std::uint32_t(at));
    renumber(*positionOf, *slotAt, at + 1, slotAt->size());
    next->slotAt_ = std::move(slotAt);
    next->positionOf_ = std::move(positionOf);
    next->overlayPage(slot, &page);
    return next;
}

std::shared_ptr<const BlockIndex> BlockIndex::afterDeletePage(std::size_t at) const
{
    auto next = copy();
    const std::uint32_t slot = (*slotAt_)[at];
    auto slotAt = std::make_shared<std::vector<std::uint32_t>>(*slotAt_);
    slotAt->erase(slotAt->begin() + std::ptrdiff_t(at));
    // Keeps its length, with the slot marked as gone, so the other slots keep their numbers and
    // the table stays valid.
    auto positionOf = std::make_shared<std::vector<std::uint32_t>>(*positionOf_);
    (*positionOf)[slot] = kGone;
    renumber(*positionOf, *slotAt, at, slotAt->size());
    next->slotAt_ = std::move(slotAt);
    next->positionOf_ = std::move(positionOf);
    // A gone slot answers nothing; its entries in the overlay are dropped
    // only to keep the overlay small.
    if (overlay_ && std::binary_search(overlay_->changed.begin(), overlay_->changed.end(), slot))
        next->overlayPage(slot, nullptr);
    return next;
}

// `to` is the position after the page has been taken out: moving 0 to 2 in the order 0, 1, 2, 3
// gives 1, 2, 0, 3. Only positions 0 to 2 are renumbered.
std::shared_ptr<const BlockIndex> BlockIndex::afterMovePage(std::size_t from, std::size_t to) const
{
    auto next = copy();
    if (from == to)
        return next;
    auto slotAt = std::make_shared<std::vector<std::uint32_t>>(*slotAt_);
    const std::uint32_t slot = (*slotAt)[from];
    slotAt->erase(slotAt->begin() + std::ptrdiff_t(from));
    slotAt->insert(slotAt->begin() + std::ptrdiff_t(to), slot);
    auto positionOf = std::make_shared<std::vector<std::uint32_t>>(*positionOf_);
    renumber(*positionOf, *slotAt, std::min(from, to), std::max(from, to) + 1);
    next->slotAt_ = std::move(slotAt);
    next->positionOf_ = std::move(positionOf);
    return next;
}

// The page keeps its slot and position, so only the overlay changes.
std::shared_ptr<const BlockIndex> BlockIndex::afterPageChange(std::size_t at, const DocPage& after) const
{
    auto next = copy();
    next->overlayPage((*slotAt_)[at], &after);
    return next;
}

// Two things grow with edits: slots of deleted pages and the overlay, which each page change
// copies and sorts again. With 10 pages the limit is 84 slots; with 3200 blocks in the table it is
// 200 overlay entries, and never below 64.
bool BlockIndex::worthRebuilding() const
{
    const std::size_t overlay = overlay_ ? overlay_->entries.size() : 0;
    return positionOf_->size() > 2 * slotAt_->size() + 64 || overlay > std::max<std::size_t>(64, table_->count / 16);
}

} // namespace quillory::detail
