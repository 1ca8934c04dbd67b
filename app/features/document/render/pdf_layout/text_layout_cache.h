#pragma once

#include <QHash>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QTextLayout;

namespace quillory::pdf {

// Texts of one layout pass already shaped and broken into lines, for texts
// that come again: a document's pages repeat their labels, column heads,
// footers and boilerplate, and shaping is most of what laying a text out
// costs. Text in the same faces, sizes and spacings, broken at the same
// width, comes out line for line and glyph for glyph the same, so a text
// equal to one laid out before takes that one's layout as it is. Fonts are
// not shared between threads, so each pass (one thread) has its own cache.
class TextLayoutCache {
public:
    // One span of the text as the layout sees it: where it stands and its
    // font (the face by identity, the size and the letter spacing).
    struct Piece {
        int start = 0;
        int length = 0;
        const void* face = nullptr;
        qreal size = 0;
        qreal letterSpacing = 0;
        bool operator==(const Piece&) const = default;
    };
    struct Key {
        QString text;
        std::vector<Piece> pieces;
        // Whether every span has the first one's style, colour included:
        // a layout of one font instead of one with a format per span.
        bool uniform = true;
        qreal lineSpacing = 0;
        qreal lineWidth = 0;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        // Never changed once in the cache: texts that share it only read it.
        std::shared_ptr<QTextLayout> layout;
        QSizeF natural;
        qreal widestScaled = 0;
    };

    // The layout of a text equal to `key`, or null.
    const Entry* find(const Key& key) const;
    void insert(Key key, Entry entry);
    std::size_t size() const { return std::size_t(entries_.size()); }

    // Past this many layouts the cache starts again, so that a long
    // document does not keep every text it has laid out alive.
    static constexpr qsizetype kMaxEntries = 1024;

private:
    QHash<Key, Entry> entries_;
};

size_t qHash(const TextLayoutCache::Key& key, size_t seed = 0);

} // namespace quillory::pdf
