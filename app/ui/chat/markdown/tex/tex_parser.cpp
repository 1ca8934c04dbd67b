#include "ui/chat/markdown/tex/tex_parser.h"

#include "ui/chat/markdown/tex/tex_symbols.h"

#include <QHash>

namespace quillory {

namespace {

// Deeper nesting than this is no formula anyone writes; refusing it keeps
// the recursion of the parser and the typesetter short.
constexpr int kMaxDepth = 40;
constexpr qsizetype kMaxLength = 20000;

[[noreturn]] void fail(const char* what)
{
    throw TexError(what);
}

bool isLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

TexAtom spaceAtom(double em)
{
    TexAtom a;
    a.kind = TexAtom::Kind::space;
    a.em = em;
    return a;
}

// A space of one width in display style and another in the others.
TexAtom styledSpaceAtom(double display, double other)
{
    TexAtom a = spaceAtom(display);
    a.variant = 1;
    a.em2 = other;
    return a;
}

TexAtom groupAtom(TexList body, TexClass cls = TexClass::ord)
{
    TexAtom a;
    a.kind = TexAtom::Kind::group;
    a.cls = cls;
    a.body = std::move(body);
    return a;
}

const QHash<QString, double>& spaces()
{
    static const QHash<QString, double> map{
        {QStringLiteral(","), 3.0 / 18},        {QStringLiteral("thinspace"), 3.0 / 18},
        {QStringLiteral(":"), 4.0 / 18},        {QStringLiteral(">"), 4.0 / 18},
        {QStringLiteral("medspace"), 4.0 / 18}, {QStringLiteral(";"), 5.0 / 18},
        {QStringLiteral("thickspace"), 5.0 / 18}, {QStringLiteral("!"), -3.0 / 18},
        {QStringLiteral("negthinspace"), -3.0 / 18}, {QStringLiteral("negmedspace"), -4.0 / 18},
        {QStringLiteral("negthickspace"), -5.0 / 18}, {QStringLiteral("quad"), 1.0},
        {QStringLiteral("qquad"), 2.0},         {QStringLiteral(" "), 0.25},
        {QStringLiteral("enspace"), 0.5},       {QStringLiteral("space"), 0.25},
        {QStringLiteral("nobreakspace"), 0.25},
    };
    return map;
}

// The face a math alphabet gives a character, or none to keep the default.
std::optional<TexFace> alphabetFace(TexFace alphabet, char32_t c)
{
    const bool letter = isLetter(c);
    const bool digit = c >= '0' && c <= '9';
    const bool upper = c >= 'A' && c <= 'Z';
    switch (alphabet) {
    case TexFace::main:
    case TexFace::mainBold:
    case TexFace::mainItalic:
    case TexFace::sansSerif:
    case TexFace::typewriter:
    case TexFace::fraktur:
    case TexFace::mathItalic:
        return letter || digit ? std::optional<TexFace>(alphabet) : std::nullopt;
    case TexFace::mathBoldItalic:
        return letter ? std::optional<TexFace>(alphabet) : digit ? std::optional<TexFace>(TexFace::mainBold) : std::nullopt;
    case TexFace::ams:
    case TexFace::caligraphic:
    case TexFace::script:
        return upper ? std::optional<TexFace>(alphabet) : letter || digit ? std::optional<TexFace>(TexFace::main) : std::nullopt;
    default:
        return std::nullopt;
    }
}

const QHash<QString, TexFace>& alphabets()
{
    static const QHash<QString, TexFace> map{
        {QStringLiteral("mathrm"), TexFace::main},        {QStringLiteral("mathup"), TexFace::main},
        {QStringLiteral("mathbf"), TexFace::mainBold},    {QStringLiteral("mathit"), TexFace::mainItalic},
        {QStringLiteral("mathbb"), TexFace::ams},         {QStringLiteral("mathcal"), TexFace::caligraphic},
        {QStringLiteral("mathfrak"), TexFace::fraktur},   {QStringLiteral("mathscr"), TexFace::script},
        {QStringLiteral("mathsf"), TexFace::sansSerif},   {QStringLiteral("mathtt"), TexFace::typewriter},
        {QStringLiteral("boldsymbol"), TexFace::mathBoldItalic}, {QStringLiteral("bm"), TexFace::mathBoldItalic},
        {QStringLiteral("mathnormal"), TexFace::mathItalic},
    };
    return map;
}

const QHash<QString, TexFace>& textCommands()
{
    static const QHash<QString, TexFace> map{
        {QStringLiteral("text"), TexFace::main},       {QStringLiteral("textrm"), TexFace::main},
        {QStringLiteral("mbox"), TexFace::main},       {QStringLiteral("hbox"), TexFace::main},
        {QStringLiteral("textnormal"), TexFace::main}, {QStringLiteral("textup"), TexFace::main},
        {QStringLiteral("textmd"), TexFace::main},
        {QStringLiteral("textbf"), TexFace::mainBold}, {QStringLiteral("textit"), TexFace::mainItalic},
        {QStringLiteral("emph"), TexFace::mainItalic}, {QStringLiteral("textsf"), TexFace::sansSerif},
        {QStringLiteral("texttt"), TexFace::typewriter},
    };
    return map;
}

// \text keeps its blanks and knows only the escapes of special characters.
QString textContent(const QString& raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'~') {
            out += QChar(0xA0);
        } else if (c == u'\\') {
            if (i + 1 >= raw.size())
                fail("a backslash ends the text");
            const QChar n = raw[++i];
            if (QStringLiteral("{}%$&#_ ").contains(n))
                out += n;
            else if (n == u'\\')
                fail("a line break inside text");
            else
                fail("a command inside text");
        } else if (c == u'$' || c == u'{' || c == u'}') {
            fail("math or a group inside text");
        } else {
            out += c;
        }
    }
    return out;
}


// Commands that stand for a piece of TeX of their own: names of symbols
// written with other commands, and notations built from simpler ones.
const QHash<QString, std::pair<int, const char*>>& builtinMacros()
{
    static const QHash<QString, std::pair<int, const char*>> map{
        {QStringLiteral("R"), {0, "\\mathbb{R}"}}, {QStringLiteral("Reals"), {0, "\\mathbb{R}"}},
        {QStringLiteral("reals"), {0, "\\mathbb{R}"}}, {QStringLiteral("N"), {0, "\\mathbb{N}"}},
        {QStringLiteral("natnums"), {0, "\\mathbb{N}"}}, {QStringLiteral("Z"), {0, "\\mathbb{Z}"}},
        {QStringLiteral("cnums"), {0, "\\mathbb{C}"}}, {QStringLiteral("Complex"), {0, "\\mathbb{C}"}},
        {QStringLiteral("dotsb"), {0, "\\cdots"}}, {QStringLiteral("dotsm"), {0, "\\cdots"}},
        {QStringLiteral("dotsi"), {0, "\\!\\cdots"}}, {QStringLiteral("dotsc"), {0, "\\ldots"}},
        {QStringLiteral("dotso"), {0, "\\ldots"}}, {QStringLiteral("mathellipsis"), {0, "\\ldots"}},
        {QStringLiteral("And"), {0, "\\mathbin{\\&}"}},
        {QStringLiteral("bra"), {1, "\\mathinner{\\langle{#1}|}"}},
        {QStringLiteral("ket"), {1, "\\mathinner{|{#1}\\rangle}"}},
        {QStringLiteral("braket"), {1, "\\mathinner{\\langle{#1}\\rangle}"}},
        {QStringLiteral("Bra"), {1, "\\left\\langle#1\\right|"}},
        {QStringLiteral("Ket"), {1, "\\left|#1\\right\\rangle"}},
        {QStringLiteral("operatornamewithlimits"), {0, "\\operatorname*"}},
        {QStringLiteral("underbar"), {1, "\\underline{\\text{#1}}"}},
        // The vertical dots stand on a strut as tall as a row of a matrix.
        {QStringLiteral("vdots"), {0, "{\\varvdots\\rule{0pt}{15pt}}"}},
        // amsmath's colon of maps, spaced as a punctuation mark with a gap after.
        {QStringLiteral("colon"), {0, "\\mskip2mu\\mathpunct{}\\mkern-3mu{:}\\mskip6mu"}},
        {QStringLiteral("plim"), {0, "\\mathop{\\operatorname{plim}}\\limits"}},
        {QStringLiteral("bold"), {0, "\\mathbf"}}, {QStringLiteral("pmb"), {0, "\\boldsymbol"}}, {QStringLiteral("Bbb"), {0, "\\mathbb"}},
        {QStringLiteral("frak"), {0, "\\mathfrak"}}, {QStringLiteral("mathstrut"), {0, "\\vphantom{(}"}},
        {QStringLiteral("varliminf"), {0, "\\operatorname*{\\underline{lim}}"}},
        {QStringLiteral("varlimsup"), {0, "\\operatorname*{\\overline{lim}}"}},
        {QStringLiteral("varinjlim"), {0, "\\operatorname*{\\underrightarrow{lim}}"}},
        {QStringLiteral("varprojlim"), {0, "\\operatorname*{\\underleftarrow{lim}}"}},
        {QStringLiteral("pod"), {1, "\\podspace(#1)"}},
        {QStringLiteral("coloneqq"), {0, "\\mathrel{\\vcentcolon\\mathrel{\\mkern-1.2mu}=}"}},
        {QStringLiteral("colonequals"), {0, "\\coloneqq"}},
        {QStringLiteral("Coloneqq"), {0, "\\mathrel{\\dblcolon\\mathrel{\\mkern-1.2mu}=}"}},
        {QStringLiteral("coloncolonequals"), {0, "\\Coloneqq"}},
        {QStringLiteral("coloneq"), {0, "\\mathrel{\\vcentcolon\\mathrel{\\mkern-1.2mu}\\mathrel{-}}"}},
        {QStringLiteral("colonminus"), {0, "\\coloneq"}},
        {QStringLiteral("Coloneq"), {0, "\\mathrel{\\dblcolon\\mathrel{\\mkern-1.2mu}\\mathrel{-}}"}},
        {QStringLiteral("coloncolonminus"), {0, "\\Coloneq"}},
        {QStringLiteral("eqqcolon"), {0, "\\mathrel{=\\mathrel{\\mkern-1.2mu}\\vcentcolon}"}},
        {QStringLiteral("equalscolon"), {0, "\\eqqcolon"}},
        {QStringLiteral("Eqqcolon"), {0, "\\mathrel{=\\mathrel{\\mkern-1.2mu}\\dblcolon}"}},
        {QStringLiteral("equalscoloncolon"), {0, "\\Eqqcolon"}},
        {QStringLiteral("eqcolon"), {0, "\\mathrel{\\mathrel{-}\\mathrel{\\mkern-1.2mu}\\vcentcolon}"}},
        {QStringLiteral("minuscolon"), {0, "\\eqcolon"}},
        {QStringLiteral("Eqcolon"), {0, "\\mathrel{\\mathrel{-}\\mathrel{\\mkern-1.2mu}\\dblcolon}"}},
        {QStringLiteral("minuscoloncolon"), {0, "\\Eqcolon"}},
        {QStringLiteral("colonapprox"), {0, "\\mathrel{\\vcentcolon\\mathrel{\\mkern-1.2mu}\\approx}"}},
        {QStringLiteral("Colonapprox"), {0, "\\mathrel{\\dblcolon\\mathrel{\\mkern-1.2mu}\\approx}"}},
        {QStringLiteral("coloncolonapprox"), {0, "\\Colonapprox"}},
        {QStringLiteral("colonsim"), {0, "\\mathrel{\\vcentcolon\\mathrel{\\mkern-1.2mu}\\sim}"}},
        {QStringLiteral("Colonsim"), {0, "\\mathrel{\\dblcolon\\mathrel{\\mkern-1.2mu}\\sim}"}},
        {QStringLiteral("coloncolonsim"), {0, "\\Colonsim"}},
        {QStringLiteral("approxcolon"), {0, "\\mathrel{\\approx\\mathrel{\\mkern-1.2mu}\\vcentcolon}"}},
        {QStringLiteral("approxcoloncolon"), {0, "\\mathrel{\\approx\\mathrel{\\mkern-1.2mu}\\dblcolon}"}},
        {QStringLiteral("simcolon"), {0, "\\mathrel{\\sim\\mathrel{\\mkern-1.2mu}\\vcentcolon}"}},
        {QStringLiteral("simcoloncolon"), {0, "\\mathrel{\\sim\\mathrel{\\mkern-1.2mu}\\dblcolon}"}},
        {QStringLiteral("dblcolon"), {0, "\\mathrel{\\vcentcolon\\mathrel{\\mkern-0.9mu}\\vcentcolon}"}},
        {QStringLiteral("coloncolon"), {0, "\\dblcolon"}},
        {QStringLiteral("TeX"), {0, "\\textrm{T\\kern-.1667em\\raisebox{-.5ex}{E}\\kern-.125emX}"}},
        {QStringLiteral("LaTeX"), {0, "\\textrm{L\\kern-.36em\\raisebox{.205em}{\\scriptsize A}\\kern-.15em}\\TeX"}},
        {QStringLiteral("KaTeX"), {0, "\\textrm{K\\kern-.17em\\raisebox{.205em}{\\scriptsize A}\\kern-.15em}\\TeX"}},
        {QStringLiteral("lBrace"), {0, "\\mathopen{\\{\\mkern-3.2mu[}"}},
        {QStringLiteral("rBrace"), {0, "\\mathclose{]\\mkern-3.2mu\\}}"}},
        {QStringLiteral("llbracket"), {0, "\\mathopen{[\\mkern-3.2mu[}"}},
        {QStringLiteral("rrbracket"), {0, "\\mathclose{]\\mkern-3.2mu]}"}},
    };
    return map;
}

// The accents of text mode (\'e) and the glyphs they draw.
std::optional<char32_t> textAccent(QChar c)
{
    switch (c.unicode()) {
    case u'\'': return 0x2CA;
    case u'`': return 0x2CB;
    case u'^': return 0x2C6;
    case u'"': return 0xA8;
    case u'~': return 0x2DC;
    case u'=': return 0x2C9;
    case u'.': return 0x2D9;
    case u'u': return 0x2D8;
    case u'v': return 0x2C7;
    case u'H': return 0x2DD;
    case u'r': return 0x2DA;
    default: return std::nullopt;
    }
}

// The accent glyph a combining mark stands for, so that an accented letter
// typed as itself is drawn as the letter with its accent.
std::optional<char32_t> combiningAccent(char32_t c)
{
    switch (c) {
    case 0x301: return 0x2CA;
    case 0x300: return 0x2CB;
    case 0x302: return 0x2C6;
    case 0x308: return 0xA8;
    case 0x303: return 0x2DC;
    case 0x304: return 0x2C9;
    case 0x307: return 0x2D9;
    case 0x306: return 0x2D8;
    case 0x30C: return 0x2C7;
    case 0x30B: return 0x2DD;
    case 0x30A: return 0x2DA;
    default: return std::nullopt;
    }
}

const QHash<QString, char32_t>& textSymbols()
{
    static const QHash<QString, char32_t> map{
        {QStringLiteral("textendash"), 0x2013}, {QStringLiteral("textemdash"), 0x2014},
        {QStringLiteral("textunderscore"), '_'}, {QStringLiteral("textasciitilde"), '~'},
        {QStringLiteral("textasciicircum"), '^'}, {QStringLiteral("textquoteleft"), 0x2018},
        {QStringLiteral("textquoteright"), 0x2019}, {QStringLiteral("textquotedblleft"), 0x201C},
        {QStringLiteral("textquotedblright"), 0x201D}, {QStringLiteral("textless"), '<'},
        {QStringLiteral("textgreater"), '>'}, {QStringLiteral("textbar"), '|'}, {QStringLiteral("textbardbl"), 0x2225},
        {QStringLiteral("textbraceleft"), '{'}, {QStringLiteral("textbraceright"), '}'},
        {QStringLiteral("textbackslash"), '\\'}, {QStringLiteral("P"), 0xB6}, {QStringLiteral("S"), 0xA7},
        {QStringLiteral("sect"), 0xA7}, {QStringLiteral("textregistered"), 0xAE}, {QStringLiteral("textdollar"), '$'},
        {QStringLiteral("textsterling"), 0xA3}, {QStringLiteral("textdegree"), 0xB0}, {QStringLiteral("degree"), 0xB0},
        {QStringLiteral("textdagger"), 0x2020}, {QStringLiteral("textdaggerdbl"), 0x2021},
        {QStringLiteral("dag"), 0x2020}, {QStringLiteral("ddag"), 0x2021},
        {QStringLiteral("textellipsis"), 0x2026}, {QStringLiteral("ss"), 0xDF}, {QStringLiteral("o"), 0xF8},
        {QStringLiteral("O"), 0xD8}, {QStringLiteral("ae"), 0xE6}, {QStringLiteral("AE"), 0xC6},
        {QStringLiteral("oe"), 0x153}, {QStringLiteral("OE"), 0x152}, {QStringLiteral("aa"), 0xE5},
        {QStringLiteral("AA"), 0xC5}, {QStringLiteral("i"), 0x131}, {QStringLiteral("j"), 0x237},
        {QStringLiteral("pounds"), 0xA3}, {QStringLiteral("euro"), 0x20AC}, {QStringLiteral("copyright"), 0xA9},
    };
    return map;
}

// The factors of the size commands.
const QHash<QString, double>& sizeCommands()
{
    static const QHash<QString, double> map{
        {QStringLiteral("tiny"), 0.5},  {QStringLiteral("sixptsize"), 0.6}, {QStringLiteral("scriptsize"), 0.7},
        {QStringLiteral("footnotesize"), 0.8}, {QStringLiteral("small"), 0.9}, {QStringLiteral("normalsize"), 1.0},
        {QStringLiteral("large"), 1.2}, {QStringLiteral("Large"), 1.44}, {QStringLiteral("LARGE"), 1.728},
        {QStringLiteral("huge"), 2.074}, {QStringLiteral("Huge"), 2.488},
    };
    return map;
}

// The old font switches, which set the rest of their group in a face.
const QHash<QString, TexFace>& fontSwitches()
{
    static const QHash<QString, TexFace> map{
        {QStringLiteral("bf"), TexFace::mainBold}, {QStringLiteral("rm"), TexFace::main},
        {QStringLiteral("it"), TexFace::mainItalic}, {QStringLiteral("sf"), TexFace::sansSerif},
        {QStringLiteral("tt"), TexFace::typewriter}, {QStringLiteral("cal"), TexFace::caligraphic},
        {QStringLiteral("mit"), TexFace::mathItalic},
    };
    return map;
}

// Wide marks over or under a formula: the glyph that stands for the mark,
// whether it goes above, and what it is (0 an arrow, 1 a bracket, 2 a tilde
// or check, 3 a line with end ticks).
struct WideMark {
    char32_t code;
    bool over;
    int shape;
    double extent; // em the mark takes above or below the body
};

const QHash<QString, WideMark>& wideMarks()
{
    static const QHash<QString, WideMark> map{
        {QStringLiteral("overrightarrow"), {0x2192, true, 0, 0.522}},
        {QStringLiteral("overleftarrow"), {0x2190, true, 0, 0.522}},
        {QStringLiteral("overleftrightarrow"), {0x2194, true, 0, 0.522}},
        {QStringLiteral("underrightarrow"), {0x2192, false, 0, 0.522}},
        {QStringLiteral("underleftarrow"), {0x2190, false, 0, 0.522}},
        {QStringLiteral("underleftrightarrow"), {0x2194, false, 0, 0.522}},
        {QStringLiteral("Overrightarrow"), {0x21D2, true, 0, 0.56}},
        {QStringLiteral("overleftharpoon"), {0x21BC, true, 0, 0.522}},
        {QStringLiteral("overrightharpoon"), {0x21C0, true, 0, 0.522}},
        {QStringLiteral("overlinesegment"), {0x2194, true, 3, 0.522}},
        {QStringLiteral("underlinesegment"), {0x2194, false, 3, 0.522}},
        {QStringLiteral("overgroup"), {0x23E0, true, 1, 0.342}},
        {QStringLiteral("undergroup"), {0x23E1, false, 1, 0.342}},
        {QStringLiteral("utilde"), {0x2DC, false, 2, 0.406}},
        {QStringLiteral("widecheck"), {0x2C7, true, 2, 0.3}},
    };
    return map;
}

// The extensible arrows over text: the arrow and its narrowest width in em.
const QHash<QString, std::pair<char32_t, double>>& extensibleArrows()
{
    static const QHash<QString, std::pair<char32_t, double>> map{
        {QStringLiteral("xrightarrow"), {0x2192, 1.469}}, {QStringLiteral("xleftarrow"), {0x2190, 1.469}},
        {QStringLiteral("xRightarrow"), {0x21D2, 1.526}}, {QStringLiteral("xLeftarrow"), {0x21D0, 1.526}},
        {QStringLiteral("xleftrightarrow"), {0x2194, 1.75}}, {QStringLiteral("xLeftrightarrow"), {0x21D4, 1.75}},
        {QStringLiteral("xhookleftarrow"), {0x21A9, 1.08}}, {QStringLiteral("xhookrightarrow"), {0x21AA, 1.08}},
        {QStringLiteral("xtwoheadleftarrow"), {0x219E, 1.469}}, {QStringLiteral("xtwoheadrightarrow"), {0x21A0, 1.469}},
        {QStringLiteral("xleftharpoonup"), {0x21BC, 1.469}}, {QStringLiteral("xrightharpoonup"), {0x21C0, 1.469}},
        {QStringLiteral("xleftharpoondown"), {0x21BD, 1.469}}, {QStringLiteral("xrightharpoondown"), {0x21C1, 1.469}},
        {QStringLiteral("xleftrightharpoons"), {0x21CB, 1.75}}, {QStringLiteral("xrightleftharpoons"), {0x21CC, 1.75}},
        {QStringLiteral("xtofrom"), {0x21C4, 1.75}}, {QStringLiteral("xmapsto"), {0x21A6, 1.5}},
        {QStringLiteral("xlongequal"), {'=', 1.0}},
    };
    return map;
}

// The \big delimiters: their size step and class.
const QHash<QString, std::pair<int, TexClass>>& bigDelimiters()
{
    static const QHash<QString, std::pair<int, TexClass>> map{
        {QStringLiteral("big"), {1, TexClass::ord}},    {QStringLiteral("Big"), {2, TexClass::ord}},
        {QStringLiteral("bigg"), {3, TexClass::ord}},   {QStringLiteral("Bigg"), {4, TexClass::ord}},
        {QStringLiteral("bigl"), {1, TexClass::open}},  {QStringLiteral("Bigl"), {2, TexClass::open}},
        {QStringLiteral("biggl"), {3, TexClass::open}}, {QStringLiteral("Biggl"), {4, TexClass::open}},
        {QStringLiteral("bigr"), {1, TexClass::close}}, {QStringLiteral("Bigr"), {2, TexClass::close}},
        {QStringLiteral("biggr"), {3, TexClass::close}}, {QStringLiteral("Biggr"), {4, TexClass::close}},
        {QStringLiteral("bigm"), {1, TexClass::rel}},   {QStringLiteral("Bigm"), {2, TexClass::rel}},
        {QStringLiteral("biggm"), {3, TexClass::rel}},  {QStringLiteral("Biggm"), {4, TexClass::rel}},
    };
    return map;
}

const QHash<QString, TexStyle>& styleSwitches()
{
    static const QHash<QString, TexStyle> map{
        {QStringLiteral("displaystyle"), TexStyle::display},
        {QStringLiteral("textstyle"), TexStyle::text},
        {QStringLiteral("scriptstyle"), TexStyle::script},
        {QStringLiteral("scriptscriptstyle"), TexStyle::scriptScript},
    };
    return map;
}

const QHash<QString, TexClass>& mathClasses()
{
    static const QHash<QString, TexClass> map{
        {QStringLiteral("mathord"), TexClass::ord},     {QStringLiteral("mathop"), TexClass::op},
        {QStringLiteral("mathbin"), TexClass::bin},     {QStringLiteral("mathrel"), TexClass::rel},
        {QStringLiteral("mathopen"), TexClass::open},   {QStringLiteral("mathclose"), TexClass::close},
        {QStringLiteral("mathpunct"), TexClass::punct}, {QStringLiteral("mathinner"), TexClass::inner},
    };
    return map;
}

// The character a \char code names.
char32_t characterCode(const QString& digits, int base)
{
    bool ok = false;
    const uint code = digits.toUInt(&ok, base);
    if (!ok || code == 0 || code > 0x10FFFF)
        fail("a bad character code");
    return code;
}

// The pairs and triples of characters that text sets as one mark, longest
// first.
const std::pair<const char16_t*, char16_t> kTextLigatures[] = {
    {u"---", 0x2014}, {u"--", 0x2013}, {u"``", 0x201C}, {u"''", 0x201D}, {u"`", 0x2018}, {u"'", 0x2019},
};

// A braced group or one character (or command) after a command in text,
// from `i`, which ends after it.
QString textArgument(const QString& raw, qsizetype& i, bool skipBlanks)
{
    if (skipBlanks) {
        while (i < raw.size() && raw[i].isSpace())
            ++i;
    }
    if (i >= raw.size())
        fail("an accent without its letter");
    if (raw[i] == u'{') {
        int level = 0;
        const qsizetype start = i + 1;
        for (; i < raw.size(); ++i) {
            if (raw[i] == u'\\') {
                ++i;
            } else if (raw[i] == u'{') {
                ++level;
            } else if (raw[i] == u'}' && --level == 0) {
                return raw.mid(start, i++ - start);
            }
        }
        fail("a group in text is not closed");
    }
    if (raw[i] == u'\\') {
        const qsizetype start = i++;
        while (i < raw.size() && isLetter(raw[i].unicode()))
            ++i;
        if (i == start + 1)
            ++i;
        return raw.mid(start, i - start);
    }
    const qsizetype start = i;
    i += raw[i].isHighSurrogate() && i + 1 < raw.size() ? 2 : 1;
    return raw.mid(start, i - start);
}

// A dimension after \kern or \hspace in text: braced, or a number and a
// unit of two letters and the blank after it.
QString textDimension(const QString& raw, qsizetype& i)
{
    qsizetype k = i;
    while (k < raw.size() && raw[k].isSpace())
        ++k;
    QString dim;
    if (k < raw.size() && raw[k] == u'{') {
        dim = textArgument(raw, k, false);
    } else {
        const qsizetype start = k;
        while (k < raw.size() && (raw[k].isDigit() || raw[k] == u'.' || raw[k] == u'-' || raw[k] == u'+'))
            ++k;
        k = std::min(raw.size(), k + 2);
        dim = raw.mid(start, k - start);
        // The blank after a unit ends the dimension.
        if (k < raw.size() && raw[k] == u' ')
            ++k;
    }
    i = k;
    return dim;
}

} // namespace

TexList TexParser::parse(QStringView source)
{
    if (source.size() > kMaxLength)
        fail("formula too long");
    TexParser p(source);
    TexList first = p.parseList(Stop::none);
    if (!p.atEnd()) {
        // "\\" at the top of a display formula: rows set one under the other.
        first = p.parseRowsAtTop(std::move(first));
    }
    if (p.tag_) {
        // The equation's tag, in parentheses after the formula.
        TexAtom tagged = groupAtom(std::move(first));
        tagged.tag = std::move(p.tag_);
        first.clear();
        first.push_back(std::move(tagged));
    }
    return first;
}

TexList TexParser::parseRowsAtTop(TexList first)
{
    TexAtom array;
    array.kind = TexAtom::Kind::array;
    array.columns = QStringLiteral("c");
    array.aligned = false;
    array.rows.push_back({std::move(first)});
    while (!atEnd()) {
        next(); // the "\\"
        parseOptional();
        TexList row = parseList(Stop::none);
        array.rows.push_back({std::move(row)});
    }
    if (array.rows.back().front().empty())
        array.rows.pop_back();
    array.style = TexStyle::display;
    TexList out;
    out.push_back(std::move(array));
    return out;
}

void TexParser::skipSpace()
{
    while (pos_ < src_.size()) {
        const QChar c = src_[pos_];
        if (c.isSpace()) {
            ++pos_;
        } else if (c == u'%') {
            while (pos_ < src_.size() && src_[pos_] != u'\n')
                ++pos_;
        } else {
            break;
        }
    }
}

bool TexParser::atEnd()
{
    skipSpace();
    return pos_ >= src_.size();
}

TexParser::Token TexParser::peek()
{
    const qsizetype saved = pos_;
    Token t = next();
    pos_ = saved;
    return t;
}

TexParser::Token TexParser::next()
{
    skipSpace();
    Token t;
    t.at = pos_;
    if (pos_ >= src_.size())
        return t;
    const QChar c = src_[pos_];
    if (c == u'\\') {
        ++pos_;
        if (pos_ >= src_.size())
            fail("a backslash ends the formula");
        t.type = Token::Type::command;
        const qsizetype start = pos_;
        while (pos_ < src_.size() && isLetter(src_[pos_].unicode()))
            ++pos_;
        if (pos_ == start)
            ++pos_; // a one-character command: \, \{ \\ ...
        t.name = src_.mid(start, pos_ - start).toString();
        return t;
    }
    if (c == u'{') {
        ++pos_;
        t.type = Token::Type::open;
        return t;
    }
    if (c == u'}') {
        ++pos_;
        t.type = Token::Type::close;
        return t;
    }
    t.type = Token::Type::character;
    if (c.isHighSurrogate() && pos_ + 1 < src_.size() && src_[pos_ + 1].isLowSurrogate()) {
        t.code = QChar::surrogateToUcs4(c, src_[pos_ + 1]);
        pos_ += 2;
    } else {
        t.code = c.unicode();
        ++pos_;
    }
    return t;
}

TexList TexParser::parseList(Stop stop)
{
    if (++depth_ > kMaxDepth)
        fail("formula nested too deeply");
    const Stop outerStop = stop_;
    stop_ = stop;
    TexList list;
    for (;;) {
        const Token t = peek();
        if (isInfixFraction(t)) {
            next();
            list = parseInfixFraction(t.name, std::move(list), stop);
            break;
        }
        if (endsList(t, stop))
            break;
        if (t.type == Token::Type::character && (t.code == '^' || t.code == '_')) {
            next();
            attachScript(list, t.code == '^');
            continue;
        }
        if (t.type == Token::Type::character && t.code == '\'') {
            next();
            attachPrime(list);
            continue;
        }
        parseAtom(list);
    }
    stop_ = outerStop;
    --depth_;
    return list;
}

bool TexParser::isInfixFraction(const Token& t) const
{
    return t.type == Token::Type::command && !macros_.contains(t.name)
           && (t.name == u"over" || t.name == u"choose" || t.name == u"atop" || t.name == u"brace" || t.name == u"brack"
               || t.name == u"above");
}

// An infix fraction takes what came before it in its group as the numerator
// and the rest as the denominator.
TexList TexParser::parseInfixFraction(const QString& name, TexList numerator, Stop stop)
{
    TexAtom a;
    a.kind = TexAtom::Kind::fraction;
    if (name == u"above")
        a.em = parseDimension(parseDimensionText());
    a.bar = name == u"over" || name == u"above";
    if (name == u"choose") {
        a.left = '(';
        a.right = ')';
    } else if (name == u"brace") {
        a.left = '{';
        a.right = '}';
    } else if (name == u"brack") {
        a.left = '[';
        a.right = ']';
    }
    a.body = std::move(numerator);
    a.second = parseList(stop);
    TexList list;
    list.push_back(std::move(a));
    return list;
}

// Whether the token ends a list that stops at `stop`; one that ends a list
// of another kind here is a fault.
bool TexParser::endsList(const Token& t, Stop stop) const
{
    const bool command = t.type == Token::Type::command;
    if (t.type == Token::Type::end) {
        if (stop != Stop::none)
            fail("a group is not closed");
        return true;
    }
    if (t.type == Token::Type::close) {
        if (stop == Stop::brace)
            return true;
        fail("a closing brace without its group");
    }
    if (command && t.name == u"right") {
        if (stop == Stop::right)
            return true;
        fail("\\right without \\left");
    }
    if (command && t.name == u"end") {
        if (stop == Stop::cell)
            return true;
        fail("\\end without \\begin");
    }
    if (command && (t.name == u"\\" || t.name == u"cr" || t.name == u"newline")) {
        if (stop == Stop::cell || (stop == Stop::none && depth_ <= rowsDepth_))
            return true;
        fail("a line break inside a group");
    }
    if (t.type == Token::Type::character && t.code == '&') {
        if (stop == Stop::cell)
            return true;
        fail("& outside an environment");
    }
    return false;
}

void TexParser::attachPrime(TexList& list) const
{
    if (list.empty())
        list.push_back(groupAtom({}));
    TexAtom& base = list.back();
    if (!base.sup)
        base.sup = TexList{};
    base.sup->push_back(symbolAtom(0x2032, TexClass::ord, TexFace::main));
}

// The rest of the current group, for the switches that apply to it (\bf,
// \small): it ends where the group does.
TexList TexParser::parseRest()
{
    const int savedRows = rowsDepth_;
    if (stop_ == Stop::none && depth_ == rowsDepth_)
        rowsDepth_ = depth_ + 1;
    TexList rest = parseList(stop_);
    rowsDepth_ = savedRows;
    return rest;
}

QString TexParser::parseTokenText()
{
    skipSpace();
    if (pos_ >= src_.size())
        fail("an argument is missing");
    if (src_[pos_] == u'{')
        return parseRawGroup();
    const qsizetype start = pos_;
    const Token t = next();
    if (t.type == Token::Type::close)
        fail("an argument is missing");
    return src_.mid(start, pos_ - start).toString();
}

bool TexParser::expandMacro(const Token& token)
{
    Macro macro;
    if (auto it = macros_.constFind(token.name); it != macros_.constEnd()) {
        macro = *it;
    } else if (auto b = builtinMacros().constFind(token.name); b != builtinMacros().constEnd()) {
        macro = Macro{b->first, QString::fromLatin1(b->second)};
    } else {
        return false;
    }
    // A macro that expands without end is no formula.
    if (++expansions_ > 2000)
        fail("macros expand too often");
    QString body = macro.body;
    for (int i = 0; i < macro.arguments; ++i)
        body.replace(QStringLiteral("#%1").arg(i + 1), parseTokenText());
    // A command name at the end must not run into the letters after it.
    body += u' ';
    buffer_.replace(token.at, pos_ - token.at, body);
    if (buffer_.size() > kMaxLength * 4)
        fail("macros expand too far");
    src_ = buffer_;
    pos_ = token.at;
    return true;
}

void TexParser::defineMacro(const QString& command)
{
    Token name = next();
    if (command == u"newcommand" || command == u"renewcommand" || command == u"providecommand") {
        if (name.type == Token::Type::open) {
            name = next();
            if (next().type != Token::Type::close)
                fail("a command name is not closed");
        }
        if (name.type != Token::Type::command)
            fail("no command name to define");
        Macro m;
        if (const std::optional<QString> count = parseOptional()) {
            bool ok = false;
            m.arguments = count->trimmed().toInt(&ok);
            if (!ok || m.arguments < 0 || m.arguments > 9)
                fail("a bad number of arguments");
        }
        m.body = parseRawGroup();
        if (command != u"providecommand" || !macros_.contains(name.name))
            macros_.insert(name.name, m);
        return;
    }
    if (name.type != Token::Type::command)
        fail("no command name to define");
    if (command == u"let") {
        skipSpace();
        if (pos_ < src_.size() && src_[pos_] == u'=')
            ++pos_;
        const qsizetype start = pos_;
        const Token target = next();
        if (target.type == Token::Type::end)
            fail("\\let without a target");
        if (target.type == Token::Type::command && macros_.contains(target.name))
            macros_.insert(name.name, macros_.value(target.name));
        else
            macros_.insert(name.name, Macro{0, src_.mid(start, pos_ - start).toString()});
        return;
    }
    Macro m;
    skipSpace();
    while (pos_ + 1 < src_.size() && src_[pos_] == u'#') {
        if (src_[pos_ + 1] != QChar(u'1' + m.arguments))
            fail("macro parameters out of order");
        ++m.arguments;
        pos_ += 2;
        skipSpace();
    }
    m.body = parseRawGroup();
    macros_.insert(name.name, m);
}

TexAtom TexParser::symbolAtom(char32_t code, TexClass cls, TexFace face) const
{
    TexAtom a;
    a.kind = TexAtom::Kind::symbol;
    a.code = code;
    a.cls = cls;
    a.face = face;
    return a;
}

void TexParser::attachScript(TexList& out, bool sup)
{
    if (out.empty() || out.back().kind == TexAtom::Kind::space || out.back().kind == TexAtom::Kind::style)
        out.push_back(groupAtom({}));
    TexList script = parseGroupOrToken();
    TexAtom& base = out.back();
    std::optional<TexList>& slot = sup ? base.sup : base.sub;
    if (slot && !(sup && !slot->empty() && slot->back().code == 0x2032))
        fail("a double script");
    if (slot) {
        for (TexAtom& a : script)
            slot->push_back(std::move(a));
    } else {
        slot = std::move(script);
    }
}

TexList TexParser::parseGroupOrToken()
{
    const Token t = peek();
    if (t.type == Token::Type::end || t.type == Token::Type::close)
        fail("an argument is missing");
    if (t.type == Token::Type::open) {
        next();
        TexList body = parseList(Stop::brace);
        next();
        return body;
    }
    if (t.type == Token::Type::character && (t.code == '^' || t.code == '_' || t.code == '&'))
        fail("an argument is missing");
    TexList one;
    if (++depth_ > kMaxDepth)
        fail("formula nested too deeply");
    parseAtom(one);
    --depth_;
    return one;
}

TexList TexParser::parseArgument()
{
    return parseGroupOrToken();
}

QString TexParser::parseRawGroup()
{
    skipSpace();
    if (pos_ >= src_.size() || src_[pos_] != u'{')
        fail("a braced argument is missing");
    int level = 0;
    const qsizetype start = pos_ + 1;
    for (; pos_ < src_.size(); ++pos_) {
        const QChar c = src_[pos_];
        if (c == u'\\') {
            ++pos_;
            continue;
        }
        if (c == u'{') {
            ++level;
        } else if (c == u'}' && --level == 0) {
            const QString raw = src_.mid(start, pos_ - start).toString();
            ++pos_;
            return raw;
        }
    }
    fail("a braced argument is not closed");
}

std::optional<QString> TexParser::parseOptional()
{
    skipSpace();
    if (pos_ >= src_.size() || src_[pos_] != u'[')
        return std::nullopt;
    int level = 0;
    const qsizetype start = pos_ + 1;
    for (; pos_ < src_.size(); ++pos_) {
        const QChar c = src_[pos_];
        if (c == u'{')
            ++level;
        else if (c == u'}')
            --level;
        else if (c == u']' && level == 0) {
            const QString raw = src_.mid(start, pos_ - start).toString();
            ++pos_;
            return raw;
        }
    }
    fail("an optional argument is not closed");
}

char32_t TexParser::parseDelimiter()
{
    const Token t = next();
    std::optional<char32_t> d;
    if (t.type == Token::Type::character)
        d = TexSymbols::delimiter(QString::fromUcs4(&t.code, 1));
    else if (t.type == Token::Type::command)
        d = TexSymbols::delimiter(QString(u'\\' + t.name));
    if (!d)
        fail("not a delimiter");
    return *d;
}

double TexParser::parseDimension(const QString& text) const
{
    const QString t = text.trimmed();
    static const struct {
        const char* unit;
        double em;
    } units[] = {{"em", 1}, {"ex", 0.431}, {"mu", 1.0 / 18}, {"pt", 0.1}, {"px", 0.0625}, {"mm", 0.2845}, {"cm", 2.845}, {"in", 7.227}};
    for (const auto& u : units) {
        if (t.endsWith(QLatin1String(u.unit))) {
            bool ok = false;
            const double v = t.chopped(2).trimmed().toDouble(&ok);
            if (ok && std::abs(v) <= 100)
                return v * u.em;
        }
    }
    fail("an unknown dimension");
}

void TexParser::parseAtom(TexList& out)
{
    Token t = next();
    // A macro of the formula's own is replaced by its text where it stands,
    // in a loop: one that expands to itself ends at the expansion limit,
    // not in a deep recursion.
    while (t.type == Token::Type::command && macros_.contains(t.name) && expandMacro(t))
        t = next();
    switch (t.type) {
    case Token::Type::open: {
        TexList body = parseList(Stop::brace);
        next();
        out.push_back(groupAtom(std::move(body)));
        return;
    }
    case Token::Type::command:
        parseCommand(t, out);
        return;
    case Token::Type::character:
        break;
    default:
        fail("unexpected end");
    }
    const char32_t c = t.code;
    if (c == '~') {
        out.push_back(spaceAtom(0.25));
        return;
    }
    if (c == '$' || c == '#' || c < 0x20)
        fail("a character that has no place in a formula");
    // Symbols typed as themselves that are their commands' macros: the colon
    // relations (pairs of glyphs) and the vertical dots (on their strut).
    if (c == 0x2254 || c == 0x2255 || c == 0x2A74 || c == 0x22EE) {
        Token command = t;
        command.name = c == 0x2254   ? QStringLiteral("coloneqq")
                       : c == 0x2255 ? QStringLiteral("eqqcolon")
                       : c == 0x2A74 ? QStringLiteral("Coloneqq")
                                     : QStringLiteral("vdots");
        expandMacro(command);
        parseAtom(out);
        return;
    }
    if (face_) {
        if (const std::optional<TexFace> face = alphabetFace(*face_, c)) {
            out.push_back(symbolAtom(c, TexClass::ord, *face));
            return;
        }
    }
    const TexSymbol s = TexSymbols::character(c);
    TexAtom a = symbolAtom(s.code, s.cls, s.face);
    out.push_back(std::move(a));
}

// The commands of math mode by kind, each a handler that reads what follows
// the command's name and appends its atoms. A name no handler takes may
// still be an accent, an operator name, a symbol or a built-in macro.
struct TexParser::Commands {
    using Handler = void (*)(TexParser& p, const QString& name, TexList& out);
    static const QHash<QString, Handler>& table();

    // Definitions, and the prefixes and hints that change nothing here.
    static void define(TexParser& p, const QString& name, TexList&) { p.defineMacro(name); }
    static void ignore(TexParser&, const QString&, TexList&) {}

    // Sizes and fonts.
    static void sizing(TexParser& p, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::sizing;
        a.em = sizeCommands().value(name);
        a.body = p.parseRest();
        out.push_back(std::move(a));
    }
    static void fontSwitch(TexParser& p, const QString& name, TexList& out)
    {
        const std::optional<TexFace> saved = p.face_;
        p.face_ = fontSwitches().value(name);
        TexList rest = p.parseRest();
        p.face_ = saved;
        out.push_back(groupAtom(std::move(rest)));
    }
    static void alphabet(TexParser& p, const QString& name, TexList& out)
    {
        const std::optional<TexFace> saved = p.face_;
        p.face_ = alphabets().value(name);
        TexList body = p.parseArgument();
        p.face_ = saved;
        out.push_back(groupAtom(std::move(body)));
    }
    static void text(TexParser& p, const QString& name, TexList& out)
    {
        out.push_back(groupAtom(p.parseText(p.parseRawGroup(), textCommands().value(name))));
    }

    // Spacing.
    static void space(TexParser&, const QString& name, TexList& out) { out.push_back(spaceAtom(spaces().value(name))); }
    static void kern(TexParser& p, const QString&, TexList& out)
    {
        p.skipSpace();
        if (p.pos_ < p.src_.size() && p.src_[p.pos_] == u'*')
            ++p.pos_;
        out.push_back(spaceAtom(p.parseDimension(p.parseDimensionText())));
    }
    static void podspace(TexParser&, const QString&, TexList& out) { out.push_back(styledSpaceAtom(1.0, 8.0 / 18)); }

    // Fractions and roots.
    static void fraction(TexParser& p, const QString& name, TexList& out);
    static void genfrac(TexParser& p, const QString& name, TexList& out);
    static void sqrt(TexParser& p, const QString&, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::radical;
        if (const std::optional<QString> index = p.parseOptional())
            a.second = TexParser(*index).parseList(Stop::none);
        a.body = p.parseArgument();
        out.push_back(std::move(a));
    }

    // Delimiters.
    static void left(TexParser& p, const QString&, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::delimited;
        a.cls = TexClass::inner;
        a.left = p.parseDelimiter();
        a.body = p.parseList(Stop::right);
        p.next(); // \right
        a.right = p.parseDelimiter();
        out.push_back(std::move(a));
    }
    static void big(TexParser& p, const QString& name, TexList& out)
    {
        const std::pair<int, TexClass> size = bigDelimiters().value(name);
        TexAtom a;
        a.kind = TexAtom::Kind::bigDelimiter;
        a.bigSize = size.first;
        a.cls = size.second;
        a.code = p.parseDelimiter();
        out.push_back(std::move(a));
    }
    static void middle(TexParser& p, const QString&, TexList& out)
    {
        // Sized with the \left and \right around it.
        TexAtom a;
        a.kind = TexAtom::Kind::bigDelimiter;
        a.bigSize = 0;
        // No space on either side of it, as after a closing delimiter.
        a.cls = TexClass::close;
        a.code = p.parseDelimiter();
        out.push_back(std::move(a));
    }
    static void bracket(TexParser& p, const QString& name, TexList& out)
    {
        const bool open = name == u"lbrack";
        out.push_back(p.symbolAtom(open ? '[' : ']', open ? TexClass::open : TexClass::close, TexFace::main));
    }

    // Rules, boxes and what changes a body's extent.
    static void rule(TexParser& p, const QString&, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::rule;
        if (const std::optional<QString> raise = p.parseOptional())
            a.em3 = p.parseDimension(*raise);
        a.em = p.parseDimension(p.parseRawGroup());
        a.em2 = p.parseDimension(p.parseRawGroup());
        out.push_back(std::move(a));
    }
    static void phantom(TexParser& p, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::phantom;
        a.variant = name == u"phantom" ? 0 : name == u"hphantom" ? 1 : name == u"vphantom" ? 2 : 3;
        if (name == u"smash") {
            if (const std::optional<QString> which = p.parseOptional()) {
                const QString w = which->trimmed();
                a.variant = w == u"t" ? 4 : w == u"b" ? 5 : 3;
            }
        }
        a.body = p.parseArgument();
        out.push_back(std::move(a));
    }
    static void lap(TexParser& p, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::lap;
        const bool math = name.startsWith(QLatin1String("math"));
        const QChar where = math ? name[4] : name[0];
        a.variant = where == u'l' ? 0 : where == u'r' ? 1 : 2;
        a.body = math ? p.parseArgument() : p.parseText(p.parseRawGroup(), TexFace::main);
        out.push_back(std::move(a));
    }
    static void raise(TexParser& p, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::raise;
        if (name == u"raisebox") {
            a.em = p.parseDimension(p.parseRawGroup());
            a.body = p.parseText(p.parseRawGroup(), TexFace::main);
        } else {
            a.variant = 1;
            a.body = p.parseArgument();
        }
        out.push_back(std::move(a));
    }
    static void boxed(TexParser& p, const QString& name, TexList& out);
    static void cancel(TexParser& p, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::cancel;
        a.variant = name == u"cancel" ? 0 : name == u"bcancel" ? 1 : name == u"xcancel" ? 2 : 3;
        a.body = p.parseArgument();
        out.push_back(std::move(a));
    }

    // Marks over and under a body, and bodies set over one another.
    static void brace(TexParser& p, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::brace;
        a.over = name == u"overbrace";
        a.body = p.parseArgument();
        out.push_back(std::move(a));
    }
    static void wideMark(TexParser& p, const QString& name, TexList& out)
    {
        const WideMark mark = wideMarks().value(name);
        TexAtom a;
        a.kind = TexAtom::Kind::wideArrow;
        a.code = mark.code;
        a.over = mark.over;
        a.variant = mark.shape;
        a.em = mark.extent;
        a.body = p.parseArgument();
        out.push_back(std::move(a));
    }
    static void xarrow(TexParser& p, const QString& name, TexList& out)
    {
        const std::pair<char32_t, double> arrow = extensibleArrows().value(name);
        TexAtom a;
        a.kind = TexAtom::Kind::xarrow;
        a.cls = TexClass::rel;
        a.code = arrow.first;
        a.em = arrow.second;
        if (const std::optional<QString> below = p.parseOptional())
            a.second = p.parseMath(*below);
        a.body = p.parseArgument();
        out.push_back(std::move(a));
    }
    static void line(TexParser& p, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = name == u"overline" ? TexAtom::Kind::overline : TexAtom::Kind::underline;
        a.body = p.parseArgument();
        out.push_back(std::move(a));
    }
    static void stack(TexParser& p, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::stack;
        a.over = name != u"underset";
        a.second = p.parseArgument();
        a.body = p.parseArgument();
        if (name == u"stackrel")
            a.cls = TexClass::rel;
        else if (a.body.size() == 1 && a.body.front().kind == TexAtom::Kind::symbol)
            a.cls = a.body.front().cls;
        out.push_back(std::move(a));
    }
    static void substack(TexParser& p, const QString& name, TexList& out);
    static void begin(TexParser& p, const QString&, TexList& out) { p.parseEnvironment(out); }

    // Styles, classes and operators.
    static void style(TexParser&, const QString& name, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::style;
        a.style = styleSwitches().value(name);
        out.push_back(std::move(a));
    }
    static void mathClass(TexParser& p, const QString& name, TexList& out)
    {
        out.push_back(groupAtom(p.parseArgument(), mathClasses().value(name)));
    }
    static void limits(TexParser&, const QString& name, TexList& out)
    {
        if (out.empty() || out.back().cls != TexClass::op)
            fail("\\limits after something that is no operator");
        out.back().limits = name == u"limits" ? TexAtom::Limits::limits : TexAtom::Limits::noLimits;
    }
    static void negate(TexParser& p, const QString&, TexList& out)
    {
        TexList next;
        p.parseAtom(next);
        if (next.size() != 1 || next.front().kind != TexAtom::Kind::symbol)
            fail("\\not before something that is no symbol");
        next.front().negated = true;
        out.push_back(std::move(next.front()));
    }
    static void operatorName(TexParser& p, const QString& name, TexList& out);
    static void mod(TexParser& p, const QString& name, TexList& out);

    // Colours (one colour draws the whole formula: colour names are read and
    // set aside) and links (drawn as their text).
    static void textColor(TexParser& p, const QString&, TexList& out)
    {
        p.parseRawGroup();
        out.push_back(groupAtom(p.parseArgument()));
    }
    static void color(TexParser& p, const QString&, TexList&) { p.parseRawGroup(); }
    static void href(TexParser& p, const QString&, TexList& out)
    {
        p.parseRawGroup();
        out.push_back(groupAtom(p.parseArgument()));
    }
    static void url(TexParser& p, const QString&, TexList& out)
    {
        TexAtom a;
        a.kind = TexAtom::Kind::text;
        a.face = TexFace::typewriter;
        a.text = p.parseRawGroup();
        out.push_back(std::move(a));
    }

    // Tags, character codes and verbatim text.
    static void tag(TexParser& p, const QString&, TexList&)
    {
        p.skipSpace();
        bool bare = false;
        if (p.pos_ < p.src_.size() && p.src_[p.pos_] == u'*') {
            ++p.pos_;
            bare = true;
        }
        if (p.tag_)
            fail("two tags");
        p.tag_ = p.parseText(bare ? p.parseRawGroup() : u'(' + p.parseRawGroup() + u')', TexFace::main);
    }
    static void character(TexParser& p, const QString& name, TexList& out);
    static void verb(TexParser& p, const QString& name, TexList& out);

    // The fallbacks after the table, in their order.
    static bool accent(TexParser& p, const QString& name, TexList& out);
    static bool namedOperator(const QString& name, TexList& out);
    static bool symbol(TexParser& p, const QString& name, TexList& out);
};

void TexParser::Commands::fraction(TexParser& p, const QString& name, TexList& out)
{
    TexAtom a;
    a.kind = TexAtom::Kind::fraction;
    a.body = p.parseArgument();
    a.second = p.parseArgument();
    if (name.startsWith(u'd') || name == u"cfrac")
        a.fractionStyle = TexStyle::display;
    // A continued fraction is set in display style, its numerator on a strut.
    if (name == u"cfrac")
        a.variant = 1;
    else if (name.startsWith(u't'))
        a.fractionStyle = TexStyle::text;
    if (name.endsWith(QLatin1String("binom"))) {
        a.bar = false;
        a.left = '(';
        a.right = ')';
    }
    out.push_back(std::move(a));
}

// \genfrac{left}{right}{rule}{style}{numerator}{denominator}
void TexParser::Commands::genfrac(TexParser& p, const QString&, TexList& out)
{
    auto delimiterOrNone = [&p] {
        p.skipSpace();
        if (p.pos_ < p.src_.size() && p.src_[p.pos_] == u'{') {
            const QString raw = p.parseRawGroup().trimmed();
            if (raw.isEmpty())
                return char32_t('.');
            const std::optional<char32_t> d = TexSymbols::delimiter(raw);
            if (!d)
                fail("not a delimiter");
            return *d;
        }
        return p.parseDelimiter();
    };
    TexAtom a;
    a.kind = TexAtom::Kind::fraction;
    a.left = delimiterOrNone();
    a.right = delimiterOrNone();
    if (a.left == '.' && a.right == '.')
        a.left = a.right = 0;
    const QString rule = p.parseRawGroup().trimmed();
    a.em = rule.isEmpty() ? 0 : p.parseDimension(rule);
    a.bar = rule.isEmpty() || a.em > 0;
    const QString style = p.parseRawGroup().trimmed();
    if (!style.isEmpty()) {
        static const TexStyle styles[] = {TexStyle::display, TexStyle::text, TexStyle::script, TexStyle::scriptScript};
        bool ok = false;
        const int s = style.toInt(&ok);
        if (!ok || s < 0 || s > 3)
            fail("a bad style");
        a.fractionStyle = styles[s];
    }
    a.body = p.parseArgument();
    a.second = p.parseArgument();
    out.push_back(std::move(a));
}

void TexParser::Commands::boxed(TexParser& p, const QString& name, TexList& out)
{
    TexAtom a;
    a.kind = TexAtom::Kind::boxed;
    a.variant = name == u"colorbox" ? 1 : name == u"fcolorbox" ? 2 : 0;
    // One colour draws the whole formula: the box's colours are read and set aside.
    if (name == u"colorbox")
        p.parseRawGroup();
    if (name == u"fcolorbox") {
        p.parseRawGroup();
        p.parseRawGroup();
    }
    // \boxed sets its body in display style.
    a.wide = name == u"boxed";
    a.body = name == u"boxed" ? p.parseArgument() : p.parseText(p.parseRawGroup(), TexFace::main);
    out.push_back(std::move(a));
}

void TexParser::Commands::substack(TexParser& p, const QString&, TexList& out)
{
    TexParser inner(p.parseRawGroup(), p);
    inner.depth_ = p.depth_;
    inner.rowsDepth_ = p.depth_ + 1;
    TexAtom a;
    a.kind = TexAtom::Kind::array;
    a.columns = QStringLiteral("c");
    a.style = TexStyle::script;
    a.stretch = 0.5;
    for (;;) {
        a.rows.push_back({inner.parseList(Stop::none)});
        const Token t = inner.next();
        if (t.type == Token::Type::end)
            break;
        if (t.type != Token::Type::command || t.name != u"\\")
            fail("a column in a stack of lines");
        if (a.rows.size() > 100)
            fail("too many rows");
    }
    if (a.rows.size() > 1 && a.rows.back().front().empty())
        a.rows.pop_back();
    out.push_back(std::move(a));
}

void TexParser::Commands::operatorName(TexParser& p, const QString&, TexList& out)
{
    bool limits = false;
    p.skipSpace();
    if (p.pos_ < p.src_.size() && p.src_[p.pos_] == u'*') {
        ++p.pos_;
        limits = true;
    }
    TexAtom a;
    a.kind = TexAtom::Kind::opName;
    a.cls = TexClass::op;
    const QString raw = p.parseRawGroup();
    try {
        a.text = textContent(raw).trimmed();
    } catch (const TexError&) {
        // A name with commands in it (arg\,max): upright math.
        a.body = p.parseMath(raw, TexFace::main);
    }
    a.limits = limits ? TexAtom::Limits::automatic : TexAtom::Limits::noLimits;
    out.push_back(std::move(a));
}

void TexParser::Commands::mod(TexParser& p, const QString& name, TexList& out)
{
    TexAtom op;
    op.kind = TexAtom::Kind::opName;
    op.text = QStringLiteral("mod");
    op.limits = TexAtom::Limits::noLimits;
    if (name == u"bmod") {
        op.cls = TexClass::bin;
        out.push_back(std::move(op));
        return;
    }
    op.cls = TexClass::ord;
    if (name == u"mod") {
        out.push_back(styledSpaceAtom(1.0, 12.0 / 18));
        out.push_back(std::move(op));
        out.push_back(spaceAtom(6.0 / 18));
        return;
    }
    TexList body;
    body.push_back(p.symbolAtom('(', TexClass::open, TexFace::main));
    body.push_back(std::move(op));
    body.push_back(spaceAtom(6.0 / 18));
    for (TexAtom& a : p.parseArgument())
        body.push_back(std::move(a));
    body.push_back(p.symbolAtom(')', TexClass::close, TexFace::main));
    out.push_back(styledSpaceAtom(1.0, 8.0 / 18));
    out.push_back(groupAtom(std::move(body)));
}

void TexParser::Commands::character(TexParser& p, const QString&, TexList& out)
{
    p.skipSpace();
    int base = 10;
    if (p.pos_ < p.src_.size() && p.src_[p.pos_] == u'"') {
        base = 16;
        ++p.pos_;
    }
    QString digits;
    while (p.pos_ < p.src_.size() && (base == 16 ? p.src_[p.pos_].isLetterOrNumber() : p.src_[p.pos_].isDigit()))
        digits += p.src_[p.pos_++];
    const TexSymbol sym = TexSymbols::character(characterCode(digits, base));
    out.push_back(p.symbolAtom(sym.code, sym.cls, sym.face));
}

void TexParser::Commands::verb(TexParser& p, const QString&, TexList& out)
{
    if (p.pos_ >= p.src_.size())
        fail("\\verb without text");
    const QChar delimiter = p.src_[p.pos_++];
    const qsizetype end = p.src_.indexOf(delimiter, p.pos_);
    if (end < 0 || delimiter.isLetter() || delimiter.isSpace())
        fail("\\verb is not closed");
    TexAtom a;
    a.kind = TexAtom::Kind::text;
    a.face = TexFace::typewriter;
    a.text = p.src_.mid(p.pos_, end - p.pos_).toString();
    p.pos_ = end + 1;
    out.push_back(std::move(a));
}

bool TexParser::Commands::accent(TexParser& p, const QString& name, TexList& out)
{
    const auto accent = TexSymbols::accent(name);
    if (!accent)
        return false;
    TexAtom a;
    a.kind = TexAtom::Kind::accent;
    a.code = accent->first;
    a.wide = accent->second;
    a.body = p.parseArgument();
    out.push_back(std::move(a));
    return true;
}

bool TexParser::Commands::namedOperator(const QString& name, TexList& out)
{
    QString text;
    bool limits = false;
    if (!TexSymbols::operatorName(name, &text, &limits))
        return false;
    TexAtom a;
    a.kind = TexAtom::Kind::opName;
    a.cls = TexClass::op;
    a.text = text;
    a.limits = limits ? TexAtom::Limits::automatic : TexAtom::Limits::noLimits;
    out.push_back(std::move(a));
    return true;
}

bool TexParser::Commands::symbol(TexParser& p, const QString& name, TexList& out)
{
    const TexSymbol* s = TexSymbols::command(name);
    if (!s)
        return false;
    TexAtom a = p.symbolAtom(s->code, s->cls, s->face);
    a.largeOp = s->largeOp;
    a.negated = s->negated;
    if (s->largeOp && name != u"intop" && (s->code == 0x222B || s->code == 0x222C || s->code == 0x222D || s->code == 0x222E))
        a.limits = TexAtom::Limits::noLimits;
    if (p.face_ == TexFace::mathBoldItalic && s->face == TexFace::mathItalic)
        a.face = TexFace::mathBoldItalic;
    // \implies and \iff stand between thick spaces of their own.
    const bool spaced = name == u"implies" || name == u"impliedby" || name == u"iff";
    if (spaced)
        out.push_back(spaceAtom(5.0 / 18));
    out.push_back(std::move(a));
    if (spaced)
        out.push_back(spaceAtom(5.0 / 18));
    return true;
}

namespace {

template<typename Map>
QStringList commandNames(const Map& map)
{
    return QStringList(map.keyBegin(), map.keyEnd());
}

} // namespace

const QHash<QString, TexParser::Commands::Handler>& TexParser::Commands::table()
{
    // Where two rows name one command the first holds it.
    static const std::vector<std::pair<QStringList, Handler>> rows{
        {{"def", "gdef", "edef", "xdef", "newcommand", "renewcommand", "providecommand", "let"}, define},
        {{"global", "relax", "nobreak", "allowbreak", "long"}, ignore},
        {commandNames(sizeCommands()), sizing},
        {commandNames(fontSwitches()), fontSwitch},
        {{"rule"}, rule},
        {{"phantom", "hphantom", "vphantom", "smash"}, phantom},
        {{"mathllap", "mathrlap", "mathclap", "llap", "rlap", "clap"}, lap},
        {{"raisebox", "vcenter"}, raise},
        {{"boxed", "fbox", "colorbox", "fcolorbox"}, boxed},
        {{"cancel", "bcancel", "xcancel", "sout"}, cancel},
        {{"underbrace", "overbrace"}, brace},
        {commandNames(wideMarks()), wideMark},
        {commandNames(extensibleArrows()), xarrow},
        {{"substack"}, substack},
        {{"tag"}, tag},
        {{"char"}, character},
        {{"verb"}, verb},
        {{"href"}, href},
        {{"url"}, url},
        {{"middle"}, middle},
        {{"genfrac"}, genfrac},
        {commandNames(spaces()), space},
        {{"hspace", "kern", "mkern", "hskip", "mskip"}, kern},
        {{"frac", "dfrac", "tfrac", "cfrac", "binom", "dbinom", "tbinom"}, fraction},
        {{"sqrt"}, sqrt},
        {{"left"}, left},
        {commandNames(bigDelimiters()), big},
        {commandNames(textCommands()), text},
        {{"operatorname"}, operatorName},
        {{"podspace"}, podspace},
        {{"bmod", "mod", "pmod"}, mod},
        {commandNames(alphabets()), alphabet},
        {{"overline", "underline"}, line},
        {{"overset", "underset", "stackrel"}, stack},
        {commandNames(styleSwitches()), style},
        {{"limits", "nolimits"}, limits},
        {{"not"}, negate},
        {commandNames(mathClasses()), mathClass},
        {{"textcolor"}, textColor},
        {{"color"}, color},
        {{"begin"}, begin},
        {{"lbrack", "rbrack"}, bracket},
    };
    static const QHash<QString, Handler> map = [] {
        QHash<QString, Handler> m;
        for (const auto& [names, handler] : rows) {
            for (const QString& n : names) {
                if (!m.contains(n))
                    m.insert(n, handler);
            }
        }
        return m;
    }();
    return map;
}

void TexParser::parseCommand(const Token& token, TexList& out)
{
    const QString& name = token.name;
    if (const Commands::Handler handler = Commands::table().value(name)) {
        handler(*this, name, out);
        return;
    }
    if (Commands::accent(*this, name, out) || Commands::namedOperator(name, out) || Commands::symbol(*this, name, out))
        return;
    if (expandMacro(token)) {
        parseAtom(out);
        return;
    }
    fail("an unknown command");
}

QString TexParser::parseDimensionText()
{
    skipSpace();
    if (pos_ < src_.size() && src_[pos_] == u'{')
        return parseRawGroup();
    // An unbraced dimension: a number and a unit of two letters.
    const qsizetype start = pos_;
    while (pos_ < src_.size() && (src_[pos_].isDigit() || src_[pos_] == u'.' || src_[pos_] == u'-' || src_[pos_] == u'+'))
        ++pos_;
    skipSpace();
    if (pos_ + 2 > src_.size() || pos_ == start)
        fail("a dimension is missing");
    pos_ += 2;
    return src_.mid(start, pos_ - start).toString();
}

TexList TexParser::parseMath(const QString& raw, std::optional<TexFace> face)
{
    TexParser inner(raw, *this);
    inner.face_ = face;
    inner.depth_ = depth_;
    inner.rowsDepth_ = -1;
    TexList list = inner.parseList(Stop::none);
    if (!inner.atEnd())
        fail("a line break inside math in text");
    expansions_ = inner.expansions_;
    return list;
}

// What parseText has read so far: the atoms, and the run of plain text not
// yet made an atom.
struct TexParser::TextState {
    const QString& raw;
    TexFace face;
    qsizetype i = 0;
    TexList out;
    QString run;

    void flush()
    {
        if (run.isEmpty())
            return;
        TexAtom a;
        a.kind = TexAtom::Kind::text;
        a.face = face;
        a.text = run;
        out.push_back(std::move(a));
        run.clear();
    }
    void accented(char32_t mark, TexList base)
    {
        flush();
        TexAtom a;
        a.kind = TexAtom::Kind::accent;
        a.code = mark;
        a.body = std::move(base);
        out.push_back(std::move(a));
    }
    void append(TexList atoms)
    {
        for (TexAtom& a : atoms)
            out.push_back(std::move(a));
    }
    // An accented letter typed as itself: the letter and its accent.
    void addText(const QString& text)
    {
        for (const uint c : text.toUcs4()) {
            const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            const QList<uint> codes = one.normalized(QString::NormalizationForm_D).toUcs4();
            if (codes.size() == 2 && codes[0] < 0x80) {
                if (const std::optional<char32_t> mark = combiningAccent(char32_t(codes[1]))) {
                    TexAtom letter;
                    letter.kind = TexAtom::Kind::text;
                    letter.face = face;
                    letter.text = QString(QChar(codes[0]));
                    accented(*mark, TexList{letter});
                    continue;
                }
            }
            run += one;
        }
    }
};

TexList TexParser::parseText(const QString& raw, TexFace face)
{
    if (++depth_ > kMaxDepth)
        fail("formula nested too deeply");
    TextState s{raw, face};
    while (s.i < raw.size()) {
        const QChar c = raw[s.i];
        if (c == u'\\')
            parseTextCommand(s);
        else if (c == u'$')
            parseTextMath(s);
        else if (c == u'{' || c == u'}')
            ++s.i;
        else
            parseTextCharacter(s);
    }
    s.flush();
    --depth_;
    return std::move(s.out);
}

void TexParser::parseTextCharacter(TextState& s)
{
    const QString& raw = s.raw;
    const QChar c = raw[s.i];
    if (c == u'~') {
        s.run += QChar(0xA0);
        ++s.i;
        return;
    }
    for (const auto& [marks, mark] : kTextLigatures) {
        const QStringView m(marks);
        if (QStringView(raw).mid(s.i, m.size()) == m) {
            s.run += QChar(mark);
            s.i += m.size();
            return;
        }
    }
    const qsizetype n = c.isHighSurrogate() && s.i + 1 < raw.size() ? 2 : 1;
    s.addText(raw.mid(s.i, n));
    s.i += n;
}

// Math between dollars inside text.
void TexParser::parseTextMath(TextState& s)
{
    const QString& raw = s.raw;
    qsizetype end = s.i + 1;
    while (end < raw.size() && raw[end] != u'$') {
        if (raw[end] == u'\\')
            ++end;
        ++end;
    }
    if (end >= raw.size())
        fail("math in text is not closed");
    s.flush();
    s.out.push_back(groupAtom(parseMath(raw.mid(s.i + 1, end - s.i - 1))));
    s.i = end + 1;
}

void TexParser::parseTextCommand(TextState& s)
{
    const QString& raw = s.raw;
    if (s.i + 1 >= raw.size())
        fail("a backslash ends the text");
    qsizetype j = s.i + 1;
    while (j < raw.size() && isLetter(raw[j].unicode()))
        ++j;
    if (j == s.i + 1)
        ++j;
    const QString name = raw.mid(s.i + 1, j - s.i - 1);
    s.i = j;
    const bool letterName = isLetter(name[0].unicode());
    if (const std::optional<char32_t> mark = name.size() == 1 ? textAccent(name[0]) : std::nullopt) {
        s.accented(*mark, parseText(textArgument(raw, s.i, letterName), s.face));
    } else if (auto sym = textSymbols().constFind(name); sym != textSymbols().constEnd()) {
        s.run += QString::fromUcs4(&*sym, 1);
        if (letterName && s.i < raw.size() && raw[s.i] == u' ')
            ++s.i;
    } else if (name.size() == 1 && QStringLiteral("{}%$&#_ ").contains(name[0])) {
        s.run += name[0];
    } else if (name == u"\\" || name == u"newline") {
        fail("a line break inside text");
    } else if (!parseTextSwitch(s, name, letterName)) {
        fail("a command inside text");
    }
}

// The commands of text that make atoms of their own: fonts, spaces, raised
// and sized text, colours and character codes. False for any other.
bool TexParser::parseTextSwitch(TextState& s, const QString& name, bool letterName)
{
    const QString& raw = s.raw;
    if (auto font = textCommands().constFind(name); font != textCommands().constEnd()) {
        s.flush();
        const QString inner = textArgument(raw, s.i, true);
        s.append(parseText(inner, *font == TexFace::main && name == u"text" ? s.face : *font));
    } else if (auto sp = spaces().constFind(name); sp != spaces().constEnd()) {
        s.flush();
        s.out.push_back(spaceAtom(*sp));
        // A command named by letters takes the blanks after it.
        while (letterName && s.i < raw.size() && raw[s.i] == u' ')
            ++s.i;
    } else if (name == u"kern" || name == u"hspace") {
        s.flush();
        const QString dim = textDimension(raw, s.i);
        s.out.push_back(spaceAtom(parseDimension(dim)));
    } else if (name == u"raisebox") {
        s.flush();
        TexAtom a;
        a.kind = TexAtom::Kind::raise;
        a.em = parseDimension(textArgument(raw, s.i, true));
        a.body = parseText(textArgument(raw, s.i, true), s.face);
        s.out.push_back(std::move(a));
    } else if (auto size = sizeCommands().constFind(name); size != sizeCommands().constEnd()) {
        s.flush();
        TexAtom a;
        a.kind = TexAtom::Kind::sizing;
        a.em = *size;
        while (s.i < raw.size() && raw[s.i] == u' ')
            ++s.i;
        a.body = parseText(raw.mid(s.i), s.face);
        s.out.push_back(std::move(a));
        s.i = raw.size();
    } else if (name == u"textcolor") {
        textArgument(raw, s.i, true);
        s.flush();
        s.append(parseText(textArgument(raw, s.i, true), s.face));
    } else if (name == u"char") {
        parseTextCharacterCode(s);
    } else {
        return false;
    }
    return true;
}

void TexParser::parseTextCharacterCode(TextState& s)
{
    const QString& raw = s.raw;
    QString digits;
    int base = 10;
    if (s.i < raw.size() && raw[s.i] == u'"') {
        base = 16;
        ++s.i;
    }
    while (s.i < raw.size() && (base == 16 ? raw[s.i].isLetterOrNumber() : raw[s.i].isDigit()))
        digits += raw[s.i++];
    const char32_t c32 = characterCode(digits, base);
    s.run += QString::fromUcs4(&c32, 1);
}

void TexParser::parseArrayColumns(TexAtom& array)
{
    QString spec;
    for (const QChar c : parseRawGroup()) {
        if (c == u'l' || c == u'c' || c == u'r')
            spec += c;
        else if (c == u'|')
            array.ruleColumns.push_back(int(spec.size()));
        else if (c == u':')
            array.dashedRuleColumns.push_back(int(spec.size()));
        else if (!c.isSpace())
            fail("an unknown column type");
    }
    if (spec.isEmpty())
        fail("an array without columns");
    array.columns = spec;
    array.outerPadding = true;
}

void TexParser::parseEnvironment(TexList& out)
{
    QString env = parseRawGroup().trimmed();
    if (++environments_ > 8)
        fail("environments nested too deeply");
    TexAtom a;
    a.kind = TexAtom::Kind::array;
    a.style = TexStyle::text;
    a.columns = QStringLiteral("c");
    a.columnGap = 1.0;
    const QString base = env.endsWith(u'*') ? env.chopped(1) : env;
    if (env.endsWith(u'*') && base.endsWith(QLatin1String("matrix"))) {
        // The starred matrices take the columns' alignment.
        if (const std::optional<QString> align = parseOptional()) {
            const QString a1 = align->trimmed();
            if (a1 != u"l" && a1 != u"c" && a1 != u"r")
                fail("a bad column alignment");
            a.columns = a1;
        }
    }
    const std::pair<char32_t, char32_t> fences = shapeEnvironment(base, a);
    if (auto it = macros_.constFind(QStringLiteral("arraystretch")); it != macros_.constEnd()) {
        bool ok = false;
        const double stretch = it->body.trimmed().toDouble(&ok);
        if (ok && stretch > 0 && stretch <= 10)
            a.stretch = stretch;
    }
    parseEnvironmentRows(env, a);
    --environments_;
    if (fences.first || fences.second) {
        TexAtom d;
        d.kind = TexAtom::Kind::delimited;
        d.cls = TexClass::inner;
        d.left = fences.first ? fences.first : '.';
        d.right = fences.second ? fences.second : '.';
        d.body.push_back(std::move(a));
        out.push_back(std::move(d));
    } else {
        out.push_back(std::move(a));
    }
}

// Sets the array's look for the environment `base` (its name without a
// star) and gives the delimiters around it, 0 for none.
std::pair<char32_t, char32_t> TexParser::shapeEnvironment(const QString& base, TexAtom& a)
{
    static const QHash<QString, std::pair<char32_t, char32_t>> fencedMatrices{
        {QStringLiteral("pmatrix"), {'(', ')'}}, {QStringLiteral("bmatrix"), {'[', ']'}},
        {QStringLiteral("Bmatrix"), {'{', '}'}}, {QStringLiteral("vmatrix"), {'|', '|'}},
        {QStringLiteral("Vmatrix"), {0x2225, 0x2225}},
    };
    if (auto it = fencedMatrices.constFind(base); it != fencedMatrices.constEnd())
        return *it;
    if (base == u"matrix")
        return {0, 0};
    if (base == u"smallmatrix") {
        a.style = TexStyle::script;
        a.columnGap = 0.5;
        a.stretch = 0.5;
    } else if (base == u"cases" || base == u"dcases" || base == u"rcases" || base == u"drcases") {
        a.columns = QStringLiteral("ll");
        a.stretch = 1.2;
        a.variant = 1;
        if (base.startsWith(u'd'))
            a.style = TexStyle::display;
        if (base.endsWith(QLatin1String("rcases")))
            return {'.', '}'};
        return {'{', '.'};
    } else if (base == u"aligned" || base == u"align" || base == u"split" || base == u"alignat" || base == u"alignedat") {
        if (base.startsWith(QLatin1String("alignat"))) {
            parseRawGroup(); // the number of column pairs
            a.variant = 3;   // no space between the pairs
        }
        a.aligned = true;
        a.columns = QStringLiteral("rl");
        a.style = TexStyle::display;
    } else if (base == u"gathered" || base == u"gather" || base == u"equation") {
        a.style = TexStyle::display;
        a.variant = 2; // rows a jot apart
    } else if (base == u"array" || base == u"darray") {
        parseArrayColumns(a);
        if (base == u"darray")
            a.style = TexStyle::display;
    } else {
        fail("an unknown environment");
    }
    return {0, 0};
}

// Horizontal rules before a row.
void TexParser::parseRowRules(TexAtom& a)
{
    for (;;) {
        const Token t = peek();
        if (t.type != Token::Type::command || (t.name != u"hline" && t.name != u"hdashline"))
            return;
        next();
        (t.name == u"hline" ? a.ruleRows : a.dashedRuleRows).push_back(int(a.rows.size()));
    }
}

// The cells up to \end{env}, row by row.
void TexParser::parseEnvironmentRows(const QString& env, TexAtom& a)
{
    parseRowRules(a);
    std::vector<TexList> row;
    for (;;) {
        TexList cell = parseList(Stop::cell);
        // An aligned relation after "&" keeps its space on the left.
        if (a.aligned && row.size() % 2 == 1 && !cell.empty()
            && (cell.front().cls == TexClass::rel || cell.front().cls == TexClass::bin))
            cell.insert(cell.begin(), groupAtom({}));
        row.push_back(std::move(cell));
        const Token t = next();
        if (t.type == Token::Type::character && t.code == '&')
            continue;
        if (t.type == Token::Type::command && t.name == u"end") {
            if (parseRawGroup().trimmed() != env)
                fail("\\end of another environment");
            break;
        }
        // "\\" (with an optional space after it) ends the row.
        const std::optional<QString> extra = parseOptional();
        a.rowGaps.resize(a.rows.size() + 1, 0);
        if (extra && !extra->trimmed().isEmpty())
            a.rowGaps.back() = parseDimension(*extra);
        a.rows.push_back(std::move(row));
        row.clear();
        parseRowRules(a);
        if (a.rows.size() > 500)
            fail("too many rows");
    }
    const bool emptyLast = row.size() == 1 && row.front().empty();
    if (!emptyLast || a.rows.empty())
        a.rows.push_back(std::move(row));
}

} // namespace quillory
