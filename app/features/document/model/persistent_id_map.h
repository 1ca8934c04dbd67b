/*
 * Finds a value by hashing its id and following five bits of the hash per level down to a leaf,
 * where the full hash and the key are compared. Updates run down the same path recursively and
 * return a new root, while untouched subtrees are shared between versions. Published nodes are
 * never changed, so an older map stays valid after an update. The recursive steps report through a
 * flag whether an entry was added or removed, which keeps the stored size right.
 */
#pragma once

// Internal to the document model: an immutable map from ids to values whose
// versions share structure, so that a version with one entry more or less
// costs a handful of small copies, not a copy of the whole map.

#include <QHash>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillory::detail {

// A hash trie: branches of 32 children chosen by five bits of the key's hash
// at a time, leaves holding a few entries each. Lookups walk a few levels;
// `with` and `without` copy only the nodes on the way to the key.
template <class V>
class PersistentIdMap {
public:
    PersistentIdMap() = default;

    // The map of the given entries, whose keys must be distinct.
    static PersistentIdMap fromEntries(std::vector<std::pair<QString, V>> entries)
    {
        std::vector<Entry> all;
        all.reserve(entries.size());
        for (auto& [key, value] : entries) {
            // The hash must be taken before the key is moved away on the next line.
            const std::size_t h = hashOf(key);
            all.push_back(Entry{h, std::move(key), std::move(value)});
        }
        PersistentIdMap map;
        // Counts the entries as given, so a repeated key would make the size too large.
        map.size_ = all.size();
        map.root_ = build(std::move(all), 0);
        return map;
    }

    std::size_t size() const { return size_; }

    // The pointer leads into a shared node. It stays valid while some map that holds this node is
    // alive, and null means the key is absent.
    const V* find(const QString& key) const
    {
        const std::size_t h = hashOf(key);
        const Node* node = root_.get();
        for (int depth = 0; node; ++depth) {
            if (node->leaf) {
                for (const Entry& e : node->entries)
                    if (e.hash == h && e.key == key)
                        return &e.value;
                return nullptr;
            }
            const std::uint32_t bit = 1u << chunk(h, depth);
            if (!(node->bitmap & bit))
                return nullptr;
            // Children are stored without gaps, so the position is the number of present children
            // with a lower slot. With slots 3, 7 and 20 in use, slot 7 has one bit below it and is
            // found at position 1.
            node = node->children[std::size_t(std::popcount(node->bitmap & (bit - 1)))].get();
        }
        return nullptr;
    }

    // This map with `key` holding `value`.
    PersistentIdMap with(const QString& key, V value) const
    {
        PersistentIdMap out;
        bool added = false;
        out.root_ = insert(root_, 0, Entry{hashOf(key), key, std::move(value)}, added);
        // Replacing the value of an existing key leaves the size as it was.
        out.size_ = size_ + (added ? 1 : 0);
        return out;
    }

    // This map without `key` (the same map when it has no such key).
    PersistentIdMap without(const QString& key) const
    {
        bool removed = false;
        std::shared_ptr<const Node> root = remove(root_, 0, hashOf(key), key, removed);
        if (!removed)
            return *this;
        PersistentIdMap out;
        out.root_ = std::move(root);
        out.size_ = size_ - 1;
        return out;
    }

private:
    static constexpr int kBits = 5;
    static constexpr int kMaxDepth = 12; // 60 bits of the hash; deeper keys share a leaf
    static constexpr std::size_t kLeafSize = 8;
    // A fixed seed gives a key the same hash in every map. Entries store their hash and nodes are
    // shared between versions, so a changing seed would make stored keys impossible to find.
    static constexpr std::size_t kSeed = 0x5bd1e995u;

    // The stored hash lets a leaf split without hashing the keys again, and rules out most unequal
    // keys before the texts are compared.
    struct Entry {
        std::size_t hash;
        QString key;
        V value;
    };

    // A node is either a leaf or a branch. In a branch, the number of set bits in the bitmap must
    // equal the number of children, or lookups would land on the wrong child.
    struct Node {
        bool leaf = true;
        std::uint32_t bitmap = 0;                           // branch: the children present
        std::vector<std::shared_ptr<const Node>> children;  // branch: in bit order
        std::vector<Entry> entries;                         // leaf
    };

    static std::size_t hashOf(const QString& key) { return qHash(key, kSeed); }
    static unsigned chunk(std::size_t hash, int depth) { return unsigned(hash >> (depth * kBits)) & 31u; }

    // Builds the subtree for entries that already share the hash bits of all levels above depth.
    // No entries give null, which stands for an empty subtree.
    static std::shared_ptr<const Node> build(std::vector<Entry> entries, int depth)
    {
        if (entries.empty())
            return nullptr;
        auto node = std::make_shared<Node>();
        // The depth limit ends the recursion for keys whose hashes agree in all the bits used;
        // such a leaf may grow past kLeafSize.
        if (entries.size() <= kLeafSize || depth >= kMaxDepth) {
            node->entries = std::move(entries);
            return node;
        }
        node->leaf = false;
        std::vector<Entry> parts[32];
        for (Entry& e : entries)
            parts[chunk(e.hash, depth)].push_back(std::move(e));
        // Going through the slots in rising order puts the children in the bit order that the
        // position count relies on.
        for (unsigned c = 0; c < 32; ++c) {
            if (parts[c].empty())
                continue;
            node->bitmap |= 1u << c;
            node->children.push_back(build(std::move(parts[c]), depth + 1));
        }
        return node;
    }

    // Returns the replacement for node and leaves node itself untouched. added is set only when
    // the key was new, so the caller must start it as false.
    static std::shared_ptr<const Node> insert(const std::shared_ptr<const Node>& node, int depth, Entry entry,
                                              bool& added)
    {
        if (!node) {
            added = true;
            auto leaf = std::make_shared<Node>();
            leaf->entries.push_back(std::move(entry));
            return leaf;
        }
        if (node->leaf) {
            // Works on a copy, since other versions of the map may hold this leaf.
            std::vector<Entry> entries = node->entries;
            for (Entry& e : entries) {
                if (e.hash == entry.hash && e.key == entry.key) {
                    e.value = std::move(entry.value);
                    auto leaf = std::make_shared<Node>();
                    leaf->entries = std::move(entries);
                    return leaf;
                }
            }
            added = true;
            entries.push_back(std::move(entry));
            // Gives a leaf again while the entries fit; a ninth entry turns it into a branch at
            // the same depth, unless the depth limit is reached.
            return build(std::move(entries), depth);
        }
        // Copies the bitmap and the child pointers only; the subtrees below remain shared.
        auto branch = std::make_shared<Node>(*node);
        const std::uint32_t bit = 1u << chunk(entry.hash, depth);
        const std::size_t at = std::size_t(std::popcount(node->bitmap & (bit - 1)));
        if (node->bitmap & bit) {
            branch->children[at] = insert(node->children[at], depth + 1, std::move(entry), added);
        } else {
            added = true;
            branch->bitmap |= bit;
            // Inserting at the counted position moves the higher slots up by one and keeps the bit
            // order.
            branch->children.insert(branch->children.begin() + std::ptrdiff_t(at),
                                    insert(nullptr, depth + 1, std::move(entry), added));
        }
        return branch;
    }

    // Returns the node itself when the key is absent, so nothing is copied on a miss. A null
    // result after a removal tells the caller that the subtree is now empty.
    static std::shared_ptr<const Node> remove(const std::shared_ptr<const Node>& node, int depth, std::size_t hash,
                                              const QString& key, bool& removed)
    {
        if (!node)
            return node;
        if (node->leaf) {
            const auto it = std::find_if(node->entries.begin(), node->entries.end(),
                                         [&](const Entry& e) { return e.hash == hash && e.key == key; });
            if (it == node->entries.end())
                return node;
            removed = true;
            if (node->entries.size() == 1)
                return nullptr;
            auto leaf = std::make_shared<Node>();
            leaf->entries.reserve(node->entries.size() - 1);
            for (auto e = node->entries.begin(); e != node->entries.end(); ++e)
                if (e != it)
                    leaf->entries.push_back(*e);
            return leaf;
        }
        const std::uint32_t bit = 1u << chunk(hash, depth);
        if (!(node->bitmap & bit))
            return node;
        const std::size_t at = std::size_t(std::popcount(node->bitmap & (bit - 1)));
        std::shared_ptr<const Node> child = remove(node->children[at], depth + 1, hash, key, removed);
        // Checked before the branch is copied, so a failed search allocates no nodes.
        if (!removed)
            return node;
        auto branch = std::make_shared<Node>(*node);
        if (child) {
            branch->children[at] = std::move(child);
        } else {
            // The bit and the child must go together, or the positions of the higher slots would
            // be off by one. A branch left without children disappears too, while one that keeps a
            // few entries is not folded back into a leaf.
            branch->bitmap &= ~bit;
            branch->children.erase(branch->children.begin() + std::ptrdiff_t(at));
            if (branch->children.empty())
                return nullptr;
        }
        return branch;
    }

    // Null for an empty map, including one whose last entry was removed.
    std::shared_ptr<const Node> root_;
    std::size_t size_ = 0;
};

} // namespace quillory::detail
