/*
 * Turns TeX command names and typed characters into what the layout needs: a code point to draw, a
 * class and a face. The data sits in constant arrays, and the lookups read it through hash maps
 * that are function statics, filled on the first call and only read afterwards, so no call has to
 * come before another. Commands are found by exact name, while a typed character goes through a
 * chain of ever more general rules and still gets a symbol when none of them fits. Delimiters have
 * a few spellings of their own and otherwise fall back on the command lookup. Operator names and
 * accents live in separate maps, so a name listed only there is unknown to the command lookup.
 */
#include "ui/chat/markdown/tex/tex_symbols.h"

#include <QHash>

namespace quillory {

namespace {

using C = TexClass;
using F = TexFace;

// One row of the first command table. The two flags default to false, so the plain rows can leave
// them out.
struct Entry {
    // Without the backslash and case-sensitive: "gamma" and "Gamma" are two rows. It is read as
    // Latin-1 when the map is built, so keep it to ASCII.
    const char* name;
    // The glyph to draw, which need not be the character the name stands for: \neq has '=' here
    // and leaves the rest to negated.
    char32_t code;
    // The TeX atom class. The same glyph can come in several: 0x2225 is a relation as \parallel,
    // ordinary as \Vert and an opening delimiter as \lVert.
    TexClass cls;
    // Belongs to the code, since one code point may have a different drawing in each face:
    // \emptyset and \varnothing are both 0x2205, in main and ams.
    TexFace face;
    // Set on the big operators, which also take their glyph from the size1 face.
    bool large = false;
    // The symbol is the negation of the relation in code, so \notin is 0x2208 (\in) with this set.
    // Whoever draws the symbol has to honour the flag, or \neq would read as an equals sign.
    bool negated = false;
};

// Order matters where rows share a code: for a character typed as itself the first row that is not
// negated wins. 0x22A5 therefore acts as the relation \perp and not as the ordinary \bot, and
// 0x2020 as the binary \dagger and not as \dag. Moving rows about changes the spacing of typed
// symbols, though not that of commands.
const Entry kCommands[] = {
    // Greek: lower case italic, upper case upright, as TeX sets them.
    {"alpha", 0x3B1, C::ord, F::mathItalic}, {"beta", 0x3B2, C::ord, F::mathItalic},
    {"gamma", 0x3B3, C::ord, F::mathItalic}, {"delta", 0x3B4, C::ord, F::mathItalic},
    {"epsilon", 0x3F5, C::ord, F::mathItalic}, {"varepsilon", 0x3B5, C::ord, F::mathItalic},
    {"zeta", 0x3B6, C::ord, F::mathItalic}, {"eta", 0x3B7, C::ord, F::mathItalic},
    {"theta", 0x3B8, C::ord, F::mathItalic}, {"vartheta", 0x3D1, C::ord, F::mathItalic},
    {"iota", 0x3B9, C::ord, F::mathItalic}, {"kappa", 0x3BA, C::ord, F::mathItalic},
    {"lambda", 0x3BB, C::ord, F::mathItalic}, {"mu", 0x3BC, C::ord, F::mathItalic},
    {"nu", 0x3BD, C::ord, F::mathItalic}, {"xi", 0x3BE, C::ord, F::mathItalic},
    {"omicron", 0x3BF, C::ord, F::mathItalic}, {"pi", 0x3C0, C::ord, F::mathItalic},
    {"varpi", 0x3D6, C::ord, F::mathItalic}, {"rho", 0x3C1, C::ord, F::mathItalic},
    {"varrho", 0x3F1, C::ord, F::mathItalic}, {"sigma", 0x3C3, C::ord, F::mathItalic},
    {"varsigma", 0x3C2, C::ord, F::mathItalic}, {"tau", 0x3C4, C::ord, F::mathItalic},
    {"upsilon", 0x3C5, C::ord, F::mathItalic}, {"phi", 0x3D5, C::ord, F::mathItalic},
    {"varphi", 0x3C6, C::ord, F::mathItalic}, {"chi", 0x3C7, C::ord, F::mathItalic},
    {"psi", 0x3C8, C::ord, F::mathItalic}, {"omega", 0x3C9, C::ord, F::mathItalic},
    {"Gamma", 0x393, C::ord, F::main}, {"Delta", 0x394, C::ord, F::main}, {"Theta", 0x398, C::ord, F::main},
    {"Lambda", 0x39B, C::ord, F::main}, {"Xi", 0x39E, C::ord, F::main}, {"Pi", 0x3A0, C::ord, F::main},
    {"Sigma", 0x3A3, C::ord, F::main}, {"Upsilon", 0x3A5, C::ord, F::main}, {"Phi", 0x3A6, C::ord, F::main},
    {"Psi", 0x3A8, C::ord, F::main}, {"Omega", 0x3A9, C::ord, F::main},
    // Binary operators.
    {"pm", 0xB1, C::bin, F::main}, {"mp", 0x2213, C::bin, F::main}, {"times", 0xD7, C::bin, F::main},
    {"div", 0xF7, C::bin, F::main}, {"cdot", 0x22C5, C::bin, F::main}, {"ast", 0x2217, C::bin, F::main},
    {"star", 0x22C6, C::bin, F::main}, {"circ", 0x2218, C::bin, F::main}, {"bullet", 0x2219, C::bin, F::main},
    {"cap", 0x2229, C::bin, F::main}, {"cup", 0x222A, C::bin, F::main}, {"wedge", 0x2227, C::bin, F::main},
    {"land", 0x2227, C::bin, F::main}, {"vee", 0x2228, C::bin, F::main}, {"lor", 0x2228, C::bin, F::main},
    {"setminus", 0x2216, C::bin, F::main}, {"oplus", 0x2295, C::bin, F::main}, {"ominus", 0x2296, C::bin, F::main},
    {"otimes", 0x2297, C::bin, F::main}, {"oslash", 0x2298, C::bin, F::main}, {"odot", 0x2299, C::bin, F::main},
    {"uplus", 0x228E, C::bin, F::main}, {"sqcap", 0x2293, C::bin, F::main}, {"sqcup", 0x2294, C::bin, F::main},
    {"diamond", 0x22C4, C::bin, F::main}, {"wr", 0x2240, C::bin, F::main}, {"dagger", 0x2020, C::bin, F::main},
    {"ddagger", 0x2021, C::bin, F::main},
    // Relations.
    {"leq", 0x2264, C::rel, F::main}, {"le", 0x2264, C::rel, F::main}, {"geq", 0x2265, C::rel, F::main},
    {"ge", 0x2265, C::rel, F::main}, {"neq", '=', C::rel, F::main, false, true}, {"ne", '=', C::rel, F::main, false, true},
    {"approx", 0x2248, C::rel, F::main}, {"equiv", 0x2261, C::rel, F::main}, {"sim", 0x223C, C::rel, F::main},
    {"simeq", 0x2243, C::rel, F::main}, {"cong", 0x2245, C::rel, F::main}, {"propto", 0x221D, C::rel, F::main},
    {"in", 0x2208, C::rel, F::main}, {"notin", 0x2208, C::rel, F::main, false, true}, {"ni", 0x220B, C::rel, F::main},
    {"owns", 0x220B, C::rel, F::main}, {"subset", 0x2282, C::rel, F::main}, {"supset", 0x2283, C::rel, F::main},
    {"subseteq", 0x2286, C::rel, F::main}, {"supseteq", 0x2287, C::rel, F::main}, {"ll", 0x226A, C::rel, F::main},
    {"gg", 0x226B, C::rel, F::main}, {"prec", 0x227A, C::rel, F::main}, {"succ", 0x227B, C::rel, F::main},
    {"perp", 0x22A5, C::rel, F::main}, {"mid", 0x2223, C::rel, F::main}, {"parallel", 0x2225, C::rel, F::main},
    {"models", 0x22A8, C::rel, F::main}, {"vdash", 0x22A2, C::rel, F::main}, {"dashv", 0x22A3, C::rel, F::main},
    {"asymp", 0x224D, C::rel, F::main}, {"doteq", 0x2250, C::rel, F::main}, {"sqsubseteq", 0x2291, C::rel, F::main},
    {"sqsupseteq", 0x2292, C::rel, F::main}, {"to", 0x2192, C::rel, F::main}, {"rightarrow", 0x2192, C::rel, F::main},
    {"gets", 0x2190, C::rel, F::main}, {"leftarrow", 0x2190, C::rel, F::main}, {"Rightarrow", 0x21D2, C::rel, F::main},
    {"Leftarrow", 0x21D0, C::rel, F::main}, {"Leftrightarrow", 0x21D4, C::rel, F::main},
    {"leftrightarrow", 0x2194, C::rel, F::main}, {"longrightarrow", 0x27F6, C::rel, F::main},
    {"longleftarrow", 0x27F5, C::rel, F::main}, {"Longrightarrow", 0x27F9, C::rel, F::main},
    {"Longleftarrow", 0x27F8, C::rel, F::main}, {"Longleftrightarrow", 0x27FA, C::rel, F::main},
    {"implies", 0x27F9, C::rel, F::main}, {"impliedby", 0x27F8, C::rel, F::main}, {"iff", 0x27FA, C::rel, F::main},
    {"mapsto", 0x21A6, C::rel, F::main}, {"uparrow", 0x2191, C::rel, F::main}, {"downarrow", 0x2193, C::rel, F::main},
    {"Uparrow", 0x21D1, C::rel, F::main}, {"Downarrow", 0x21D3, C::rel, F::main}, {"updownarrow", 0x2195, C::rel, F::main},
    {"nearrow", 0x2197, C::rel, F::main}, {"searrow", 0x2198, C::rel, F::main}, {"nwarrow", 0x2196, C::rel, F::main},
    {"swarrow", 0x2199, C::rel, F::main}, {"hookrightarrow", 0x21AA, C::rel, F::main},
    {"hookleftarrow", 0x21A9, C::rel, F::main}, {"rightharpoonup", 0x21C0, C::rel, F::main},
    {"leftharpoonup", 0x21BC, C::rel, F::main}, {"rightleftharpoons", 0x21CC, C::rel, F::main},
    {"lesssim", 0x2272, C::rel, F::ams}, {"gtrsim", 0x2273, C::rel, F::ams}, {"leqslant", 0x2A7D, C::rel, F::ams},
    {"geqslant", 0x2A7E, C::rel, F::ams}, {"leqq", 0x2266, C::rel, F::ams}, {"geqq", 0x2267, C::rel, F::ams},
    {"triangleq", 0x225C, C::rel, F::ams}, {"therefore", 0x2234, C::rel, F::ams}, {"because", 0x2235, C::rel, F::ams},
    {"coloneqq", 0x2254, C::rel, F::main}, {"nless", 0x226E, C::rel, F::ams}, {"ngtr", 0x226F, C::rel, F::ams},
    {"nleq", 0x2270, C::rel, F::ams}, {"ngeq", 0x2271, C::rel, F::ams}, {"neg", 0xAC, C::ord, F::main},
    // Ordinary symbols.
    {"infty", 0x221E, C::ord, F::main}, {"partial", 0x2202, C::ord, F::main}, {"nabla", 0x2207, C::ord, F::main},
    {"forall", 0x2200, C::ord, F::main}, {"exists", 0x2203, C::ord, F::main}, {"nexists", 0x2204, C::ord, F::ams},
    {"emptyset", 0x2205, C::ord, F::main}, {"varnothing", 0x2205, C::ord, F::ams}, {"lnot", 0xAC, C::ord, F::main},
    {"angle", 0x2220, C::ord, F::main}, {"triangle", 0x25B3, C::ord, F::main}, {"ldots", 0x2026, C::inner, F::main},
    {"dots", 0x2026, C::inner, F::main}, {"cdots", 0x22EF, C::inner, F::main}, {"varvdots", 0x22EE, C::ord, F::main},
    {"ddots", 0x22F1, C::inner, F::main}, {"prime", 0x2032, C::ord, F::main}, {"hbar", 0x210F, C::ord, F::main},
    {"ell", 0x2113, C::ord, F::main}, {"Re", 0x211C, C::ord, F::main}, {"Im", 0x2111, C::ord, F::main},
    {"aleph", 0x2135, C::ord, F::main}, {"wp", 0x2118, C::ord, F::main}, {"top", 0x22A4, C::ord, F::main},
    {"bot", 0x22A5, C::ord, F::main}, {"degree", 0xB0, C::ord, F::main}, {"checkmark", 0x2713, C::ord, F::ams},
    {"S", 0xA7, C::ord, F::main}, {"P", 0xB6, C::ord, F::main}, {"dag", 0x2020, C::ord, F::main},
    {"ddag", 0x2021, C::ord, F::main}, {"pounds", 0xA3, C::ord, F::main}, {"euro", 0x20AC, C::ord, F::main},
    {"imath", 0x131, C::ord, F::mathItalic}, {"jmath", 0x237, C::ord, F::mathItalic},
    {"%", '%', C::ord, F::main}, {"$", '$', C::ord, F::main}, {"#", '#', C::ord, F::main}, {"&", '&', C::ord, F::main},
    {"_", '_', C::ord, F::main},
    // Delimiters written as commands.
    {"{", '{', C::open, F::main}, {"}", '}', C::close, F::main}, {"lbrace", '{', C::open, F::main},
    {"rbrace", '}', C::close, F::main}, {"langle", 0x27E8, C::open, F::main}, {"rangle", 0x27E9, C::close, F::main},
    {"lfloor", 0x230A, C::open, F::main}, {"rfloor", 0x230B, C::close, F::main}, {"lceil", 0x2308, C::open, F::main},
    {"rceil", 0x2309, C::close, F::main}, {"vert", '|', C::ord, F::main}, {"Vert", 0x2225, C::ord, F::main},
    {"|", 0x2225, C::ord, F::main}, {"lvert", '|', C::open, F::main}, {"rvert", '|', C::close, F::main},
    {"lVert", 0x2225, C::open, F::main}, {"rVert", 0x2225, C::close, F::main}, {"backslash", '\\', C::ord, F::main},
    // Big operators.
    {"sum", 0x2211, C::op, F::size1, true}, {"prod", 0x220F, C::op, F::size1, true},
    {"coprod", 0x2210, C::op, F::size1, true}, {"int", 0x222B, C::op, F::size1, true},
    {"iint", 0x222C, C::op, F::size1, true}, {"iiint", 0x222D, C::op, F::size1, true},
    {"oint", 0x222E, C::op, F::size1, true}, {"bigcup", 0x22C3, C::op, F::size1, true},
    {"bigcap", 0x22C2, C::op, F::size1, true}, {"bigvee", 0x22C1, C::op, F::size1, true},
    {"bigwedge", 0x22C0, C::op, F::size1, true}, {"bigoplus", 0x2A01, C::op, F::size1, true},
    {"bigotimes", 0x2A02, C::op, F::size1, true}, {"bigodot", 0x2A00, C::op, F::size1, true},
    {"biguplus", 0x2A04, C::op, F::size1, true}, {"bigsqcup", 0x2A06, C::op, F::size1, true},
    {"intop", 0x222B, C::op, F::size1, true},
};

// The AMS symbols and the other names of the common ones, as the KaTeX faces
// draw them: code point, class, and the face: "m" main, "a" AMS, "i" math
// italic, "j" the main face's italic.
struct MoreEntry {
    // Same form as in Entry. A name present in both tables would take its meaning from this one,
    // because these rows are inserted later.
    const char* name;
    // Either a Unicode code point or, from 0xE000 up, a private use code that means something only
    // together with the AMS face, such as 0xE00C for \lvertneqq.
    char32_t code;
    // \triangle and \vartriangle show that the class is more than a detail: both are 0x25B3, but
    // the first is ordinary and the second a relation.
    TexClass cls;
    // Translated into a TexFace when the maps are built. A letter other than 'a', 'i' or 'j'
    // silently means the main face, so a typing slip here does not show up as an error.
    char face;
    // As in Entry; \notni is 0x220B (\ni) with this set. The relations with a negated glyph of
    // their own, such as \nmid, leave it false.
    bool negated = false;
};

// Read after kCommands, so for typed characters a row here counts only if its code is not taken
// yet: 0x25B3 stays the ordinary \triangle although \bigtriangleup lists it as a binary operator.
// The Greek capitals with a Latin shape carry the ASCII letter as their code, which keeps them out
// of the map of typed symbols.
const MoreEntry kMoreCommands[] = {
    // Upper-case Greek that looks Latin, and the slanted capitals.
    {"Alpha", 'A', C::ord, 'm'}, {"Beta", 'B', C::ord, 'm'}, {"Epsilon", 'E', C::ord, 'm'}, {"Zeta", 'Z', C::ord, 'm'},
    {"Eta", 'H', C::ord, 'm'}, {"Iota", 'I', C::ord, 'm'}, {"Kappa", 'K', C::ord, 'm'}, {"Mu", 'M', C::ord, 'm'},
    {"Nu", 'N', C::ord, 'm'}, {"Omicron", 'O', C::ord, 'm'}, {"Rho", 'P', C::ord, 'm'}, {"Tau", 'T', C::ord, 'm'},
    {"Chi", 'X', C::ord, 'm'}, {"varGamma", 0x393, C::ord, 'j'}, {"varDelta", 0x394, C::ord, 'j'},
    {"varTheta", 0x398, C::ord, 'j'}, {"varLambda", 0x39B, C::ord, 'j'}, {"varXi", 0x39E, C::ord, 'j'},
    {"varPi", 0x3A0, C::ord, 'j'}, {"varSigma", 0x3A3, C::ord, 'j'}, {"varUpsilon", 0x3A5, C::ord, 'j'},
    {"varPhi", 0x3A6, C::ord, 'j'}, {"varPsi", 0x3A8, C::ord, 'j'}, {"varOmega", 0x3A9, C::ord, 'j'},
    {"varkappa", 0x3F0, C::ord, 'a'}, {"thetasym", 0x3D1, C::ord, 'i'}, {"digamma", 0x3DD, C::ord, 'a'},
    // Letter-like symbols.
    {"image", 0x2111, C::ord, 'm'}, {"real", 0x211C, C::ord, 'm'}, {"weierp", 0x2118, C::ord, 'm'},
    {"Game", 0x2141, C::ord, 'a'}, {"Bbbk", 'k', C::ord, 'a'}, {"Finv", 0x2132, C::ord, 'a'}, {"alef", 0x2135, C::ord, 'm'},
    {"alefsym", 0x2135, C::ord, 'm'}, {"beth", 0x2136, C::ord, 'a'}, {"gimel", 0x2137, C::ord, 'a'},
    {"daleth", 0x2138, C::ord, 'a'}, {"eth", 0xF0, C::ord, 'a'}, {"hslash", 0x210F, C::ord, 'a'},
    {"complement", 0x2201, C::ord, 'a'}, {"exist", 0x2203, C::ord, 'm'}, {"empty", 0x2205, C::ord, 'm'},
    {"infin", 0x221E, C::ord, 'm'}, {"mho", 0x2127, C::ord, 'a'}, {"surd", 0x221A, C::ord, 'm'},
    {"backprime", 0x2035, C::ord, 'a'}, {"lq", 0x2018, C::ord, 'm'}, {"rq", 0x2019, C::ord, 'm'},
    {"circledR", 0xAE, C::ord, 'a'}, {"circledS", 0x24C8, C::ord, 'a'}, {"Box", 0x25A1, C::ord, 'a'},
    {"square", 0x25A1, C::ord, 'a'}, {"blacksquare", 0x25A0, C::ord, 'a'}, {"triangledown", 0x25BD, C::ord, 'a'},
    {"blacktriangle", 0x25B2, C::ord, 'a'}, {"blacktriangledown", 0x25BC, C::ord, 'a'}, {"Diamond", 0x25CA, C::ord, 'a'},
    {"lozenge", 0x25CA, C::ord, 'a'}, {"blacklozenge", 0x29EB, C::ord, 'a'}, {"bigstar", 0x2605, C::ord, 'a'},
    {"clubsuit", 0x2663, C::ord, 'm'}, {"clubs", 0x2663, C::ord, 'm'}, {"diamondsuit", 0x2662, C::ord, 'm'},
    {"diamonds", 0x2662, C::ord, 'm'}, {"heartsuit", 0x2661, C::ord, 'm'}, {"hearts", 0x2661, C::ord, 'm'},
    {"spadesuit", 0x2660, C::ord, 'm'}, {"spades", 0x2660, C::ord, 'm'}, {"maltese", 0x2720, C::ord, 'a'},
    {"measuredangle", 0x2221, C::ord, 'a'}, {"sphericalangle", 0x2222, C::ord, 'a'}, {"mathsterling", 0xA3, C::ord, 'm'},
    {"yen", 0xA5, C::ord, 'a'}, {"diagdown", 0x2572, C::ord, 'a'}, {"diagup", 0x2571, C::ord, 'a'},
    {"flat", 0x266D, C::ord, 'm'}, {"natural", 0x266E, C::ord, 'm'}, {"sharp", 0x266F, C::ord, 'm'},
    {"Dagger", 0x2021, C::ord, 'm'}, {"vartriangle", 0x25B3, C::rel, 'a'},
    {"blacktriangleleft", 0x25C0, C::rel, 'a'}, {"blacktriangleright", 0x25B6, C::rel, 'a'},
    // Binary operators.
    {"amalg", 0x2A3F, C::bin, 'm'}, {"barwedge", 0x22BC, C::bin, 'a'}, {"bigcirc", 0x25EF, C::bin, 'm'},
    {"boxdot", 0x22A1, C::bin, 'a'}, {"boxminus", 0x229F, C::bin, 'a'}, {"boxplus", 0x229E, C::bin, 'a'},
    {"boxtimes", 0x22A0, C::bin, 'a'}, {"Cap", 0x22D2, C::bin, 'a'}, {"doublecap", 0x22D2, C::bin, 'a'},
    {"Cup", 0x22D3, C::bin, 'a'}, {"doublecup", 0x22D3, C::bin, 'a'}, {"cdotp", 0x22C5, C::punct, 'm'},
    {"centerdot", 0x22C5, C::bin, 'a'}, {"circledast", 0x229B, C::bin, 'a'}, {"circledcirc", 0x229A, C::bin, 'a'},
    {"circleddash", 0x229D, C::bin, 'a'}, {"curlyvee", 0x22CE, C::bin, 'a'}, {"curlywedge", 0x22CF, C::bin, 'a'},
    {"divideontimes", 0x22C7, C::bin, 'a'}, {"dotplus", 0x2214, C::bin, 'a'}, {"doublebarwedge", 0x2A5E, C::bin, 'a'},
    {"gtrdot", 0x22D7, C::bin, 'a'}, {"lessdot", 0x22D6, C::bin, 'a'}, {"intercal", 0x22BA, C::bin, 'a'},
    {"leftthreetimes", 0x22CB, C::bin, 'a'}, {"rightthreetimes", 0x22CC, C::bin, 'a'}, {"ldotp", '.', C::punct, 'm'},
    {"lhd", 0x22B2, C::bin, 'a'}, {"rhd", 0x22B3, C::bin, 'a'}, {"unlhd", 0x22B4, C::bin, 'a'}, {"unrhd", 0x22B5, C::bin, 'a'},
    {"ltimes", 0x22C9, C::bin, 'a'}, {"rtimes", 0x22CA, C::bin, 'a'}, {"plusmn", 0xB1, C::bin, 'm'},
    {"smallsetminus", 0x2216, C::bin, 'a'}, {"veebar", 0x22BB, C::bin, 'a'}, {"sdot", 0x22C5, C::bin, 'm'},
    {"triangleleft", 0x25C3, C::bin, 'm'}, {"triangleright", 0x25B9, C::bin, 'm'},
    {"bigtriangledown", 0x25BD, C::bin, 'm'}, {"bigtriangleup", 0x25B3, C::bin, 'm'},
    // Relations.
    {"lt", '<', C::rel, 'm'}, {"gt", '>', C::rel, 'm'}, {"isin", 0x2208, C::rel, 'm'}, {"sub", 0x2282, C::rel, 'm'},
    {"sube", 0x2286, C::rel, 'm'}, {"supe", 0x2287, C::rel, 'm'}, {"bowtie", 0x22C8, C::rel, 'm'},
    {"Join", 0x22C8, C::rel, 'm'}, {"frown", 0x2322, C::rel, 'm'}, {"smile", 0x2323, C::rel, 'm'},
    {"smallfrown", 0x2322, C::rel, 'a'}, {"smallsmile", 0x2323, C::rel, 'a'}, {"preceq", 0x2AAF, C::rel, 'm'},
    {"succeq", 0x2AB0, C::rel, 'm'}, {"approxeq", 0x224A, C::rel, 'a'}, {"backepsilon", 0x220D, C::rel, 'a'},
    {"backsim", 0x223D, C::rel, 'a'}, {"backsimeq", 0x22CD, C::rel, 'a'}, {"between", 0x226C, C::rel, 'a'},
    {"bumpeq", 0x224F, C::rel, 'a'}, {"Bumpeq", 0x224E, C::rel, 'a'}, {"circeq", 0x2257, C::rel, 'a'},
    {"curlyeqprec", 0x22DE, C::rel, 'a'}, {"curlyeqsucc", 0x22DF, C::rel, 'a'}, {"Doteq", 0x2251, C::rel, 'a'},
    {"doteqdot", 0x2251, C::rel, 'a'}, {"eqcirc", 0x2256, C::rel, 'a'}, {"eqsim", 0x2242, C::rel, 'a'},
    {"eqslantgtr", 0x2A96, C::rel, 'a'}, {"eqslantless", 0x2A95, C::rel, 'a'}, {"fallingdotseq", 0x2252, C::rel, 'a'},
    {"risingdotseq", 0x2253, C::rel, 'a'}, {"ggg", 0x22D9, C::rel, 'a'}, {"gggtr", 0x22D9, C::rel, 'a'},
    {"lll", 0x22D8, C::rel, 'a'}, {"llless", 0x22D8, C::rel, 'a'}, {"gtrapprox", 0x2A86, C::rel, 'a'},
    {"gtreqless", 0x22DB, C::rel, 'a'}, {"gtreqqless", 0x2A8C, C::rel, 'a'}, {"gtrless", 0x2277, C::rel, 'a'},
    {"lessapprox", 0x2A85, C::rel, 'a'}, {"lesseqgtr", 0x22DA, C::rel, 'a'}, {"lesseqqgtr", 0x2A8B, C::rel, 'a'},
    {"lessgtr", 0x2276, C::rel, 'a'}, {"multimap", 0x22B8, C::rel, 'a'},
    {"origof", 0x22B6, C::rel, 'm'}, {"imageof", 0x22B7, C::rel, 'm'}, {"pitchfork", 0x22D4, C::rel, 'a'},
    {"precapprox", 0x2AB7, C::rel, 'a'}, {"preccurlyeq", 0x227C, C::rel, 'a'}, {"precsim", 0x227E, C::rel, 'a'},
    {"succapprox", 0x2AB8, C::rel, 'a'}, {"succcurlyeq", 0x227D, C::rel, 'a'}, {"succsim", 0x227F, C::rel, 'a'},
    {"shortmid", 0x2223, C::rel, 'a'}, {"shortparallel", 0x2225, C::rel, 'a'}, {"thickapprox", 0x2248, C::rel, 'a'},
    {"thicksim", 0x223C, C::rel, 'a'}, {"Subset", 0x22D0, C::rel, 'a'}, {"Supset", 0x22D1, C::rel, 'a'},
    {"subseteqq", 0x2AC5, C::rel, 'a'}, {"supseteqq", 0x2AC6, C::rel, 'a'}, {"sqsubset", 0x228F, C::rel, 'a'},
    {"sqsupset", 0x2290, C::rel, 'a'}, {"trianglelefteq", 0x22B4, C::rel, 'a'}, {"trianglerighteq", 0x22B5, C::rel, 'a'},
    {"varpropto", 0x221D, C::rel, 'a'}, {"vartriangleleft", 0x22B2, C::rel, 'a'}, {"vartriangleright", 0x22B3, C::rel, 'a'},
    {"vDash", 0x22A8, C::rel, 'a'}, {"Vdash", 0x22A9, C::rel, 'a'}, {"Vvdash", 0x22AA, C::rel, 'a'},
    {"vcentcolon", ':', C::rel, 'm'}, {"ratio", ':', C::rel, 'm'},
    // Negated relations.
    {"gnapprox", 0x2A8A, C::rel, 'a'}, {"gneq", 0x2A88, C::rel, 'a'}, {"gneqq", 0x2269, C::rel, 'a'},
    {"gnsim", 0x22E7, C::rel, 'a'}, {"gvertneqq", 0xE00D, C::rel, 'a'}, {"lnapprox", 0x2A89, C::rel, 'a'},
    {"lneq", 0x2A87, C::rel, 'a'}, {"lneqq", 0x2268, C::rel, 'a'}, {"lnsim", 0x22E6, C::rel, 'a'},
    {"lvertneqq", 0xE00C, C::rel, 'a'}, {"ncong", 0x2246, C::rel, 'a'}, {"ngeqq", 0xE00E, C::rel, 'a'},
    {"ngeqslant", 0xE00F, C::rel, 'a'}, {"nleqq", 0xE011, C::rel, 'a'}, {"nleqslant", 0xE010, C::rel, 'a'},
    {"nmid", 0x2224, C::rel, 'a'}, {"nparallel", 0x2226, C::rel, 'a'}, {"nprec", 0x2280, C::rel, 'a'},
    {"npreceq", 0x22E0, C::rel, 'a'}, {"nshortmid", 0xE006, C::rel, 'a'}, {"nshortparallel", 0xE007, C::rel, 'a'},
    {"nsim", 0x2241, C::rel, 'a'}, {"nsubseteq", 0x2288, C::rel, 'a'}, {"nsubseteqq", 0xE016, C::rel, 'a'},
    {"nsucc", 0x2281, C::rel, 'a'}, {"nsucceq", 0x22E1, C::rel, 'a'}, {"nsupseteq", 0x2289, C::rel, 'a'},
    {"nsupseteqq", 0xE018, C::rel, 'a'}, {"ntriangleleft", 0x22EA, C::rel, 'a'}, {"ntrianglelefteq", 0x22EC, C::rel, 'a'},
    {"ntriangleright", 0x22EB, C::rel, 'a'}, {"ntrianglerighteq", 0x22ED, C::rel, 'a'}, {"nvdash", 0x22AC, C::rel, 'a'},
    {"nvDash", 0x22AD, C::rel, 'a'}, {"nVDash", 0x22AF, C::rel, 'a'}, {"nVdash", 0x22AE, C::rel, 'a'},
    {"precnapprox", 0x2AB9, C::rel, 'a'}, {"precneqq", 0x2AB5, C::rel, 'a'}, {"precnsim", 0x22E8, C::rel, 'a'},
    {"subsetneq", 0x228A, C::rel, 'a'}, {"subsetneqq", 0x2ACB, C::rel, 'a'}, {"succnapprox", 0x2ABA, C::rel, 'a'},
    {"succneqq", 0x2AB6, C::rel, 'a'}, {"succnsim", 0x22E9, C::rel, 'a'}, {"supsetneq", 0x228B, C::rel, 'a'},
    {"supsetneqq", 0x2ACC, C::rel, 'a'}, {"varsubsetneq", 0xE01A, C::rel, 'a'}, {"varsubsetneqq", 0xE017, C::rel, 'a'},
    {"varsupsetneq", 0xE01B, C::rel, 'a'}, {"varsupsetneqq", 0xE019, C::rel, 'a'},
    {"notni", 0x220B, C::rel, 'm', true},
    // Arrows.
    {"circlearrowleft", 0x21BA, C::rel, 'a'}, {"circlearrowright", 0x21BB, C::rel, 'a'},
    {"curvearrowleft", 0x21B6, C::rel, 'a'}, {"curvearrowright", 0x21B7, C::rel, 'a'}, {"Darr", 0x21D3, C::rel, 'm'},
    {"dArr", 0x21D3, C::rel, 'm'}, {"darr", 0x2193, C::rel, 'm'}, {"dashleftarrow", 0x21E0, C::rel, 'a'},
    {"dashrightarrow", 0x21E2, C::rel, 'a'}, {"downdownarrows", 0x21CA, C::rel, 'a'},
    {"downharpoonleft", 0x21C3, C::rel, 'a'}, {"downharpoonright", 0x21C2, C::rel, 'a'}, {"Harr", 0x21D4, C::rel, 'm'},
    {"hArr", 0x21D4, C::rel, 'm'}, {"harr", 0x2194, C::rel, 'm'}, {"Lrarr", 0x21D4, C::rel, 'm'},
    {"lrArr", 0x21D4, C::rel, 'm'}, {"lrarr", 0x2194, C::rel, 'm'}, {"Larr", 0x21D0, C::rel, 'm'},
    {"lArr", 0x21D0, C::rel, 'm'}, {"larr", 0x2190, C::rel, 'm'}, {"Rarr", 0x21D2, C::rel, 'm'},
    {"rArr", 0x21D2, C::rel, 'm'}, {"rarr", 0x2192, C::rel, 'm'}, {"Uarr", 0x21D1, C::rel, 'm'},
    {"uArr", 0x21D1, C::rel, 'm'}, {"uarr", 0x2191, C::rel, 'm'}, {"Updownarrow", 0x21D5, C::rel, 'm'},
    {"leadsto", 0x21DD, C::rel, 'a'}, {"rightsquigarrow", 0x21DD, C::rel, 'a'},
    {"leftarrowtail", 0x21A2, C::rel, 'a'}, {"rightarrowtail", 0x21A3, C::rel, 'a'},
    {"leftharpoondown", 0x21BD, C::rel, 'm'}, {"rightharpoondown", 0x21C1, C::rel, 'm'},
    {"leftleftarrows", 0x21C7, C::rel, 'a'}, {"rightrightarrows", 0x21C9, C::rel, 'a'},
    {"leftrightarrows", 0x21C6, C::rel, 'a'}, {"rightleftarrows", 0x21C4, C::rel, 'a'},
    {"leftrightharpoons", 0x21CB, C::rel, 'a'}, {"leftrightsquigarrow", 0x21AD, C::rel, 'a'},
    {"Lleftarrow", 0x21DA, C::rel, 'a'}, {"Rrightarrow", 0x21DB, C::rel, 'a'}, {"looparrowleft", 0x21AB, C::rel, 'a'},
    {"looparrowright", 0x21AC, C::rel, 'a'}, {"Lsh", 0x21B0, C::rel, 'a'}, {"Rsh", 0x21B1, C::rel, 'a'},
    {"nleftarrow", 0x219A, C::rel, 'a'}, {"nrightarrow", 0x219B, C::rel, 'a'}, {"nLeftarrow", 0x21CD, C::rel, 'a'},
    {"nRightarrow", 0x21CF, C::rel, 'a'}, {"nleftrightarrow", 0x21AE, C::rel, 'a'},
    {"nLeftrightarrow", 0x21CE, C::rel, 'a'}, {"restriction", 0x21BE, C::rel, 'a'},
    {"upharpoonright", 0x21BE, C::rel, 'a'}, {"upharpoonleft", 0x21BF, C::rel, 'a'},
    {"twoheadleftarrow", 0x219E, C::rel, 'a'}, {"twoheadrightarrow", 0x21A0, C::rel, 'a'},
    {"upuparrows", 0x21C8, C::rel, 'a'}, {"longleftrightarrow", 0x27F7, C::rel, 'm'},
    {"longmapsto", 0x27FC, C::rel, 'm'}, {"smallint", 0x222B, C::op, 'm'},
    // Delimiters.
    {"lparen", '(', C::open, 'm'}, {"rparen", ')', C::close, 'm'}, {"lang", 0x27E8, C::open, 'm'},
    {"rang", 0x27E9, C::close, 'm'}, {"lgroup", 0x27EE, C::open, 'm'}, {"rgroup", 0x27EF, C::close, 'm'},
    {"lmoustache", 0x23B0, C::open, 'm'}, {"rmoustache", 0x23B1, C::close, 'm'}, {"ulcorner", 0x250C, C::open, 'a'},
    {"urcorner", 0x2510, C::close, 'a'}, {"llcorner", 0x2514, C::open, 'a'}, {"lrcorner", 0x2518, C::close, 'a'},
};

// Characters typed as themselves that are not ordinary.
struct CharEntry {
    // The character as it stands in the source, and the key of the map.
    char32_t code;
    // Decides the spacing, which is why '+' or ',' cannot be left to the ordinary default at the
    // end of the lookup.
    TexClass cls;
    // The glyph to draw in the main face. It mostly equals code, but the typed hyphen becomes the
    // minus sign 0x2212, '*' becomes 0x2217 and the middle dot 0xB7 becomes 0x22C5.
    char32_t shown;
};

// Asked before the command tables, so a row here decides for a typed character even if a command
// has the same code. Characters such as '/', '|' and the digits are absent on purpose of the
// lookup's last rule, which makes them ordinary and upright.
const CharEntry kCharacters[] = {
    {'+', C::bin, '+'}, {'-', C::bin, 0x2212}, {'*', C::bin, 0x2217}, {'=', C::rel, '='}, {'<', C::rel, '<'},
    {'>', C::rel, '>'}, {':', C::rel, ':'}, {',', C::punct, ','}, {';', C::punct, ';'}, {'(', C::open, '('},
    {'[', C::open, '['}, {')', C::close, ')'}, {']', C::close, ']'}, {'!', C::close, '!'}, {'?', C::close, '?'},
    {0x2212, C::bin, 0x2212}, {0xB1, C::bin, 0xB1}, {0xD7, C::bin, 0xD7}, {0xF7, C::bin, 0xF7},
    {0x22C5, C::bin, 0x22C5}, {0xB7, C::bin, 0x22C5}, {0x2264, C::rel, 0x2264}, {0x2265, C::rel, 0x2265},
    {0x2260, C::rel, 0x2260}, {0x2248, C::rel, 0x2248}, {0x2261, C::rel, 0x2261}, {0x2192, C::rel, 0x2192},
    {0x2190, C::rel, 0x2190}, {0x21D2, C::rel, 0x21D2}, {0x21D4, C::rel, 0x21D4}, {0x2208, C::rel, 0x2208},
    {0x2282, C::rel, 0x2282}, {0x2286, C::rel, 0x2286}, {0x221D, C::rel, 0x221D}, {0x223C, C::rel, 0x223C},
};

// A function name that is set as a word instead of a single glyph.
struct OperatorEntry {
    const char* name;
    // What is shown. It differs from the name where the word has a gap: \limsup is shown as "lim
    // sup" and \argmax as "arg max".
    const char* text;
    // True if scripts may go below and above the word, as with \lim and \max; false if they stay
    // beside it, as with \sin and \log.
    bool limits;
};

// Names listed here are not in the two command tables, so a caller has to ask operatorName() as
// well before it takes a command for unknown.
const OperatorEntry kOperators[] = {
    {"sin", "sin", false}, {"cos", "cos", false}, {"tan", "tan", false}, {"cot", "cot", false}, {"sec", "sec", false},
    {"csc", "csc", false}, {"arcsin", "arcsin", false}, {"arccos", "arccos", false}, {"arctan", "arctan", false},
    {"sinh", "sinh", false}, {"cosh", "cosh", false}, {"tanh", "tanh", false}, {"coth", "coth", false},
    {"log", "log", false}, {"ln", "ln", false}, {"lg", "lg", false}, {"exp", "exp", false}, {"ker", "ker", false},
    {"dim", "dim", false}, {"deg", "deg", false}, {"arg", "arg", false}, {"hom", "hom", false},
    {"det", "det", true}, {"gcd", "gcd", true}, {"Pr", "Pr", true}, {"lim", "lim", true},
    {"liminf", "lim inf", true}, {"limsup", "lim sup", true}, {"max", "max", true}, {"min", "min", true},
    {"sup", "sup", true}, {"inf", "inf", true}, {"argmax", "arg max", true}, {"argmin", "arg min", true},
    {"injlim", "inj lim", true}, {"projlim", "proj lim", true},
    {"arctg", "arctg", false}, {"arcctg", "arcctg", false}, {"ch", "ch", false}, {"sh", "sh", false},
    {"th", "th", false}, {"cth", "cth", false}, {"tg", "tg", false}, {"ctg", "ctg", false},
    {"cotg", "cotg", false}, {"cosec", "cosec", false},
};

// An accent set over its argument.
struct AccentEntry {
    const char* name;
    // The accent's own glyph. \hat and \widehat share 0x2C6, so the code alone does not tell them
    // apart.
    char32_t code;
    // Marks the forms meant to span their argument, \widehat and \widetilde; the others keep one
    // size.
    bool wide;
};

// Codes repeat between the plain and the wide form, so this table can be searched by name but not
// by code.
const AccentEntry kAccents[] = {
    {"hat", 0x2C6, false}, {"widehat", 0x2C6, true}, {"tilde", 0x2DC, false}, {"widetilde", 0x2DC, true},
    {"bar", 0x2C9, false}, {"vec", 0x20D7, false}, {"dot", 0x2D9, false}, {"ddot", 0xA8, false},
    {"acute", 0x2CA, false}, {"grave", 0x2CB, false}, {"breve", 0x2D8, false}, {"check", 0x2C7, false},
    {"mathring", 0x2DA, false},
};

// Builds a map from name to row for a table whose rows can be handed out as they are. The key
// function picks the name field, which lets one template serve the operators and the accents.
template<typename T, typename Key>
QHash<QString, const T*> index(const T* begin, const T* end, Key key)
{
    // Holds pointers into the array and not copies, so the array has to outlive the map. The
    // arrays passed in are namespace constants, which do.
    QHash<QString, const T*> map;
    // A repeated name would keep the last row, as insert() replaces the value of a key that
    // exists.
    for (const T* e = begin; e != end; ++e)
        map.insert(QString::fromLatin1(key(*e)), e);
    return map;
}

} // namespace

// Looks a command up by its name without the backslash and returns nullptr if it is in neither
// table. The result points into a map that is not changed once built, so it stays valid for later
// calls and the caller must not delete it.
const TexSymbol* TexSymbols::command(QStringView name)
{
    // Built once, by the first caller; C++ makes other threads wait until the initialiser is done.
    // Being const, the map cannot be changed or rehashed later, and the returned pointers depend
    // on that.
    static const QHash<QString, TexSymbol> map = [] {
        QHash<QString, TexSymbol> m;
        // Goes first, so that the rows of kMoreCommands would replace a name that both tables
        // have. The map of typed characters works the other way round and keeps the first row it
        // meets.
        for (const Entry& e : kCommands)
            m.insert(QString::fromLatin1(e.name), TexSymbol{e.code, e.cls, e.face, e.large, e.negated});
        for (const MoreEntry& e : kMoreCommands) {
            // Turns the face letter into a TexFace, with main as the fallback for 'm' and for
            // whatever else is found.
            const TexFace face = e.face == 'a'   ? F::ams
                                 : e.face == 'i' ? F::mathItalic
                                 : e.face == 'j' ? F::mainItalic
                                                 : F::main;
            // The false stands for large, which this table has no column for: \smallint is an
            // operator here but keeps the size of the main face's glyph.
            m.insert(QString::fromLatin1(e.name), TexSymbol{e.code, e.cls, face, false, e.negated});
        }
        return m;
    }();
    // The keys are QStrings, so the view is copied for the search.
    auto it = map.constFind(name.toString());
    return it == map.constEnd() ? nullptr : &*it;
}

// Gives a symbol for whatever character is typed and never reports failure. The rules run from the
// most specific to the most general: the character table, the commands' code points, the
// perpendicular, the look-alike letters, the math alphabets, then plain letters in italic and the
// rest upright. A character that fits several rules gets the first one, so the order is part of
// the meaning.
TexSymbol TexSymbols::character(char32_t code)
{
    // Keyed by the typed character, with the whole small row stored as the value.
    static const QHash<char32_t, CharEntry> map = [] {
        QHash<char32_t, CharEntry> m;
        for (const CharEntry& e : kCharacters)
            m.insert(e.code, e);
        return m;
    }();
    // The shown glyph is returned and not the typed one: '-' gives 0x2212 as a binary operator.
    if (auto it = map.constFind(code); it != map.constEnd())
        return TexSymbol{it->shown, it->cls, TexFace::main};
    // A symbol typed as itself is what its command stands for.
    static const QHash<char32_t, TexSymbol> named = [] {
        // The command tables turned round, from code point to symbol. Several names can share a
        // code, so the first row seen is kept.
        QHash<char32_t, TexSymbol> m;
        // kCommands comes before kMoreCommands to give the common meaning precedence: 0x2205
        // becomes \emptyset from the main face and not \varnothing from the AMS one.
        for (const Entry& e : kCommands) {
            // ASCII codes are left out because their rows describe commands, not typing: '{' is a
            // row for \{. Negated rows are left out because their code is the glyph of the
            // opposite relation; through \notin, a typed 0x2208 could otherwise come to mean its
            // negation.
            if (e.code > 0x7F && !e.negated && !m.contains(e.code))
                m.insert(e.code, TexSymbol{e.code, e.cls, e.face, e.large, false});
        }
        for (const MoreEntry& e : kMoreCommands) {
            // Further limits for this table: codes from 0xE000 up are private to the font and not
            // characters one types, and the italic rows are variants of letters that have a usual
            // form. So a typed capital gamma (0x393) is the upright \Gamma and not the slanted
            // \varGamma.
            if (e.code > 0x7F && e.code < 0xE000 && !e.negated && e.face != 'i' && e.face != 'j' && !m.contains(e.code))
                m.insert(e.code, TexSymbol{e.code, e.cls, e.face == 'a' ? F::ams : F::main, false, false});
        }
        return m;
    }();
    // Returned by value with the flags of its row, so a typed 0x2211 is the same large operator as
    // \sum.
    if (auto it = named.constFind(code); it != named.constEnd())
        return *it;
    // U+27C2 is in neither table. Without this line it would end up as an ordinary character with
    // its own code, and not as the relation that \perp gives.
    if (code == 0x27C2) // the perpendicular typed as itself
        return TexSymbol{0x22A5, TexClass::rel, F::main, false, false};
    // Capital Greek letters shaped as Latin ones, and the double-struck
    // capitals of the number sets, are drawn with the Latin glyphs.
    static const QHash<char32_t, std::pair<char32_t, TexFace>> lookalikes{
        {0x391, {'A', F::main}}, {0x392, {'B', F::main}}, {0x395, {'E', F::main}}, {0x396, {'Z', F::main}},
        {0x397, {'H', F::main}}, {0x399, {'I', F::main}}, {0x39A, {'K', F::main}}, {0x39C, {'M', F::main}},
        {0x39D, {'N', F::main}}, {0x39F, {'O', F::main}}, {0x3A1, {'P', F::main}}, {0x3A4, {'T', F::main}},
        {0x3A7, {'X', F::main}}, {0x2102, {'C', F::ams}}, {0x210D, {'H', F::ams}}, {0x2115, {'N', F::ams}},
        {0x2119, {'P', F::ams}}, {0x211A, {'Q', F::ams}}, {0x211D, {'R', F::ams}}, {0x2124, {'Z', F::ams}},
    };
    // Here it->first is the Latin letter inside the stored value, not the key of the map. A typed
    // capital alpha (0x391) gives an upright 'A' and 0x211D gives 'R' from the ams face. This has
    // to come before the last rule, which would keep the original code.
    if (auto it = lookalikes.constFind(code); it != lookalikes.constEnd())
        return TexSymbol{it->first, TexClass::ord, it->second};
    // An alphabet without a face gives nothing here and falls through: bold script A (0x1D4D0)
    // then comes out as an ordinary symbol of the main face under its own code.
    if (const auto letter = alphabetLetter(code))
        return TexSymbol{letter->first, TexClass::ord, letter->second};
    // Plain ASCII letters alone; accented ones are not covered and stay upright.
    const bool latin = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    const bool greekLower = code >= 0x3B1 && code <= 0x3C9;
    // Variables are set in italic, as in TeX. Digits fail both tests and go on to the upright
    // default.
    if (latin || greekLower)
        return TexSymbol{code, TexClass::ord, TexFace::mathItalic};
    // The last resort takes any code as it is, with no check that the main face has a glyph for
    // it.
    return TexSymbol{code, TexClass::ord, TexFace::main};
}

// Splits a character of Unicode's mathematical alphabets into the plain letter or digit and the
// face that draws it. It returns nullopt for codes outside the two ranges and for alphabets that
// no face covers.
std::optional<std::pair<char32_t, TexFace>> TexSymbols::alphabetLetter(char32_t code)
{
    // The letters come in rows of 26 capitals and 26 small letters per
    // alphabet from U+1D400, the digits in rows of ten from U+1D7CE; a
    // letter that was in Unicode before (the italic h, script B…) leaves a
    // hole in its row and is not one of these.
    using Face = std::optional<TexFace>;
    // The end is exclusive: 0x1D6A4 - 0x1D400 is 676, which is 26 rows of 26 letters. The table
    // below needs exactly that many entries, or the index could run past it.
    if (code >= 0x1D400 && code < 0x1D6A4) {
        static const Face rows[] = {
            F::mainBold,   F::mainBold,       // bold
            F::mathItalic, F::mathItalic,     // italic
            F::mathBoldItalic, F::mathBoldItalic, // bold italic
            F::script,     std::nullopt,      // script capitals; no face has small script letters
            std::nullopt,  std::nullopt,      // bold script
            F::fraktur,    F::fraktur,        // fraktur
            F::ams,        std::nullopt,      // double-struck capitals
            F::fraktur,    F::fraktur,        // bold fraktur, drawn as fraktur
            F::sansSerif,  F::sansSerif,      // sans serif
            std::nullopt,  std::nullopt,      // bold sans serif
            std::nullopt,  std::nullopt,      // italic sans serif
            std::nullopt,  std::nullopt,      // bold italic sans serif
            F::typewriter, F::typewriter,     // monospace
        };
        // For example, double-struck A (0x1D538) has the offset 312, and 312 / 26 is row 12, the
        // capitals of the seventh alphabet, which go to ams.
        const int row = int((code - 0x1D400) / 26);
        const Face face = rows[row];
        if (!face)
            return std::nullopt;
        // Capitals and small letters take turns, so the parity of the row gives the case. This
        // holds only while the table keeps two entries per alphabet, also where one of them is
        // empty.
        const char32_t first = row % 2 == 0 ? U'A' : U'a';
        // The remainder is the place in the alphabet: bold small c (0x1D41C) has the offset 28, so
        // it is in row 1 at place 2 and gives 'c' in mainBold.
        return std::pair{char32_t(first + (code - 0x1D400) % 26), *face};
    }
    // Both ends are included, which makes 50 codes: five styles of ten digits, matching the five
    // rows below.
    if (code >= 0x1D7CE && code <= 0x1D7FF) {
        static const Face rows[] = {F::mainBold, std::nullopt, F::sansSerif, std::nullopt, F::typewriter};
        // For example, 0x1D7E5 has the offset 23, so it is in row 2, sans serif, and the remainder
        // 3 makes it the digit '3'. Rows 1 and 3 have no face and give nullopt.
        const Face face = rows[(code - 0x1D7CE) / 10];
        if (!face)
            return std::nullopt;
        return std::pair{char32_t(U'0' + (code - 0x1D7CE) % 10), *face};
    }
    return std::nullopt;
}

// Tells whether the name is a function name and, if so, fills in the word to show and where its
// scripts go. Both pointers are written without a null test, so the caller has to pass valid ones.
// If the name is not found they keep what they held, so read them only after a true result.
bool TexSymbols::operatorName(QStringView name, QString* text, bool* limits)
{
    // The values are pointers to the rows, hence the double dereference when the fields are read.
    static const auto map = index(std::begin(kOperators), std::end(kOperators), [](const OperatorEntry& e) { return e.name; });
    auto it = map.constFind(name.toString());
    if (it == map.constEnd())
        return false;
    *text = QString::fromLatin1((*it)->text);
    *limits = (*it)->limits;
    return true;
}

// Takes a delimiter as written, with its backslash if it has one, and returns the code point to
// draw. An empty token, a lone backslash or anything that cannot be a delimiter gives nullopt.
std::optional<char32_t> TexSymbols::delimiter(QStringView token)
{
    // A single character needs no backslash. Braces are missing from the list because a bare '{'
    // opens a group in TeX; as delimiters they have to be written \{ and \}.
    if (token.size() == 1) {
        const char16_t c = token[0].unicode();
        // The '.' is accepted and returned as itself. In TeX it stands for an empty delimiter, so
        // the result is not always a glyph to draw.
        if (c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'|' || c == u'/' || c == u'.' || c == u'<'
            || c == u'>') {
            // As delimiters, '<' and '>' mean the angle brackets that \langle and \rangle give,
            // not the relations that character() makes of them.
            if (c == u'<')
                return 0x27E8;
            if (c == u'>')
                return 0x27E9;
            return c;
        }
        return std::nullopt;
    }
    if (!token.startsWith(u'\\'))
        return std::nullopt;
    // The rest is matched without the backslash, the form in which command() expects a name too.
    const QStringView name = token.mid(1);
    if (name == u"{" || name == u"lbrace")
        return U'{';
    if (name == u"}" || name == u"rbrace")
        return U'}';
    // These spellings need a rule of their own because \| and \Vert are ordinary symbols in the
    // table, and the class test further down would turn them away.
    if (name == u"|" || name == u"Vert" || name == u"lVert" || name == u"rVert")
        return 0x2225;
    // \mid is a relation with the code 0x2223 in the table, but as a delimiter it becomes the same
    // plain bar as \vert.
    if (name == u"vert" || name == u"lvert" || name == u"rvert" || name == u"mid")
        return U'|';
    // Ordinary in the table as well, so the class test would not let it through.
    if (name == u"backslash")
        return U'\\';
    // The general case, through the command tables; a name they do not have gives nullptr, which
    // both tests below allow for.
    const TexSymbol* s = command(name);
    if (s && (s->cls == TexClass::open || s->cls == TexClass::close))
        return s->code;
    if (s && (s->code == 0x2191 || s->code == 0x2193 || s->code == 0x21D1 || s->code == 0x21D3))
        return s->code;
    return std::nullopt;
}

// Returns the accent's glyph and whether it is the wide form, or nullopt if the name is no accent.
// The pair is a copy, so the caller holds nothing of the table.
std::optional<std::pair<char32_t, bool>> TexSymbols::accent(QStringView name)
{
    // Like the operator map, it is built on the first call and points to the constant rows.
    static const auto map = index(std::begin(kAccents), std::end(kAccents), [](const AccentEntry& e) { return e.name; });
    auto it = map.constFind(name.toString());
    if (it == map.constEnd())
        return std::nullopt;
    return std::pair<char32_t, bool>((*it)->code, (*it)->wide);
}

} // namespace quillory
