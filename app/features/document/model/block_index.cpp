#include "features/document/model/block_index.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace quillory::detail {

namespace {

bool holds(const DocPage& page, const QString& id)
{
    for (const BlockPtr& block : page.blocks())
        if (block->id() == id)
            return true;
    return false;
}

// The distinct ids of a page's blocks.
QSet<QString> idsOf(const DocPage& page)
{
    QSet<QString> ids;
    ids.reserve(qsizetype(page.blocks().size()));
    for (const BlockPtr& block : page.blocks())
        ids.insert(block->id());
    return ids;
}

std::atomic<int> fallbackCount{0};

} // namespace

int BlockIndex::fallbacks()
{
    return fallbackCount.load(std::memory_order_relaxed);
}

std::shared_ptr<const BlockIndex> BlockIndex::build(const PageList& pages)
{
    QHash<QString, Slots> heldById;
    heldById.reserve(qsizetype(pages.size()) * 8);
    auto slotAt = std::make_shared<std::vector<std::uint32_t>>(pages.size());
    auto positionOf = std::make_shared<std::vector<std::uint32_t>>(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        (*slotAt)[p] = std::uint32_t(p);
        (*positionOf)[p] = std::uint32_t(p);
        for (const BlockPtr& block : pages[p]->blocks()) {
            Slots& held = heldById[block->id()];
            if (held.empty() || held.back() != std::uint32_t(p))
                held.push_back(std::uint32_t(p));
        }
    }
    std::vector<std::pair<QString, Slots>> entries;
    entries.reserve(std::size_t(heldById.size()));
    for (auto it = heldById.begin(); it != heldById.end(); ++it)
        entries.emplace_back(it.key(), std::move(it.value()));
    auto index = std::make_shared<BlockIndex>();
    index->ids_ = PersistentIdMap<Slots>::fromEntries(std::move(entries));
    index->slotAt_ = std::move(slotAt);
    index->positionOf_ = std::move(positionOf);
    return index;
}

std::optional<QuillDocument::BlockPosition> BlockIndex::find(const PageList& pages, const QString& id) const
{
    const Slots* held = ids_.find(id);
    if (!held)
        return std::nullopt;
    std::uint32_t first = kGone;
    for (const std::uint32_t slot : *held)
        first = std::min(first, (*positionOf_)[slot]);
    if (first < pages.size()) {
        const BlockList& blocks = pages[first]->blocks();
        for (std::size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b]->id() == id)
                return QuillDocument::BlockPosition{first, b};
    }
    // Never reached while the index follows its pages; a plain search
    // answers right all the same.
    fallbackCount.fetch_add(1, std::memory_order_relaxed);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const BlockList& blocks = pages[p]->blocks();
        for (std::size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b]->id() == id)
                return QuillDocument::BlockPosition{p, b};
    }
    return std::nullopt;
}

void BlockIndex::addSlot(const QString& id, std::uint32_t slot)
{
    Slots held;
    if (const Slots* known = ids_.find(id)) {
        if (std::find(known->begin(), known->end(), slot) != known->end())
            return;
        held = *known;
    }
    held.push_back(slot);
    ids_ = ids_.with(id, std::move(held));
}

void BlockIndex::removeSlot(const QString& id, std::uint32_t slot)
{
    const Slots* known = ids_.find(id);
    if (!known)
        return;
    Slots held;
    for (const std::uint32_t s : *known)
        if (s != slot)
            held.push_back(s);
    if (held.size() == known->size())
        return;
    ids_ = held.empty() ? ids_.without(id) : ids_.with(id, std::move(held));
}

void BlockIndex::renumber(std::vector<std::uint32_t>& positionOf, const std::vector<std::uint32_t>& slotAt,
                          std::size_t from, std::size_t to)
{
    for (std::size_t p = from; p < to && p < slotAt.size(); ++p)
        positionOf[slotAt[p]] = std::uint32_t(p);
}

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
    for (const QString& id : idsOf(page))
        next->addSlot(id, slot);
    return next;
}

std::shared_ptr<const BlockIndex> BlockIndex::afterDeletePage(std::size_t at, const DocPage& removed) const
{
    auto next = copy();
    const std::uint32_t slot = (*slotAt_)[at];
    auto slotAt = std::make_shared<std::vector<std::uint32_t>>(*slotAt_);
    slotAt->erase(slotAt->begin() + std::ptrdiff_t(at));
    auto positionOf = std::make_shared<std::vector<std::uint32_t>>(*positionOf_);
    (*positionOf)[slot] = kGone;
    renumber(*positionOf, *slotAt, at, slotAt->size());
    next->slotAt_ = std::move(slotAt);
    next->positionOf_ = std::move(positionOf);
    for (const QString& id : idsOf(removed))
        next->removeSlot(id, slot);
    return next;
}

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

std::shared_ptr<const BlockIndex> BlockIndex::afterPageChange(std::size_t at, const DocPage& before,
                                                              const DocPage& after) const
{
    const std::uint32_t slot = (*slotAt_)[at];
    const QSet<QString> was = idsOf(before);
    const QSet<QString> is = idsOf(after);
    auto next = copy();
    for (const QString& id : was)
        if (!is.contains(id))
            next->removeSlot(id, slot);
    for (const QString& id : is)
        if (!was.contains(id))
            next->addSlot(id, slot);
    return next;
}

std::shared_ptr<const BlockIndex> BlockIndex::afterBlockAdded(std::size_t at, const QString& id,
                                                              const DocPage& before) const
{
    auto next = copy();
    if (!holds(before, id))
        next->addSlot(id, (*slotAt_)[at]);
    return next;
}

std::shared_ptr<const BlockIndex> BlockIndex::afterBlockRemoved(std::size_t at, const QString& id,
                                                                const DocPage& after) const
{
    auto next = copy();
    if (!holds(after, id))
        next->removeSlot(id, (*slotAt_)[at]);
    return next;
}

bool BlockIndex::worthRebuilding() const
{
    return positionOf_->size() > 2 * slotAt_->size() + 64;
}

} // namespace quillory::detail
