#pragma once

#include "features/document/render/pdf_layout/pdf_font.h"

#include <QFont>
#include <QHash>

#include <tuple>

namespace quillory::pdf {

// The fonts of one layout pass, made once for each face, size and letter
// spacing. A font reused keeps the engine the platform found for it, which
// costs far more to find than to lay a short text out with; fonts are not
// shared between threads, so each pass (one thread) has its own cache.
class FontCache {
public:
    QFont font(const PdfFont& face, qreal size, qreal letterSpacing)
    {
        const Key key{face.identity(), size, letterSpacing};
        auto it = fonts_.constFind(key);
        if (it == fonts_.cend())
            it = fonts_.insert(key, make(face, size, letterSpacing));
        return *it;
    }

    static QFont make(const PdfFont& face, qreal size, qreal letterSpacing)
    {
        QFont font = face.font(size);
        if (letterSpacing != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
        return font;
    }

private:
    struct Key {
        const void* face;
        qreal size;
        qreal letterSpacing;
        bool operator==(const Key& o) const
        {
            return face == o.face && size == o.size && letterSpacing == o.letterSpacing;
        }
    };
    friend size_t qHash(const Key& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.face, k.size, k.letterSpacing);
    }
    QHash<Key, QFont> fonts_;
};

} // namespace quillory::pdf
