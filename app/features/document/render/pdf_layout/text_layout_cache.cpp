#include "features/document/render/pdf_layout/text_layout_cache.h"

#include <QTextLayout>

namespace quillory::pdf {

const TextLayoutCache::Entry* TextLayoutCache::find(const Key& key) const
{
    const auto it = entries_.constFind(key);
    return it == entries_.cend() ? nullptr : &*it;
}

void TextLayoutCache::insert(Key key, Entry entry)
{
    if (entries_.size() >= kMaxEntries)
        entries_.clear();
    entries_.insert(std::move(key), std::move(entry));
}

size_t qHash(const TextLayoutCache::Key& key, size_t seed)
{
    seed = qHashMulti(seed, key.text, key.uniform, key.lineSpacing, key.lineWidth);
    for (const TextLayoutCache::Piece& p : key.pieces)
        seed = qHashMulti(seed, p.start, p.length, p.face, p.size, p.letterSpacing);
    return seed;
}

} // namespace quillory::pdf
