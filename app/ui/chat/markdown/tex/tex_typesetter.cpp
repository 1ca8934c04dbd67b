#include "ui/chat/markdown/tex/tex_typesetter.h"

#include "ui/chat/markdown/tex/math_fonts.h"
#include "ui/chat/markdown/tex/tex_symbols.h"

#include <QHash>
#include <QPainterPathStroker>
#include <QTransform>

#include <unordered_map>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// TeX's math font parameters, in em of the current size.
constexpr double kXHeight = 0.431;
constexpr double kNum1 = 0.677, kNum2 = 0.394, kNum3 = 0.444;
constexpr double kDenom1 = 0.686, kDenom2 = 0.345;
constexpr double kSup1 = 0.413, kSup2 = 0.363, kSup3 = 0.289;
constexpr double kSub1 = 0.15, kSub2 = 0.247;
constexpr double kSupDrop = 0.386, kSubDrop = 0.05;
constexpr double kDelim1 = 2.39, kDelim2 = 1.01;
constexpr double kAxis = 0.25;
constexpr double kRule = 0.04;
constexpr double kBigOp1 = 0.111, kBigOp2 = 0.166, kBigOp3 = 0.2, kBigOp4 = 0.6, kBigOp5 = 0.1;
constexpr double kNullDelimiter = 0.12;
constexpr double kScriptSpace = 0.05;
constexpr int kMaxTypesetDepth = 60;
constexpr double kDesignPixels = 1000;

// The space between two atoms, by class (TeX's table): 1 thin, 2 medium,
// 3 thick; negative values apply in display and text style only.
constexpr int kSpacing[8][8] = {
    //  ord op bin rel open close punct inner
    {0, 1, -2, -3, 0, 0, 0, -1},    // ord
    {1, 1, 0, -3, 0, 0, 0, -1},     // op
    {-2, -2, 0, 0, -2, 0, 0, -2},   // bin
    {-3, -3, 0, 0, -3, 0, 0, -3},   // rel
    {0, 0, 0, 0, 0, 0, 0, 0},       // open
    {0, 1, -2, -3, 0, 0, 0, -1},    // close
    {-1, -1, 0, -1, -1, -1, -1, -1}, // punct
    {-1, 1, -2, -3, -1, 0, -1, -1}, // inner
};

TexStyle scriptStyle(TexStyle s)
{
    return s == TexStyle::display || s == TexStyle::text ? TexStyle::script : TexStyle::scriptScript;
}

TexStyle fractionPartStyle(TexStyle s)
{
    switch (s) {
    case TexStyle::display: return TexStyle::text;
    case TexStyle::text: return TexStyle::script;
    default: return TexStyle::scriptScript;
    }
}

bool isScript(TexStyle s)
{
    return s == TexStyle::script || s == TexStyle::scriptScript;
}

// Letters of the math italic faces carry their italic correction in their
// width; the text italic of \mathit does not.
bool slanted(TexFace f)
{
    return f == TexFace::mathItalic || f == TexFace::mathBoldItalic;
}

// The italic corrections of the math italic letters, in em: a font property
// of TeX's math italic (cmmi10, cmmib10 bold) that the TrueType faces do not carry. A
// letter's overhanging ink is less than its correction (f, V, P), and the
// spacing of formulas follows the correction. Letters not listed have none.
std::optional<double> mathItalicCorrection(char32_t code, bool bold)
{
    static const QHash<char32_t, double> boldMap{
        {'B', 0.04835}, {'C', 0.06979}, {'D', 0.03194}, {'E', 0.05451}, {'F', 0.15972}, {'H', 0.08229},
        {'I', 0.07778}, {'J', 0.10069}, {'K', 0.06979}, {'M', 0.11424}, {'N', 0.11424}, {'O', 0.03194},
        {'P', 0.15972}, {'R', 0.00421}, {'S', 0.05382}, {'T', 0.15972}, {'U', 0.11424}, {'V', 0.25555},
        {'W', 0.15972}, {'X', 0.07778}, {'Y', 0.25555}, {'Z', 0.06979}, {'f', 0.11042}, {'g', 0.03704}, {'j', 0.0622},
        {'k', 0.01852}, {'l', 0.0088}, {'q', 0.03704}, {'r', 0.03194}, {'v', 0.03704}, {'w', 0.02778}, {'y', 0.03704},
        {'z', 0.04213}, {0x393, 0.15972}, {0x398, 0.03194}, {0x39E, 0.07458}, {0x3A0, 0.08229}, {0x3A3, 0.05451},
        {0x3A5, 0.15972}, {0x3A8, 0.11653}, {0x3A9, 0.04835}, {0x3B2, 0.03403}, {0x3B3, 0.06389}, {0x3B4, 0.03819},
        {0x3B6, 0.06215}, {0x3B7, 0.03704}, {0x3B8, 0.03194}, {0x3BD, 0.06898}, {0x3BE, 0.03021}, {0x3C0, 0.03704},
        {0x3C2, 0.07917}, {0x3C3, 0.03704}, {0x3C4, 0.13472}, {0x3C5, 0.03704}, {0x3C8, 0.03704}, {0x3C9, 0.03704},
        {0x3D6, 0.03194},
    };
    static const QHash<char32_t, double> map{
        {'B', 0.05017}, {'C', 0.07153}, {'D', 0.02778}, {'E', 0.05764}, {'F', 0.13889}, {'H', 0.08125},
        {'I', 0.07847}, {'J', 0.09618}, {'K', 0.07153}, {'M', 0.10903}, {'N', 0.10903}, {'O', 0.02778},
        {'P', 0.13889}, {'R', 0.00773}, {'S', 0.05764}, {'T', 0.13889}, {'U', 0.10903}, {'V', 0.22222},
        {'W', 0.13889}, {'X', 0.07847}, {'Y', 0.22222}, {'Z', 0.07153}, {'f', 0.10764}, {'g', 0.03588},
        {'j', 0.05724}, {'k', 0.03148}, {'l', 0.01968}, {'q', 0.03588}, {'r', 0.02778}, {'v', 0.03588},
        {'w', 0.02691}, {'y', 0.03588}, {'z', 0.04398}, {0x393, 0.13889}, {0x398, 0.02778}, {0x39E, 0.07569},
        {0x3A0, 0.08125}, {0x3A3, 0.05764}, {0x3A5, 0.13889}, {0x3A8, 0.11}, {0x3A9, 0.05017}, {0x3B1, 0.0037},
        {0x3B2, 0.05278}, {0x3B3, 0.05556}, {0x3B4, 0.03785}, {0x3B6, 0.07378}, {0x3B7, 0.03588}, {0x3B8, 0.02778},
        {0x3BD, 0.06366}, {0x3BE, 0.04601}, {0x3C0, 0.03588}, {0x3C2, 0.07986}, {0x3C3, 0.03588}, {0x3C4, 0.1132},
        {0x3C5, 0.03588}, {0x3C8, 0.03588}, {0x3C9, 0.03588}, {0x3D6, 0.02778},
    };
    const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= 0x391 && code <= 0x3F6);
    if (!letter)
        return std::nullopt;
    return (bold ? boldMap : map).value(code, 0.0);
}

// The few glyphs of TeX's upright faces (cmr10, cmbx10) with an italic
// correction: the partial sign's and f's overhang are spaced with it.
double uprightItalicCorrection(char32_t code, bool bold)
{
    static const QHash<char32_t, std::pair<double, double>> map{
        {'V', {0.01389, 0.01597}}, {'W', {0.01389, 0.01597}}, {'Y', {0.025, 0.02875}}, {'f', {0.07778, 0.10903}},
        {'g', {0.01389, 0.01597}}, {'v', {0.01389, 0.01597}}, {'w', {0.01389, 0.01597}}, {'y', {0.01389, 0.01597}},
        {0x2013, {0.02778, 0.03194}}, {0x2014, {0.02778, 0.03194}}, {0x2202, {0.05556, 0.06389}},
    };
    const auto it = map.constFind(code);
    return it == map.constEnd() ? 0.0 : bold ? it->second : it->first;
}

// The italic corrections of the capitals of TeX's calligraphic (cmsy10)
// and script faces, in em.
double capitalItalicCorrection(TexFace face, char32_t code)
{
    static const QHash<char32_t, double> calligraphic{
        {'B', 0.03041}, {'C', 0.05834}, {'D', 0.02778}, {'E', 0.08944}, {'F', 0.09931}, {'G', 0.0593}, {'H', 0.00965},
        {'I', 0.07382}, {'J', 0.18472}, {'K', 0.01445}, {'N', 0.14736}, {'O', 0.02778}, {'P', 0.08222}, {'S', 0.075},
        {'T', 0.25417}, {'U', 0.09931}, {'V', 0.08222}, {'W', 0.08222}, {'X', 0.14643}, {'Y', 0.08222},
        {'Z', 0.07944},
    };
    static const QHash<char32_t, double> script{
        {'A', 0.22925}, {'B', 0.04087}, {'C', 0.1689}, {'D', 0.09371}, {'E', 0.18583}, {'F', 0.13634}, {'G', 0.17322},
        {'H', 0.29694}, {'I', 0.19189}, {'J', 0.19189}, {'K', 0.31259}, {'L', 0.19189}, {'M', 0.15981}, {'N', 0.3525},
        {'O', 0.08078}, {'P', 0.08078}, {'Q', 0.03305}, {'R', 0.06259}, {'S', 0.19189}, {'T', 0.29087},
        {'U', 0.25815}, {'V', 0.27523}, {'W', 0.27523}, {'X', 0.26006}, {'Y', 0.2939}, {'Z', 0.24037},
    };
    if (face == TexFace::caligraphic)
        return calligraphic.value(code, 0.0);
    if (face == TexFace::script)
        return script.value(code, 0.0);
    return 0.0;
}

// The equals sign's box, which TeX's fonts give the horizontal arrows: the
// heads reach past it, and formulas are spaced as if they did not.
bool hasEqualsBox(char32_t code)
{
    return code == 0x2190 || code == 0x2192 || code == 0x2194 || code == 0x21D0 || code == 0x21D2 || code == 0x21D4
           || code == 0x21BC || code == 0x21BD || code == 0x21C0 || code == 0x21C1;
}

// The box, in em, TeX gives the arrows it builds of two pieces (the long
// arrows, maps-to, the hooked arrows): a minus sign's height, a hair deep.
std::optional<std::pair<double, double>> joinedArrowBox(char32_t code)
{
    if (code >= 0x27F8 && code <= 0x27FA)
        return std::pair{0.525, 0.024};
    if ((code >= 0x27F5 && code <= 0x27F7) || code == 0x21A6 || code == 0x27FC || code == 0x21A9 || code == 0x21AA)
        return std::pair{0.511, 0.011};
    return std::nullopt;
}

// The box, in em, TeX's AMS font gives a relation whose ink it does not
// follow: the ring in the equals sign stands on the baseline as tall as a
// capital, though its ink reaches only the upper bar.
std::optional<std::pair<double, double>> amsRelationBox(char32_t code)
{
    if (code == 0x2256)
        return std::pair{0.69224, 0.0};
    return std::nullopt;
}

// The plus sign's box, which TeX's fonts give the binary operators drawn
// about the axis, so that a formula's extent does not depend on how thin
// their strokes are.
bool hasPlusBox(char32_t code)
{
    return code == '+' || code == 0x2212 || code == 0xD7 || code == 0xB1 || code == 0x2213 || code == 0xF7;
}

// The pieces of a delimiter built taller than its largest glyph (Size4 or,
// for bars, Size1): top, middle, bottom and the extender between them.
struct Extensible {
    char32_t top, middle, bottom, repeat;
    TexFace face;
};

std::optional<Extensible> extensible(char32_t code)
{
    switch (code) {
    case '(': return Extensible{0x239B, 0, 0x239D, 0x239C, TexFace::size4};
    case ')': return Extensible{0x239E, 0, 0x23A0, 0x239F, TexFace::size4};
    case '[': return Extensible{0x23A1, 0, 0x23A3, 0x23A2, TexFace::size4};
    case ']': return Extensible{0x23A4, 0, 0x23A6, 0x23A5, TexFace::size4};
    case 0x230A: return Extensible{0x23A2, 0, 0x23A3, 0x23A2, TexFace::size4};
    case 0x230B: return Extensible{0x23A5, 0, 0x23A6, 0x23A5, TexFace::size4};
    case 0x2308: return Extensible{0x23A1, 0, 0x23A2, 0x23A2, TexFace::size4};
    case 0x2309: return Extensible{0x23A4, 0, 0x23A5, 0x23A5, TexFace::size4};
    case '{': return Extensible{0x23A7, 0x23A8, 0x23A9, 0x23AA, TexFace::size4};
    case '}': return Extensible{0x23AB, 0x23AC, 0x23AD, 0x23AA, TexFace::size4};
    case '|': return Extensible{0, 0, 0, 0x2223, TexFace::size1};
    case 0x2225: return Extensible{0, 0, 0, 0x2225, TexFace::size1};
    default: return std::nullopt;
    }
}

// Size fonts draw a plain bar as the divides sign.
char32_t sizedCode(char32_t code, TexFace face)
{
    if (face != TexFace::main && code == '|')
        return 0x2223;
    return code;
}

// A box between its left and right delimiters, side by side on one baseline.
TexBox betweenDelimiters(const TexBox& left, const TexBox& body, const TexBox& right)
{
    TexBox out;
    out.add(left, 0, 0);
    out.add(body, left.width, 0);
    out.add(right, left.width + body.width, 0);
    out.width = left.width + body.width + right.width;
    return out;
}

// An array's cells laid out in a grid from its top left corner, then set
// with its middle on the axis.
struct ArrayGrid {
    const TexAtom& a;
    double px;
    const std::vector<double>& widths;
    std::vector<double> xs;
    std::vector<double> boundaries; // where a vertical rule goes
    double width = 0;
    std::vector<double> rowTops;
    double total = 0;
    TexBox box;

    char16_t alignOf(std::size_t c) const
    {
        if (a.aligned)
            return c % 2 == 0 ? u'r' : u'l';
        return a.columns.isEmpty() ? u'c' : a.columns[qsizetype(std::min<std::size_t>(c, std::size_t(a.columns.size()) - 1))].unicode();
    }

    void placeColumns()
    {
        const std::size_t columns = widths.size();
        xs.assign(columns, 0);
        boundaries.assign(columns + 1, 0);
        const double pad = a.outerPadding ? a.columnGap * px / 2 : 0;
        double x = pad;
        for (std::size_t c = 0; c < columns; ++c) {
            if (c > 0) {
                const double gap = a.aligned ? (c % 2 == 1 || a.variant == 3 ? 0 : 1.0 * px) : a.columnGap * px;
                boundaries[c] = x + gap / 2;
                x += gap;
            }
            xs[c] = x;
            x += widths[c];
        }
        width = x + pad;
        boundaries[columns] = width;
    }

    void placeRows(const std::vector<std::vector<TexBox>>& boxes, double strutHeight, double strutDepth)
    {
        const double jot = a.aligned || a.variant == 2 ? 0.3 * px : 0;
        double top = 0;
        for (std::size_t r = 0; r < boxes.size(); ++r) {
            rowTops.push_back(top);
            double h = strutHeight;
            double d = strutDepth;
            for (const TexBox& b : boxes[r]) {
                h = std::max(h, b.height);
                d = std::max(d, b.depth);
            }
            const double baseline = top + h;
            for (std::size_t c = 0; c < boxes[r].size(); ++c) {
                const TexBox& b = boxes[r][c];
                const char16_t align = alignOf(c);
                const double cx = align == u'l' ? xs[c] : align == u'r' ? xs[c] + widths[c] - b.width : xs[c] + (widths[c] - b.width) / 2;
                box.add(b, cx, -baseline);
            }
            const double extra = r < a.rowGaps.size() ? a.rowGaps[r] * px : 0;
            top = baseline + d + (r + 1 < boxes.size() ? jot + extra : 0);
        }
        total = top;
    }

    // Rules between columns and rows, over the whole grid.
    void drawRules()
    {
        const double rule = kRule * px;
        const std::size_t columns = widths.size();
        auto vertical = [&](const std::vector<int>& at, bool dashed) {
            for (const int c : at) {
                if (c < 0 || std::size_t(c) > columns)
                    continue;
                const double bx = std::clamp(boundaries[std::size_t(c)], rule / 2, width - rule / 2);
                box.addLine(QPointF(bx, 0), QPointF(bx, total), rule, dashed);
            }
        };
        vertical(a.ruleColumns, false);
        vertical(a.dashedRuleColumns, true);
        auto horizontal = [&](const std::vector<int>& at, bool dashed) {
            for (const int r : at) {
                if (r < 0 || std::size_t(r) > rowTops.size())
                    continue;
                const double by = std::clamp(std::size_t(r) == rowTops.size() ? total : rowTops[std::size_t(r)], rule / 2,
                                             total - rule / 2);
                box.addLine(QPointF(0, by), QPointF(width, by), rule, dashed);
            }
        };
        horizontal(a.ruleRows, false);
        horizontal(a.dashedRuleRows, true);
    }

    // The grid's middle goes on the axis.
    TexBox onAxis() const
    {
        TexBox out;
        for (TexItem item : box.items) {
            const QPointF shift(0, -kAxis * px - total / 2);
            item.at += shift;
            item.to += shift;
            item.rect.translate(shift);
            out.items.push_back(item);
        }
        out.width = width;
        out.height = kAxis * px + total / 2;
        out.depth = total / 2 - kAxis * px;
        return out;
    }
};

} // namespace

double TexTypesetter::size(TexStyle style) const
{
    switch (style) {
    case TexStyle::script: return base_ * scale_ * 0.7;
    case TexStyle::scriptScript: return base_ * scale_ * 0.5;
    default: return base_ * scale_;
    }
}

TexBox TexTypesetter::layout(const TexList& atoms, TexStyle style)
{
    return list(atoms, Ctx{style, false});
}

std::optional<TexTypesetter::Glyph> TexTypesetter::glyph(TexFace face, char32_t code, double px, bool fallback) const
{
    MathFonts& fonts = MathFonts::instance();
    const QRawFont* font = nullptr;
    if (fallback) {
        font = fonts.fontFor(face, code, px);
    } else {
        const QRawFont& f = fonts.font(face, px);
        if (f.isValid() && f.supportsCharacter(uint(code)))
            font = &f;
    }
    if (!font)
        return std::nullopt;
    // Glyph metrics repeat all the time (every "x", every "=") and the font
    // pointers live as long as the program: remember them.
    struct Key {
        const QRawFont* font;
        char32_t code;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return ::qHash(quintptr(k.font)) ^ ::qHash(quint32(k.code)); }
    };
    static std::unordered_map<Key, Glyph, KeyHash> cache;
    const Key key{font, code};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const QString text = QString::fromUcs4(&code, 1);
    const QList<quint32> indexes = font->glyphIndexesForString(text);
    if (indexes.size() != 1 || indexes.front() == 0)
        return std::nullopt;
    Glyph g;
    g.font = font;
    g.index = indexes.front();
    // Metrics at the pixel size are hinted to whole pixels; a formula adds up
    // dozens of them, so they are read unhinted at a large size and scaled.
    QRawFont design(*font);
    design.setPixelSize(kDesignPixels);
    const double scale = font->pixelSize() / kDesignPixels;
    const QList<QPointF> advances = design.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
    g.advance = advances.isEmpty() ? 0 : advances.front().x() * scale;
    const QRectF ink = design.boundingRect(g.index);
    g.ink = QRectF(ink.x() * scale, ink.y() * scale, ink.width() * scale, ink.height() * scale);
    cache.emplace(key, g);
    return g;
}

TexTypesetter::Glyph TexTypesetter::requireGlyph(TexFace face, char32_t code, double px) const
{
    const std::optional<Glyph> g = glyph(face, code, px, true);
    if (!g)
        throw TexError("a character no font draws");
    return *g;
}

TexBox TexTypesetter::glyphBox(const Glyph& g, double scaleX, double scaleY)
{
    TexBox box;
    box.width = g.advance * scaleX;
    box.height = std::max(0.0, -g.ink.top() * scaleY);
    box.depth = std::max(0.0, g.ink.bottom() * scaleY);
    TexItem item;
    item.type = TexItem::Type::glyph;
    item.font = g.font;
    item.glyph = g.index;
    item.scaleX = scaleX;
    item.scaleY = scaleY;
    box.items.push_back(item);
    return box;
}

// One laid out atom of a list, or a space, before the list is joined.
struct TexTypesetter::Piece {
    TexClass cls;
    TexBox box;
    bool space;
    TexStyle style;
};

TexBox TexTypesetter::list(const TexList& atoms, Ctx ctx)
{
    if (++depth_ > kMaxTypesetDepth)
        throw TexError("formula nested too deeply");
    std::vector<Piece> laid = pieces(atoms, ctx);
    settleBinaries(laid);
    TexBox out = join(laid);
    --depth_;
    return out;
}

std::vector<TexTypesetter::Piece> TexTypesetter::pieces(const TexList& atoms, Ctx ctx)
{
    std::vector<Piece> pieces;
    pieces.reserve(atoms.size());
    for (const TexAtom& a : atoms) {
        if (a.kind == TexAtom::Kind::style) {
            ctx.style = a.style;
            continue;
        }
        if (a.kind == TexAtom::Kind::space) {
            TexBox b;
            b.width = (a.variant == 1 && ctx.style != TexStyle::display ? a.em2 : a.em) * em(ctx);
            pieces.push_back({TexClass::ord, std::move(b), true, ctx.style});
            continue;
        }
        TexClass cls = a.cls;
        TexBox b = atom(a, ctx, &cls);
        // Upright glyphs side by side of one face and class are one run of
        // text, with the italic correction at its end only (KaTeX joins
        // them so, bold math italic too); math italic letters keep each
        // its own.
        const TexAtom* before = &a == atoms.data() ? nullptr : &a - 1;
        if (before && before->kind == TexAtom::Kind::symbol && a.kind == TexAtom::Kind::symbol && !before->sub
            && !before->sup && !a.sub && !a.sup && before->face == a.face && before->cls == a.cls
            && a.face != TexFace::mathItalic && !pieces.empty() && !pieces.back().space) {
            TexBox& last = pieces.back().box;
            last.width -= last.italic;
            last.italic = 0;
        }
        pieces.push_back({cls, std::move(b), false, ctx.style});
    }
    return pieces;
}

// A binary operator with nothing to combine on one side is ordinary.
void TexTypesetter::settleBinaries(std::vector<Piece>& pieces)
{
    int prev = -1;
    for (int i = 0; i < int(pieces.size()); ++i) {
        Piece& p = pieces[std::size_t(i)];
        if (p.space)
            continue;
        if (p.cls == TexClass::bin) {
            const TexClass before = prev < 0 ? TexClass::bin : pieces[std::size_t(prev)].cls;
            if (prev < 0 || before == TexClass::bin || before == TexClass::op || before == TexClass::rel
                || before == TexClass::open || before == TexClass::punct)
                p.cls = TexClass::ord;
        }
        if ((p.cls == TexClass::rel || p.cls == TexClass::close || p.cls == TexClass::punct) && prev >= 0
            && pieces[std::size_t(prev)].cls == TexClass::bin)
            pieces[std::size_t(prev)].cls = TexClass::ord;
        prev = i;
    }
    if (prev >= 0 && pieces[std::size_t(prev)].cls == TexClass::bin)
        pieces[std::size_t(prev)].cls = TexClass::ord;
}

// The pieces side by side, with the space their classes put between them.
TexBox TexTypesetter::join(const std::vector<Piece>& pieces) const
{
    TexBox out;
    double x = 0;
    int prev = -1;
    for (int i = 0; i < int(pieces.size()); ++i) {
        const Piece& p = pieces[std::size_t(i)];
        if (p.space) {
            x += p.box.width;
            continue;
        }
        if (prev >= 0) {
            const int s = kSpacing[int(pieces[std::size_t(prev)].cls)][int(p.cls)];
            if (s > 0 || (s < 0 && !isScript(p.style))) {
                static const double mu[] = {0, 3, 4, 5};
                x += mu[std::abs(s)] / 18.0 * size(p.style);
            }
        }
        out.add(p.box, x, 0);
        x += p.box.width;
        prev = i;
    }
    // Negative space may leave a group narrower than nothing, as in TeX
    // (\mathrel{\mkern-1.2mu} pulls its neighbours together).
    out.width = x;
    if (!pieces.empty() && pieces.size() == 1 && !pieces.front().space)
        out.italic = pieces.front().box.italic;
    return out;
}

TexBox TexTypesetter::atom(const TexAtom& a, Ctx ctx, TexClass* cls)
{
    switch (a.kind) {
    case TexAtom::Kind::symbol:
        return symbolAtom(a, ctx);
    case TexAtom::Kind::group:
        return group(a, ctx);
    case TexAtom::Kind::fraction:
        // TeX spaces a fraction as an inner atom; KaTeX, whose spacing we
        // follow, as an ordinary one.
        *cls = TexClass::ord;
        return scripts(fraction(a, ctx), a, ctx, false);
    case TexAtom::Kind::radical:
        return scripts(radical(a, ctx), a, ctx, false);
    case TexAtom::Kind::delimited:
        return scripts(delimited(a, ctx), a, ctx, false);
    case TexAtom::Kind::bigDelimiter:
        return scripts(bigDelimiter(a, ctx), a, ctx, false);
    case TexAtom::Kind::text:
        return scripts(text(a.text, a.face, ctx), a, ctx, false);
    case TexAtom::Kind::accent:
        return scripts(accent(a, ctx), a, ctx, false);
    case TexAtom::Kind::overline:
    case TexAtom::Kind::underline:
        return scripts(line(a, ctx), a, ctx, false);
    case TexAtom::Kind::stack:
        return scripts(stack(a, ctx), a, ctx, false);
    case TexAtom::Kind::array:
        return scripts(array(a, ctx), a, ctx, false);
    case TexAtom::Kind::opName:
        return operatorName(a, ctx);
    case TexAtom::Kind::brace:
        return braceWithScript(a, ctx);
    case TexAtom::Kind::sizing:
    case TexAtom::Kind::rule:
    case TexAtom::Kind::phantom:
    case TexAtom::Kind::lap:
    case TexAtom::Kind::raise:
    case TexAtom::Kind::boxed:
    case TexAtom::Kind::cancel:
    case TexAtom::Kind::wideArrow:
    case TexAtom::Kind::xarrow:
        return scripts(more(a, ctx), a, ctx, false);
    case TexAtom::Kind::space:
    case TexAtom::Kind::style:
        break;
    }
    return {};
}

TexBox TexTypesetter::symbolAtom(const TexAtom& a, Ctx ctx)
{
    TexBox b = symbol(a, ctx);
    const bool display = ctx.style == TexStyle::display;
    if (a.largeOp && (a.limits == TexAtom::Limits::limits || (display && a.limits == TexAtom::Limits::automatic)))
        return limits(std::move(b), a, ctx);
    // The lower script of a slanted operator tucks under its overhang.
    return scripts(std::move(b), a, ctx, !a.largeOp, a.largeOp);
}

TexBox TexTypesetter::group(const TexAtom& a, Ctx ctx)
{
    TexBox b = list(a.body, ctx);
    if (a.tag) {
        // The tag after the formula, a quad and a half away.
        const TexBox tag = list(*a.tag, Ctx{TexStyle::text, false});
        const double x = b.width + 1.5 * em(ctx);
        b.add(tag, x, 0);
        b.width = x + tag.width;
    }
    // \mathop{...}\limits sets its scripts as limits; as in KaTeX, only
    // when told, in display style too.
    if (a.cls == TexClass::op && !a.tag && a.limits == TexAtom::Limits::limits)
        return limits(std::move(b), a, ctx);
    const bool single = a.body.size() == 1 && a.body.front().kind == TexAtom::Kind::symbol;
    return scripts(std::move(b), a, ctx, single);
}

TexBox TexTypesetter::bigDelimiter(const TexAtom& a, Ctx ctx)
{
    if (a.bigSize == 0) {
        // \middle: as tall as the delimiters around it, once they are known.
        const double total = middleTotal_ > 0 ? middleTotal_ : 0;
        return delimiter(a.code, total, ctx);
    }
    // \big to \Bigg are the glyphs of the four size faces.
    static const TexFace faces[] = {TexFace::size1, TexFace::size1, TexFace::size2, TexFace::size3, TexFace::size4};
    const TexFace face = faces[std::clamp(a.bigSize, 1, 4)];
    const double px = em(ctx);
    if (const std::optional<Glyph> g = glyph(face, sizedCode(a.code, face), px, false)) {
        const TexBox b = glyphBox(*g);
        TexBox c;
        c.add(b, 0, kAxis * px - (b.height - b.depth) / 2);
        c.width = b.width;
        return c;
    }
    static const double heights[] = {0, 1.2, 1.8, 2.4, 3.0};
    return delimiter(a.code, heights[std::clamp(a.bigSize, 1, 4)] * px, ctx);
}

TexBox TexTypesetter::line(const TexAtom& a, Ctx ctx)
{
    TexBox body = list(a.body, Ctx{ctx.style, true});
    const double t = kRule * em(ctx);
    TexBox out;
    out.add(body, 0, 0);
    if (a.kind == TexAtom::Kind::overline) {
        out.addRule(0, -(body.height + 4 * t), body.width, t);
        out.height = body.height + 5 * t;
    } else {
        out.addRule(0, body.depth + 3 * t, body.width, t);
        out.depth = body.depth + 5 * t;
    }
    out.width = body.width;
    return out;
}

TexBox TexTypesetter::operatorName(const TexAtom& a, Ctx ctx)
{
    TexBox b = a.body.empty() ? text(a.text, TexFace::main, ctx) : list(a.body, ctx);
    if (a.body.empty() && !a.text.isEmpty()) {
        // The name's last letter keeps its italic correction (dif\/f).
        b.italic = uprightItalicCorrection(a.text.back().unicode(), false) * em(ctx);
        b.width += b.italic;
    }
    const bool display = ctx.style == TexStyle::display;
    if (a.limits == TexAtom::Limits::limits || (display && a.limits == TexAtom::Limits::automatic))
        return limits(std::move(b), a, ctx);
    return scripts(std::move(b), a, ctx, false);
}

// The script of a brace goes above or below it, as an operator's limits do.
TexBox TexTypesetter::braceWithScript(const TexAtom& a, Ctx ctx)
{
    TexBox b = brace(a, ctx);
    if (!a.sub && !a.sup)
        return b;
    const double px = em(ctx);
    TexBox out;
    const std::optional<TexList>& script = a.over ? a.sup : a.sub;
    if (!script)
        return scripts(std::move(b), a, ctx, false);
    const TexBox s = list(*script, Ctx{scriptStyle(ctx.style), !a.over || ctx.cramped});
    const double w = std::max(b.width, s.width);
    out.add(b, (w - b.width) / 2, 0);
    if (a.over)
        out.add(s, (w - s.width) / 2, b.height + 0.2 * px + s.depth);
    else
        out.add(s, (w - s.width) / 2, -(b.depth + 0.2 * px + s.height));
    out.width = w;
    return out;
}

TexBox TexTypesetter::more(const TexAtom& a, Ctx ctx)
{
    switch (a.kind) {
    case TexAtom::Kind::sizing: {
        const double saved = scale_;
        scale_ = std::clamp(scale_ * a.em, 0.2, 5.0);
        TexBox b = list(a.body, ctx);
        scale_ = saved;
        return b;
    }
    case TexAtom::Kind::rule:
        return rule(a, ctx);
    case TexAtom::Kind::phantom:
        return phantom(a, ctx);
    case TexAtom::Kind::lap: {
        const TexBox b = list(a.body, ctx);
        TexBox out;
        out.add(b, a.variant == 0 ? -b.width : a.variant == 2 ? -b.width / 2 : 0, 0);
        out.width = 0;
        return out;
    }
    case TexAtom::Kind::raise:
        return raise(a, ctx);
    case TexAtom::Kind::boxed:
        return boxed(a, ctx);
    case TexAtom::Kind::cancel:
        return cancel(a, ctx);
    case TexAtom::Kind::wideArrow:
        return wideArrow(a, ctx);
    case TexAtom::Kind::xarrow:
        return xarrow(a, ctx);
    default:
        return {};
    }
}

TexBox TexTypesetter::rule(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    TexBox b;
    b.width = std::max(0.0, a.em * px);
    const double top = (a.em2 + a.em3) * px;
    const double bottom = a.em3 * px;
    b.addRule(0, -top, b.width, std::max(0.0, top - bottom));
    b.height = std::max(0.0, top);
    b.depth = std::max(0.0, -bottom);
    return b;
}

TexBox TexTypesetter::phantom(const TexAtom& a, Ctx ctx)
{
    TexBox b = list(a.body, ctx);
    if (a.variant <= 2)
        b.items.clear();
    if (a.variant == 1)
        b.height = b.depth = 0;
    if (a.variant == 2)
        b.width = 0;
    if (a.variant == 3 || a.variant == 4)
        b.height = 0;
    if (a.variant == 3 || a.variant == 5)
        b.depth = 0;
    return b;
}

TexBox TexTypesetter::raise(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const TexBox b = list(a.body, ctx);
    TexBox out;
    const double up = a.variant == 1 ? kAxis * px - (b.height - b.depth) / 2 : a.em * px;
    out.add(b, 0, up);
    out.width = b.width;
    out.height = std::max(0.0, b.height + up);
    out.depth = std::max(0.0, b.depth - up);
    return out;
}

TexBox TexTypesetter::boxed(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const double t = kRule * px;
    const TexBox b = list(a.body, a.wide ? Ctx{TexStyle::display, ctx.cramped} : ctx);
    const double padX = 0.3 * px;
    const double padY = a.variant == 1 ? 0.3 * px : 0.34 * px;
    TexBox out;
    out.add(b, padX, 0);
    out.width = b.width + 2 * padX;
    out.height = b.height + padY;
    out.depth = b.depth + padY;
    if (a.variant != 1) {
        const double top = -out.height;
        const double h = out.height + out.depth;
        out.addRule(0, top, out.width, t);
        out.addRule(0, out.depth - t, out.width, t);
        out.addRule(0, top, t, h);
        out.addRule(out.width - t, top, t, h);
    }
    return out;
}

TexBox TexTypesetter::cancel(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const double t = kRule * px;
    TexBox b = list(a.body, ctx);
    const double top = -b.height;
    const double bottom = b.depth;
    if (a.variant == 3) {
        const double y = -kAxis * px;
        b.addLine(QPointF(0, y), QPointF(b.width, y), 0.08 * px);
        return b;
    }
    // A hairline of the rule's width would fade to grey at text sizes.
    const double pen = std::max(t, 1.0);
    if (a.variant == 0 || a.variant == 2)
        b.addLine(QPointF(0, bottom), QPointF(b.width, top), pen);
    if (a.variant == 1 || a.variant == 2)
        b.addLine(QPointF(0, top), QPointF(b.width, bottom), pen);
    return b;
}

TexBox TexTypesetter::brace(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const TexBox body = list(a.body, ctx);
    const double w = std::max(body.width, 1.6 * px);
    // A brace of two halves, its tip in the middle, in the 0.548 em below a
    // gap of 0.1 em that TeX gives it, drawn as a filled outline.
    const double gap = 0.1 * px;
    const double h = 0.45 * px;
    const double thick = 0.1 * px;
    QPainterPath path;
    const double r = std::min(h * 0.8, w / 4);
    // Drawn for an under-brace (opening downwards, tip below), then flipped for over.
    auto half = [&](double x0, double x1, bool left) {
        const double dir = left ? 1 : -1;
        QPainterPath p;
        p.moveTo(x0, 0);
        p.quadTo(x0, h / 2, x0 + dir * r, h / 2);
        p.lineTo(x1 - dir * r, h / 2);
        p.quadTo(x1, h / 2, x1, h);
        p.quadTo(x1, h / 2 + thick, x1 - dir * r, h / 2 + thick);
        p.lineTo(x0 + dir * r, h / 2 + thick);
        p.quadTo(x0 + dir * thick, h / 2 + thick, x0 + dir * thick * 0.3, 0);
        p.closeSubpath();
        return p;
    };
    path.addPath(half(0, w / 2, true));
    path.addPath(half(w, w / 2, false));
    TexBox out;
    out.add(body, (w - body.width) / 2, 0);
    out.width = w;
    QTransform place;
    if (a.over) {
        place.translate(0, -(body.height + gap + h));
        place.scale(1, -1);
        place.translate(0, -h);
        out.height = body.height + 0.648 * px;
    } else {
        place.translate(0, body.depth + gap);
        out.depth = body.depth + 0.648 * px;
    }
    out.addPath(place.map(path));
    return out;
}

TexBox TexTypesetter::arrowShape(char32_t code, double width, double px)
{
    const double pen = kRule * px;
    const double head = 0.26 * px;
    const double spread = 0.19 * px;
    TexBox out;
    out.width = width;
    const bool left = code == 0x2190 || code == 0x21D0 || code == 0x2194 || code == 0x21D4 || code == 0x21BC
                      || code == 0x21BD || code == 0x21A9 || code == 0x219E || code == 0x21CB || code == 0x21C4;
    const bool right = code != 0x2190 && code != 0x21D0 && code != 0x21BC && code != 0x21BD && code != 0x21A9
                       && code != 0x219E && code != '=';
    const bool twin = code == 0x21D2 || code == 0x21D0 || code == 0x21D4 || code == '=';
    const double lines = twin ? 0.13 * px : 0;
    for (const double y : twin ? std::vector<double>{-lines, lines} : std::vector<double>{0})
        out.addLine(QPointF(left ? pen : 0, y), QPointF(right ? width - pen : width, y), pen);
    auto tip = [&](double x, double dir) {
        const double back = x - dir * head;
        const bool upperOnly = code == 0x21C0 || code == 0x21BC;
        const bool lowerOnly = code == 0x21C1 || code == 0x21BD;
        if (!lowerOnly)
            out.addLine(QPointF(x, 0), QPointF(back, -spread - lines), pen);
        if (!upperOnly)
            out.addLine(QPointF(x, 0), QPointF(back, spread + lines), pen);
    };
    if (right)
        tip(width - pen / 2, 1);
    if (left)
        tip(pen / 2, -1);
    if (code == 0x21A6) // maps to: a bar at the start
        out.addLine(QPointF(pen / 2, -spread), QPointF(pen / 2, spread), pen);
    if (code == 0x21AA || code == 0x21A9) {
        // A hook at the tail: half a ring above the shaft.
        const double r = spread * 0.7;
        const bool atLeft = code == 0x21AA;
        const QRectF ring(atLeft ? 0 : width - 2 * r, -2 * r, 2 * r, 2 * r);
        QPainterPath hook;
        hook.arcMoveTo(ring, 270);
        hook.arcTo(ring, 270, atLeft ? -180 : 180);
        QPainterPathStroker stroke;
        stroke.setWidth(pen);
        out.addPath(stroke.createStroke(hook));
    }
    if (code == 0x21A0 || code == 0x219E) // a second head
        tip(code == 0x21A0 ? width - pen / 2 - 0.2 * px : pen / 2 + 0.2 * px, code == 0x21A0 ? 1 : -1);
    out.height = spread + lines + pen;
    out.depth = spread + lines + pen;
    return out;
}

TexBox TexTypesetter::wideArrow(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const TexBox body = list(a.body, Ctx{ctx.style, true});
    const double w = a.variant == 0 ? std::max(body.width, 0.888 * px) : body.width;
    const double extent = a.em * px;
    TexBox out;
    out.add(body, (w - body.width) / 2, 0);
    out.width = w;
    TexBox mark;
    if (a.variant == 0 || a.variant == 3) {
        mark = arrowShape(a.variant == 3 ? char32_t('=') : a.code, w, px);
        if (a.variant == 3) {
            mark = TexBox{};
            mark.width = w;
            const double pen = kRule * px;
            mark.addLine(QPointF(0, 0), QPointF(w, 0), pen);
            mark.addLine(QPointF(pen / 2, -0.12 * px), QPointF(pen / 2, 0.12 * px), pen);
            mark.addLine(QPointF(w - pen / 2, -0.12 * px), QPointF(w - pen / 2, 0.12 * px), pen);
        }
    } else {
        // A bracket, tilde or check stretched over the width, drawn as a line.
        const double pen = kRule * px;
        const double h = extent * 0.45;
        if (a.variant == 1) {
            QPainterPath p;
            p.moveTo(0, h / 2);
            p.quadTo(0, -h / 2, w / 2, -h / 2);
            p.quadTo(w, -h / 2, w, h / 2);
            p.quadTo(w - pen, -h / 2 + pen, w / 2, -h / 2 + pen);
            p.quadTo(pen, -h / 2 + pen, 0, h / 2);
            if (!a.over)
                p = QTransform().scale(1, -1).map(p);
            mark.addPath(p);
        } else if (a.code == 0x2C7) {
            mark.addLine(QPointF(0, -h / 2), QPointF(w / 2, h / 2), pen);
            mark.addLine(QPointF(w / 2, h / 2), QPointF(w, -h / 2), pen);
        } else {
            QPainterPath p;
            p.moveTo(0, h / 4);
            p.cubicTo(w / 4, -h, w * 3 / 4, h, w, -h / 4);
            p.cubicTo(w * 3 / 4, h + 2 * pen, w / 4, -h + 2 * pen, 0, h / 4 + pen);
            mark.addPath(p);
        }
        mark.width = w;
    }
    if (a.over) {
        out.add(mark, 0, body.height + extent / 2);
        out.height = body.height + extent;
    } else {
        out.add(mark, 0, -(body.depth + extent / 2));
        out.depth = body.depth + extent;
    }
    out.height = std::max(out.height, body.height);
    out.depth = std::max(out.depth, body.depth);
    out.width = w;
    return out;
}

TexBox TexTypesetter::xarrow(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const Ctx labelCtx{scriptStyle(ctx.style), false};
    const double labelPx = size(labelCtx.style);
    const TexBox upper = list(a.body, labelCtx);
    const TexBox lower = list(a.second, Ctx{labelCtx.style, true});
    // Half an em of the labels' size on each side of them.
    const double pad = labelPx;
    const double w = std::max({a.em * px, upper.width + pad, a.second.empty() ? 0.0 : lower.width + pad});
    const bool twin = a.code == 0x21D2 || a.code == 0x21D0 || a.code == 0x21D4;
    const double half = (twin ? 0.56 : 0.522) * px / 2;
    const double axis = kAxis * px;
    TexBox arrow = arrowShape(a.code, w, px);
    TexBox out;
    out.add(arrow, 0, axis);
    out.width = w;
    out.height = axis + half + 0.111 * px;
    out.depth = std::max(0.0, half - axis);
    out.add(upper, (w - upper.width) / 2, axis + half + 0.111 * px);
    if (!a.second.empty())
        out.add(lower, (w - lower.width) / 2, axis - half - 0.111 * px - lower.height);
    return out;
}

TexBox TexTypesetter::symbol(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    if (a.largeOp)
        return largeOperator(a, ctx);
    const Glyph g = requireGlyph(a.face, a.code, px);
    TexBox box = glyphBox(g);
    if (const auto joined = joinedArrowBox(a.code); joined && a.face == TexFace::main) {
        box.height = joined->first * px;
        box.depth = joined->second * px;
    }
    if (const auto ams = amsRelationBox(a.code); ams && a.face == TexFace::ams) {
        box.height = ams->first * px;
        box.depth = ams->second * px;
    }
    if (hasEqualsBox(a.code) && a.face == TexFace::main) {
        if (const std::optional<Glyph> equals = glyph(TexFace::main, '=', px, false)) {
            box.height = -equals->ink.top();
            box.depth = std::max(0.0, equals->ink.bottom());
        }
    }
    if (hasPlusBox(a.code) && a.face == TexFace::main) {
        if (const std::optional<Glyph> plus = glyph(TexFace::main, '+', px, false)) {
            box.height = -plus->ink.top();
            box.depth = plus->ink.bottom();
        }
    }
    if (slanted(a.face)) {
        const std::optional<double> correction =
            mathItalicCorrection(a.code, a.face == TexFace::mathBoldItalic);
        box.italic = correction ? *correction * px : std::max(0.0, g.ink.right() - g.advance);
        box.width += box.italic;
    } else if (a.face == TexFace::main || a.face == TexFace::mainBold) {
        box.italic = uprightItalicCorrection(a.code, a.face == TexFace::mainBold) * px;
        box.width += box.italic;
    } else if (a.face == TexFace::caligraphic || a.face == TexFace::script) {
        box.italic = capitalItalicCorrection(a.face, a.code) * px;
        box.width += box.italic;
    }
    if (a.negated)
        negate(box, g, px);
    return box;
}

TexBox TexTypesetter::largeOperator(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const TexFace face = ctx.style == TexStyle::display ? TexFace::size2 : TexFace::size1;
    const std::optional<Glyph> g = glyph(face, a.code, px, false);
    TexBox op = glyphBox(g ? *g : requireGlyph(TexFace::main, a.code, px));
    const Glyph& used = g ? *g : requireGlyph(TexFace::main, a.code, px);
    op.italic = std::max(0.0, used.ink.right() - used.advance);
    // The integral signs' italic correction is TeX's, wider than their
    // ink's overhang: without it the upper limit crowds the sign.
    if (a.code >= 0x222B && a.code <= 0x2230)
        op.italic = (face == TexFace::size2 ? 0.44445 : 0.19445) * px;
    // Big operators sit centred on the axis; a slanted one (the
    // integrals) takes its overhang as width, which its upper limit
    // clears and its lower limit tucks under.
    const double shift = (op.height - op.depth) / 2 - kAxis * px;
    TexBox out;
    out.add(op, 0, -shift);
    out.width = op.width + op.italic;
    out.italic = op.italic;
    // The operators' boxes are an em tall, 1.6 em in display style,
    // about the axis, however much of it the sign's ink fills.
    const double half = (face == TexFace::size2 ? 0.8 : 0.5) * px;
    out.height = std::max(out.height, kAxis * px + half);
    out.depth = std::max(out.depth, half - kAxis * px);
    return out;
}

// The fonts' negation slash, drawn over the symbol from its left edge; a
// line across its ink where no font has the slash.
void TexTypesetter::negate(TexBox& box, const Glyph& g, double px) const
{
    if (const std::optional<Glyph> not_ = glyph(TexFace::main, 0xE020, px, false)) {
        const double width = box.width;
        box.add(glyphBox(*not_), 0, 0);
        box.width = width;
        return;
    }
    TexItem slash;
    slash.type = TexItem::Type::line;
    const double pad = 0.12 * px;
    slash.at = QPointF(g.ink.left() + g.ink.width() * 0.22, std::max(g.ink.bottom(), 0.0) + pad);
    slash.to = QPointF(g.ink.left() + g.ink.width() * 0.78, g.ink.top() - pad);
    slash.width = kRule * px * 1.4;
    box.items.push_back(slash);
    box.height = std::max(box.height, -g.ink.top() + pad);
    box.depth = std::max(box.depth, std::max(g.ink.bottom(), 0.0) + pad);
}

TexBox TexTypesetter::scripts(TexBox nucleus, const TexAtom& a, Ctx ctx, bool isCharacter, bool tuck)
{
    if (!a.sup && !a.sub)
        return nucleus;
    const double px = em(ctx);
    const Ctx supCtx{scriptStyle(ctx.style), ctx.cramped};
    const Ctx subCtx{scriptStyle(ctx.style), true};
    const double scriptPx = size(supCtx.style);
    TexBox sup = a.sup ? list(*a.sup, supCtx) : TexBox{};
    TexBox sub = a.sub ? list(*a.sub, subCtx) : TexBox{};

    double u = isCharacter ? 0 : nucleus.height - kSupDrop * scriptPx;
    double v = isCharacter ? 0 : nucleus.depth + kSubDrop * scriptPx;
    const double xh = kXHeight * px;
    const double rule = kRule * px;
    if (a.sup) {
        const double p = ctx.style == TexStyle::display && !ctx.cramped ? kSup1 : ctx.cramped ? kSup3 : kSup2;
        u = std::max({u, p * px, sup.depth + xh / 4});
    }
    if (a.sub && !a.sup)
        v = std::max({v, kSub1 * px, sub.height - 0.8 * xh});
    if (a.sub && a.sup) {
        v = std::max(v, kSub2 * px);
        if ((u - sup.depth) - (sub.height - v) < 4 * rule) {
            v = 4 * rule - u + sup.depth + sub.height;
            const double psi = 0.8 * xh - (u - sup.depth);
            if (psi > 0) {
                u += psi;
                v -= psi;
            }
        }
    }
    TexBox out;
    out.add(nucleus, 0, 0);
    const double x = nucleus.width;
    double end = x;
    if (a.sup) {
        out.add(sup, x, u);
        end = std::max(end, x + sup.width);
    }
    if (a.sub) {
        const double at = x - (isCharacter || tuck ? nucleus.italic : 0);
        out.add(sub, at, -v);
        end = std::max(end, at + sub.width);
    }
    out.width = end + kScriptSpace * px;
    return out;
}

TexBox TexTypesetter::limits(TexBox nucleus, const TexAtom& a, Ctx ctx)
{
    if (!a.sup && !a.sub)
        return nucleus;
    const double px = em(ctx);
    const TexBox sup = a.sup ? list(*a.sup, Ctx{scriptStyle(ctx.style), ctx.cramped}) : TexBox{};
    const TexBox sub = a.sub ? list(*a.sub, Ctx{scriptStyle(ctx.style), true}) : TexBox{};
    const double w = std::max({nucleus.width, sup.width, sub.width});
    const double skew = nucleus.italic / 2;
    TexBox out;
    out.add(nucleus, (w - nucleus.width) / 2, 0);
    if (a.sup) {
        const double up = nucleus.height + std::max(kBigOp1 * px, kBigOp3 * px - sup.depth) + sup.depth;
        out.add(sup, (w - sup.width) / 2 + skew, up);
        out.height += kBigOp5 * px;
    }
    if (a.sub) {
        const double down = nucleus.depth + std::max(kBigOp2 * px, kBigOp4 * px - sub.height) + sub.height;
        out.add(sub, (w - sub.width) / 2 - skew, -down);
        out.depth += kBigOp5 * px;
    }
    out.width = w;
    return out;
}

TexBox TexTypesetter::fraction(const TexAtom& a, Ctx ctx)
{
    const TexStyle style = a.fractionStyle ? *a.fractionStyle : ctx.style;
    const double px = size(style);
    const bool continued = a.variant == 1;
    const TexStyle parts = fractionPartStyle(style);
    TexBox num = list(a.body, Ctx{parts, ctx.cramped});
    TexBox den = list(a.second, Ctx{parts, true});
    if (continued) {
        // The numerator stands on a strut, so that the levels line up.
        num.height = std::max(num.height, 0.85 * px);
        num.depth = std::max(num.depth, 0.35 * px);
    }
    const bool display = style == TexStyle::display;
    const double t = a.em > 0 ? a.em * size(ctx.style) : kRule * px;
    const double axis = kAxis * px;
    double up = 0;
    double down = 0;
    if (a.bar) {
        up = (display ? kNum1 : kNum2) * px;
        down = (display ? kDenom1 : kDenom2) * px;
        const double phi = display ? 3 * t : t;
        const double clearNum = (up - num.depth) - (axis + t / 2);
        if (clearNum < phi)
            up += phi - clearNum;
        const double clearDen = (axis - t / 2) - (den.height - down);
        if (clearDen < phi)
            down += phi - clearDen;
    } else {
        up = (display ? kNum1 : kNum3) * px;
        down = (display ? kDenom1 : kDenom2) * px;
        const double phi = display ? 7 * t : 3 * t;
        const double clear = (up - num.depth) - (den.height - down);
        if (clear < phi) {
            up += (phi - clear) / 2;
            down += (phi - clear) / 2;
        }
    }
    const double w = std::max(num.width, den.width);
    const bool delimited = a.left || a.right;
    // The null delimiters around a fraction keep the text size in scripts,
    // as KaTeX's do.
    const double pad = delimited ? 0 : kNullDelimiter * size(TexStyle::text);
    TexBox frac;
    frac.add(num, pad + (w - num.width) / 2, up);
    frac.add(den, pad + (w - den.width) / 2, -down);
    if (a.bar)
        frac.addRule(pad, -(axis + t / 2), w, t);
    // A continued fraction has no space after it: the next level's sign
    // follows close.
    frac.width = w + (continued ? 1 : 2) * pad;
    if (!delimited)
        return frac;
    const double total = (display ? kDelim1 : kDelim2) * px;
    const Ctx dctx{style, ctx.cramped};
    const TexBox left = delimiter(a.left, total, dctx);
    const TexBox right = delimiter(a.right, total, dctx);
    return betweenDelimiters(left, frac, right);
}

TexBox TexTypesetter::radical(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    TexBox body = list(a.body, Ctx{ctx.style, true});
    // An empty radical is as tall as an x.
    if (body.height == 0)
        body.height = kXHeight * px;
    const double t = kRule * px;
    const double phi = ctx.style == TexStyle::display ? kXHeight * px : t;
    double psi = t + phi / 4;
    const double fit = body.height + body.depth + psi + t;
    double nominal = 0;
    bool small = true;
    const Glyph surd = surdFor(fit, px, &nominal, &small);
    const bool stretched = nominal < fit;
    if (stretched)
        nominal = fit;
    // The space the sign leaves below its rule is shared above and below
    // the body.
    if (nominal - t > body.height + body.depth + psi)
        psi = (psi + nominal - t - body.height - body.depth) / 2;
    const double ruleTop = body.height + psi + t;
    const double extent = nominal;
    const double scale = extent / std::max(0.01, surd.ink.height());
    TexBox sign = glyphBox(surd, 1, scale);
    const double up = ruleTop - sign.height;
    // The body starts at the sign's advance; the rule joins the sign's ink
    // and runs to the end of the body, at least to the sign's least width.
    const double advance = stretched ? 1.056 * px : surd.advance;
    const double least = (stretched ? 0.742 : small ? 0.853 : 1.02) * px;
    const double ruleX = std::min(advance, std::max(0.0, surd.ink.right() - 0.02 * px));
    const double width = std::max(advance + body.width, least);

    TexBox root;
    root.add(sign, 0, up);
    root.addRule(ruleX, -ruleTop, width - ruleX, t);
    root.add(body, advance, 0);
    // A rule's thickness of clearance above the rule, as TeX keeps.
    root.height = std::max(root.height, ruleTop + t);
    root.depth = std::max(root.depth, extent - ruleTop);
    root.width = width;
    if (a.second.empty())
        return root;
    return withIndex(std::move(root), a.second, px);
}

// The sign comes in five sizes, 1, 1.2, 1.8, 2.4 and 3 em from its top to
// its foot; the first that reaches `fit` is taken, else the largest (to be
// stretched). Gives its nominal extent and whether it is the smallest.
TexTypesetter::Glyph TexTypesetter::surdFor(double fit, double px, double* nominal, bool* small) const
{
    static const struct {
        TexFace face;
        double em;
    } sizes[] = {{TexFace::main, 1.0}, {TexFace::size1, 1.2}, {TexFace::size2, 1.8}, {TexFace::size3, 2.4},
                 {TexFace::size4, 3.0}};
    std::optional<Glyph> surd;
    for (const auto& size : sizes) {
        const double extentPx = size.em * px;
        if (const std::optional<Glyph> g = glyph(size.face, 0x221A, px, false)) {
            surd = g;
            *nominal = extentPx;
            *small = size.face == TexFace::main;
            if (extentPx >= fit)
                break;
        }
    }
    if (!surd)
        throw TexError("no radical sign");
    return *surd;
}

// A root's index, raised over the sign's left part.
TexBox TexTypesetter::withIndex(TexBox root, const TexList& indexList, double px)
{
    const TexBox index = list(indexList, Ctx{TexStyle::scriptScript, false});
    const double raise = 0.6 * (root.height - root.depth);
    const double before = 5.0 / 18 * px;
    const double after = -10.0 / 18 * px;
    TexBox out;
    out.add(index, before, raise);
    // A narrow index lets the sign reach back a little, as in KaTeX.
    const double x = before + index.width + after;
    out.add(root, x, 0);
    out.width = x + root.width;
    return out;
}

TexBox TexTypesetter::delimited(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const double outerMiddle = middleTotal_;
    middleTotal_ = 0;
    TexBox body = list(a.body, ctx);
    const double axis = kAxis * px;
    const double delta = std::max(body.height - axis, body.depth + axis);
    // TeX: at least 90.1 % of twice the extent, and at most 0.5 em short of it.
    const double total = std::max(delta * 901.0 / 500, 2 * delta - 0.5 * px);
    const bool middles = std::any_of(a.body.begin(), a.body.end(), [](const TexAtom& m) {
        return m.kind == TexAtom::Kind::bigDelimiter && m.bigSize == 0;
    });
    if (middles) {
        // Again, with the \middle delimiters at the size now known.
        middleTotal_ = total;
        body = list(a.body, ctx);
    }
    middleTotal_ = outerMiddle;
    const TexBox left = delimiter(a.left, total, ctx);
    const TexBox right = delimiter(a.right, total, ctx);
    return betweenDelimiters(left, body, right);
}

TexBox TexTypesetter::delimiter(char32_t code, double total, Ctx ctx)
{
    const double px = em(ctx);
    TexBox out;
    if (code == 0 || code == '.') {
        out.width = kNullDelimiter * size(TexStyle::text);
        return out;
    }
    const double axis = kAxis * px;
    auto centred = [&](const TexBox& b) {
        TexBox c;
        c.add(b, 0, axis - (b.height - b.depth) / 2);
        c.width = b.width;
        return c;
    };
    std::optional<Glyph> largest;
    // Bars and arrows grow by stacking their pieces as soon as the plain
    // glyph is too short; the others try the larger faces first.
    const bool stacksAlways = code == '|' || code == 0x2225 || code == 0x2191 || code == 0x2193 || code == 0x2195
                              || code == 0x21D1 || code == 0x21D3 || code == 0x21D5;
    for (TexFace face : {TexFace::main, TexFace::size1, TexFace::size2, TexFace::size3, TexFace::size4}) {
        if (stacksAlways && face != TexFace::main)
            break;
        const std::optional<Glyph> g = glyph(face, sizedCode(code, face), px, false);
        if (!g)
            continue;
        if (g->ink.height() >= total || (face == TexFace::main && total <= px * 1.0))
            return centred(glyphBox(*g));
        largest = g;
    }
    if (std::optional<TexBox> stacked = stackedDelimiter(code, total, px))
        return std::move(*stacked);
    if (!largest)
        largest = requireGlyph(TexFace::main, code, px);
    const double scale = total / std::max(0.01, largest->ink.height());
    return centred(glyphBox(*largest, 1, std::max(1.0, scale)));
}

// A delimiter built of its pieces, its middle on the axis; none for one
// that has no pieces.
std::optional<TexBox> TexTypesetter::stackedDelimiter(char32_t code, double total, double px) const
{
    const std::optional<Extensible> ext = extensible(code);
    if (!ext)
        return std::nullopt;
    const std::optional<Glyph> rep = glyph(ext->face, ext->repeat, px, false);
    if (!rep || rep->ink.height() <= 0)
        return std::nullopt;
    const std::optional<Glyph> top = ext->top ? glyph(ext->face, ext->top, px, false) : std::nullopt;
    const std::optional<Glyph> bottom = ext->bottom ? glyph(ext->face, ext->bottom, px, false) : std::nullopt;
    const std::optional<Glyph> middle = ext->middle ? glyph(ext->face, ext->middle, px, false) : std::nullopt;
    // A stack is its end pieces and a whole number of extenders (two
    // at a time when a middle piece splits them), as tall as asked at
    // the least.
    // The bars' extender stands for 0.6 em in TeX's font, more than
    // its ink: bars grow in steps of that.
    const bool bar = code == '|' || code == 0x2225;
    const double repeatHeight = bar ? 0.6 * px : rep->ink.height();
    const double least = (top ? top->ink.height() : repeatHeight) + (bottom ? bottom->ink.height() : repeatHeight)
                         + (middle ? middle->ink.height() : 0);
    const double step = (middle ? 2 : 1) * repeatHeight;
    total = least + std::ceil(std::max(0.0, total - least) / step - 1e-6) * step;
    const TexBox stackBox = stackPieces(*rep, top, middle, bottom, total, px);
    // The stack's top is at y = 0; its middle goes on the axis.
    const double axis = kAxis * px;
    TexBox placed;
    for (TexItem item : stackBox.items) {
        item.at += QPointF(0, -axis - total / 2);
        placed.items.push_back(item);
    }
    placed.width = stackBox.width;
    placed.height = axis + total / 2;
    placed.depth = total / 2 - axis;
    return placed;
}

// The pieces of a stacked delimiter `total` tall, from its top (y = 0)
// downwards; the box's width is the widest piece's advance.
TexBox TexTypesetter::stackPieces(const Glyph& rep, const std::optional<Glyph>& top, const std::optional<Glyph>& middle,
                                  const std::optional<Glyph>& bottom, double total, double px)
{
    TexBox stackBox;
    double w = rep.advance;
    auto place = [&](const Glyph& g, double inkTop, double scaleY) {
        TexBox b = glyphBox(g, 1, scaleY);
        TexItem item = b.items.front();
        item.at = QPointF(0, inkTop - g.ink.top() * scaleY);
        stackBox.items.push_back(item);
        w = std::max(w, g.advance);
    };
    double filledTop = 0;
    double filledBottom = total;
    if (top) {
        place(*top, 0, 1);
        filledTop = top->ink.height();
    }
    if (bottom) {
        place(*bottom, total - bottom->ink.height(), 1);
        filledBottom = total - bottom->ink.height();
    }
    const double overlap = 0.01 * px;
    auto fill = [&](double from, double to) {
        if (to - from <= 0)
            return;
        const double scale = (to - from + 2 * overlap) / rep.ink.height();
        place(rep, from - overlap, scale);
    };
    if (middle) {
        const double mTop = total / 2 - middle->ink.height() / 2;
        place(*middle, mTop, 1);
        fill(filledTop, mTop);
        fill(mTop + middle->ink.height(), filledBottom);
    } else {
        fill(filledTop, filledBottom);
    }
    stackBox.width = w;
    return stackBox;
}

TexBox TexTypesetter::accent(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const TexBox body = list(a.body, Ctx{ctx.style, true});
    std::optional<Glyph> mark;
    if (a.wide) {
        for (TexFace face : {TexFace::main, TexFace::size1, TexFace::size2, TexFace::size3, TexFace::size4}) {
            if (const std::optional<Glyph> g = glyph(face, a.code, px, false)) {
                mark = g;
                if (g->ink.width() >= body.width * 0.9)
                    break;
            }
        }
    }
    if (!mark)
        mark = requireGlyph(TexFace::main, a.code, px);
    double scaleX = 1;
    if (a.wide && mark->ink.width() < body.width * 0.9)
        scaleX = std::min(6.0, body.width * 0.9 / std::max(0.01, mark->ink.width()));
    const double italic = body.italic;
    const double centre = (body.width - italic) / 2 + italic * 0.8;
    const double x = centre - (mark->ink.left() + mark->ink.width() / 2) * scaleX;
    // Accents are drawn for letters of x-height; taller bodies lift them.
    const double raise = std::max(0.0, body.height - kXHeight * px);
    TexBox out;
    out.add(body, 0, 0);
    out.add(glyphBox(*mark, scaleX, 1), x, raise);
    out.width = body.width;
    out.italic = body.italic;
    return out;
}

TexBox TexTypesetter::stack(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    const TexBox base = list(a.body, ctx);
    const TexBox script = list(a.second, Ctx{scriptStyle(ctx.style), a.over ? ctx.cramped : true});
    const double w = std::max(base.width, script.width);
    // Set as an operator's limits are.
    TexBox out;
    out.add(base, (w - base.width) / 2, 0);
    if (a.over) {
        const double up = base.height + std::max(kBigOp1 * px, kBigOp3 * px - script.depth) + script.depth;
        out.add(script, (w - script.width) / 2, up);
        out.height += kBigOp5 * px;
    } else {
        const double down = base.depth + std::max(kBigOp2 * px, kBigOp4 * px - script.height) + script.height;
        out.add(script, (w - script.width) / 2, -down);
        out.depth += kBigOp5 * px;
    }
    out.width = w;
    return out;
}

TexBox TexTypesetter::array(const TexAtom& a, Ctx ctx)
{
    const double px = em(ctx);
    TexStyle cellStyle = a.style;
    if (a.style == TexStyle::text)
        cellStyle = isScript(ctx.style) ? ctx.style : TexStyle::text;
    if (a.style == TexStyle::script && ctx.style == TexStyle::scriptScript)
        cellStyle = TexStyle::scriptScript;
    const Ctx cellCtx{cellStyle, false};
    const double cellPx = size(cellStyle);
    std::size_t columns = 0;
    for (const auto& row : a.rows)
        columns = std::max(columns, row.size());
    if (columns == 0)
        return {};
    std::vector<std::vector<TexBox>> boxes;
    std::vector<double> widths(columns, 0);
    for (const auto& row : a.rows) {
        std::vector<TexBox> line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line.push_back(list(row[c], cellCtx));
            widths[c] = std::max(widths[c], line.back().width);
        }
        boxes.push_back(std::move(line));
    }
    ArrayGrid grid{a, px, widths};
    grid.placeColumns();
    // Rows are a baseline skip apart (1.2 em, times the array's stretch) at
    // the least.
    grid.placeRows(boxes, 0.7 * 1.2 * a.stretch * cellPx, 0.3 * 1.2 * a.stretch * cellPx);
    grid.drawRules();
    return grid.onAxis();
}

TexBox TexTypesetter::text(const QString& text, TexFace face, Ctx ctx)
{
    const double px = em(ctx);
    TexBox out;
    double x = 0;
    const QList<uint> codes = text.toUcs4();
    for (const uint code : codes) {
        if (code == ' ' || code == 0xA0) {
            const std::optional<Glyph> space = glyph(TexFace::main, ' ', px, false);
            x += space && space->advance > 0 ? space->advance : 0.25 * px;
            continue;
        }
        // A letter of a mathematical alphabet is its alphabet's face's letter.
        const auto letter = TexSymbols::alphabetLetter(char32_t(code));
        const Glyph g = letter ? requireGlyph(letter->second, letter->first, px) : requireGlyph(face, char32_t(code), px);
        out.add(glyphBox(g), x, 0);
        x += g.advance;
    }
    out.width = x;
    return out;
}

} // namespace quillory
