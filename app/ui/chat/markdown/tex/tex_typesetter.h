#pragma once

#include "ui/chat/markdown/tex/tex_atom.h"
#include "ui/chat/markdown/tex/tex_box.h"

namespace quillory {

// Lays out a parsed formula the way TeX's math rules do (the spacing of atom
// classes, the script, fraction, radical, operator-limit and delimiter rules,
// with TeX's standard font parameters), drawn with the KaTeX faces. Throws
// TexError when a character has no glyph in any font.
class TexTypesetter {
public:
    explicit TexTypesetter(double pixelSize) : base_(pixelSize) {}

    TexBox layout(const TexList& list, TexStyle style);

private:
    struct Ctx {
        TexStyle style = TexStyle::text;
        bool cramped = false;
    };
    struct Glyph {
        const QRawFont* font = nullptr;
        quint32 index = 0;
        double advance = 0;
        QRectF ink; // from the origin on the baseline, y downwards
    };
    struct Piece;

    double size(TexStyle style) const;
    double em(const Ctx& c) const { return size(c.style); }

    TexBox list(const TexList& atoms, Ctx ctx);
    std::vector<Piece> pieces(const TexList& atoms, Ctx ctx);
    static void settleBinaries(std::vector<Piece>& pieces);
    TexBox join(const std::vector<Piece>& pieces) const;
    TexBox atom(const TexAtom& a, Ctx ctx, TexClass* cls);
    TexBox symbolAtom(const TexAtom& a, Ctx ctx);
    TexBox group(const TexAtom& a, Ctx ctx);
    TexBox bigDelimiter(const TexAtom& a, Ctx ctx);
    TexBox line(const TexAtom& a, Ctx ctx);
    TexBox operatorName(const TexAtom& a, Ctx ctx);
    TexBox braceWithScript(const TexAtom& a, Ctx ctx);
    TexBox scripts(TexBox nucleus, const TexAtom& a, Ctx ctx, bool isCharacter, bool tuck = false);
    TexBox limits(TexBox nucleus, const TexAtom& a, Ctx ctx);
    TexBox symbol(const TexAtom& a, Ctx ctx);
    TexBox largeOperator(const TexAtom& a, Ctx ctx);
    void negate(TexBox& box, const Glyph& g, double px) const;
    TexBox fraction(const TexAtom& a, Ctx ctx);
    TexBox radical(const TexAtom& a, Ctx ctx);
    Glyph surdFor(double fit, double px, double* nominal, bool* small) const;
    TexBox withIndex(TexBox root, const TexList& indexList, double px);
    TexBox delimited(const TexAtom& a, Ctx ctx);
    TexBox delimiter(char32_t code, double total, Ctx ctx);
    std::optional<TexBox> stackedDelimiter(char32_t code, double total, double px) const;
    static TexBox stackPieces(const Glyph& rep, const std::optional<Glyph>& top, const std::optional<Glyph>& middle,
                              const std::optional<Glyph>& bottom, double total, double px);
    TexBox accent(const TexAtom& a, Ctx ctx);
    TexBox stack(const TexAtom& a, Ctx ctx);
    TexBox array(const TexAtom& a, Ctx ctx);
    TexBox text(const QString& text, TexFace face, Ctx ctx);
    TexBox more(const TexAtom& a, Ctx ctx);
    TexBox rule(const TexAtom& a, Ctx ctx);
    TexBox phantom(const TexAtom& a, Ctx ctx);
    TexBox raise(const TexAtom& a, Ctx ctx);
    TexBox boxed(const TexAtom& a, Ctx ctx);
    TexBox cancel(const TexAtom& a, Ctx ctx);
    TexBox brace(const TexAtom& a, Ctx ctx);
    TexBox wideArrow(const TexAtom& a, Ctx ctx);
    TexBox xarrow(const TexAtom& a, Ctx ctx);
    // An arrow of the given width drawn with lines, its middle on y = 0.
    TexBox arrowShape(char32_t code, double width, double px);

    std::optional<Glyph> glyph(TexFace face, char32_t code, double px, bool fallback) const;
    Glyph requireGlyph(TexFace face, char32_t code, double px) const;
    static TexBox glyphBox(const Glyph& g, double scaleX = 1, double scaleY = 1);

    double base_;
    double scale_ = 1; // the size commands' factor
    double middleTotal_ = 0; // the height of the \middle delimiters of the innermost \left…\right
    int depth_ = 0;
};

} // namespace quillory
