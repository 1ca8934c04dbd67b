/*
 * Colours javascript and dart in one pass from left to right, without building a syntax tree. Each
 * main loop looks at the character under the cursor sc.i and picks a scanner, which puts tokens
 * and moves the cursor past what it read; helpers that return an end leave the moving to their
 * caller. What a name means is decided from its neighbours and from a little state carried between
 * names. Strings and substitutions call each other, so nested ones are scanned in full, and wrap()
 * then fills the gaps between their tokens.
 */
#include "ui/chat/markdown/code_grammars.h"

// Javascript and dart: C comments, strings with substitutions inside,
// numbers, and names coloured by where they stand (a call, a class, a
// definition).
namespace quillory::code_grammars {

namespace {

// ---------------------------------------------------------------- javascript

const Words& javascriptWords()
{
    // Built on the first call and kept, since each ${...} of a template enters javascriptCode()
    // again and asks for the table.
    static const Words words({
        {K::keyword,
         "as async await break case catch class const continue debugger default delete do else export extends "
         "finally for from function get if import in instanceof let new of return set static switch throw try "
         "typeof var void while with yield"},
        {K::literal, "true false null undefined"},
        {K::variable, "this super arguments console window document module self localStorage sessionStorage"},
        {K::builtIn,
         "exports require escape unescape eval isFinite isNaN parseFloat parseInt decodeURI decodeURIComponent "
         "encodeURI encodeURIComponent setInterval setTimeout clearInterval clearTimeout"},
        {K::titleClass,
         "Intl Reflect Proxy Atomics WebAssembly Math JSON Date RegExp Error Promise Map Set WeakMap WeakSet Array "
         "Object String Number Boolean Symbol BigInt ArrayBuffer SharedArrayBuffer DataView Function NaN Infinity "
         "Uint8Array Uint8ClampedArray Int8Array Uint16Array Int16Array Uint32Array Int32Array Float32Array "
         "Float64Array BigInt64Array BigUint64Array HTMLElement"},
    });
    return words;
}

// Whether a slash at k opens a regular expression: not after a value.
bool javascriptRegexAllowed(const CodeScanner& sc, qsizetype k)
{
    // Decided by the last character before the slash that is not a space: in "a / 2" it belongs to
    // the name a, so the slash divides; at the start of the code there is no value to divide.
    qsizetype j = k - 1;
    while (j >= 0 && CodeScanner::isSpace(sc.s[j].unicode()))
        --j;
    if (j < 0)
        return true;
    const char16_t c = sc.s[j].unicode();
    // Closing ) and ] are not in this list because they end a value: the slash in "(a + b) / 2" is
    // a division.
    if (QStringView(u"(,=:[!&|?{};+-*%<>~^").contains(QChar(c)))
        return true;
    if (!CodeScanner::isWord(c))
        return false;
    // Goes back to the start of the whole word, so that only the keyword itself counts: "return
    // /x/" has a regular expression, "myreturn / 2" does not.
    qsizetype w = j;
    while (w > 0 && CodeScanner::isWord(sc.s[w - 1].unicode()))
        --w;
    const QStringView word = sc.s.mid(w, j + 1 - w);
    for (const char16_t* kw : {u"return", u"typeof", u"case", u"do", u"else", u"in", u"of", u"new", u"delete",
                               u"void", u"throw", u"yield", u"await"})
        if (word == QStringView(kw))
            return true;
    return false;
}

// The end of a regular expression literal at k, or k.
qsizetype regexEnd(const CodeScanner& sc, qsizetype k)
{
    // A slash inside square brackets does not end the expression: in /[/]/g the second slash is
    // skipped, the third one closes, and the flag g is taken in, six characters in all.
    bool inClass = false;
    qsizetype j = k + 1;
    // An empty pattern cannot be written as //, which begins a comment.
    if (sc.at(j) == u'/' || sc.at(j) == u'*')
        return k;
    for (; j < sc.n; ++j) {
        const char16_t c = sc.s[j].unicode();
        if (c == u'\n')
            return k;
        if (c == u'\\')
            ++j;
        else if (c == u'[')
            inClass = true;
        else if (c == u']')
            inClass = false;
        else if (c == u'/' && !inClass)
            break;
    }
    // An escape at the very end can carry j past sc.n, hence >= rather than ==.
    if (j >= sc.n)
        return k;
    ++j;
    while (CodeScanner::isAlpha(sc.at(j)))
        ++j;
    return j;
}

// A class-like name: capitals, then a lower-case letter; the end of that part or k.
qsizetype capitalisedEnd(const CodeScanner& sc, qsizetype k)
{
    // HTMLElement is taken whole, as its run of capitals is followed by a lower-case l; MAX_SIZE
    // gives k, because an underscore follows the capitals, and so does a lone T.
    qsizetype j = k;
    while (CodeScanner::isUpper(sc.at(j)))
        ++j;
    if (j == k || !CodeScanner::isLower(sc.at(j)))
        return k;
    while (CodeScanner::isAlpha(sc.at(j)) || CodeScanner::isDigit(sc.at(j)))
        ++j;
    return j;
}

// Scans a template string from its opening backtick and returns the end. seg marks the start of
// the text not yet put: `a${b}c` gives the string part `a, the substitution ${b} and the string
// part c`. A template that never closes is coloured as a string up to the end of the code.
qsizetype javascriptTemplate(CodeScanner& sc, qsizetype k)
{
    qsizetype seg = k;
    qsizetype j = k + 1;
    while (j < sc.n) {
        const char16_t c = sc.s[j].unicode();
        // Skipping the escaped character as well keeps \` from closing the string and \${ from
        // opening a substitution.
        if (c == u'\\') {
            j += 2;
        } else if (c == u'`') {
            sc.put(seg, j + 1, K::string);
            return j + 1;
        } else if (c == u'$' && sc.at(j + 1) == u'{') {
            sc.put(seg, j, K::string);
            // Taken before the nested scan, so that wrap() knows which tokens came from inside the
            // substitution.
            const std::size_t mark = sc.tokens().size();
            sc.i = j + 2;
            javascriptCode(sc, true);
            // The nested scan stops on the closing brace, and the + 1 takes it in; if the code
            // ended first there is no brace, so the end is capped at sc.n.
            const qsizetype end = std::min(sc.n, sc.i + 1);
            wrap(sc, j, end, K::subst, mark);
            seg = j = end;
        } else {
            ++j;
        }
    }
    sc.put(seg, sc.n, K::string);
    return sc.n;
}

// What the words before a name said it is.
enum class JavascriptNext { none, title, type };

// Each javascriptCode() call has its own state, so names inside a ${...} neither use up nor change
// what the outer code expects.
struct JavascriptState {
    qsizetype keywordAsync = -1; // the async of `const f = async (...) =>`
    JavascriptNext next = JavascriptNext::none;
};

// A comment, a regular expression, or a division.
void javascriptSlash(CodeScanner& sc, qsizetype start)
{
    // The order matters: a comment is tried first, then a regular expression. When neither moves
    // e, the slash is a division and the cursor goes one character on, so the main loop cannot
    // stall.
    qsizetype e = cComment(sc, start, true);
    if (e == start && javascriptRegexAllowed(sc, start)) {
        e = regexEnd(sc, start);
        if (e > start)
            sc.put(start, e, K::regexp);
    }
    sc.i = std::max(e, start + 1);
}

// A string; "use strict" and "use asm" are directives.
void javascriptString(CodeScanner& sc, qsizetype start)
{
    const char16_t c = sc.s[start].unicode();
    sc.i = quoted(sc, start);
    const QStringView text = sc.s.mid(start + 1, sc.i - start - 2);
    // Taking 2 off the length drops both quotes: "use strict" spans 12 characters and leaves 10 to
    // compare. The last character is checked too, because an unclosed string has no closing quote
    // to drop. The token just put is recoloured in place.
    if ((text == u"use strict" || text == u"use asm") && sc.at(sc.i - 1) == c) {
        sc.tokens().back().kind = K::meta;
    }
}

bool javascriptNumberStarts(const CodeScanner& sc, qsizetype start)
{
    // Stricter than numberStarts() in that a digit after $ is refused too, since $ can be part of
    // a javascript name.
    const char16_t c = sc.at(start);
    return (CodeScanner::isDigit(c) && !isIdentStart(sc.at(start - 1)) && !CodeScanner::isDigit(sc.at(start - 1)))
           || (c == u'.' && CodeScanner::isDigit(sc.at(start + 1)) && !CodeScanner::isWord(sc.at(start - 1)));
}

// A number (a big one ends in n); one that runs into a name is none.
void javascriptNumber(CodeScanner& sc, qsizetype start)
{
    qsizetype e = sc.numberEnd(start);
    // 10n is one number with its n. When a name character still follows, as in 10nx, nothing is
    // put and the cursor skips the rest, which would otherwise be scanned as a name of its own.
    if (sc.at(e) == u'n')
        ++e;
    if (isIdentStart(sc.at(e)) || CodeScanner::isDigit(sc.at(e))) {
        sc.i = identEnd(sc, e);
    } else {
        sc.put(start, e, K::number);
        sc.i = e;
    }
}

// A private member; a private method's name where it is called or defined.
void javascriptPrivateName(CodeScanner& sc, qsizetype start, bool subst)
{
    // The # stays outside the token: in #run() only run gets the title colour, and #count without
    // a call gets none.
    sc.i = identEnd(sc, start + 1);
    if (!subst && sc.at(sc.skipBlanks(sc.i, true)) == u'(')
        sc.put(start + 1, sc.i, K::title);
}

// key: in an object, a label (not the branch of a ?: before it).
bool javascriptIsKey(const CodeScanner& sc, qsizetype start, qsizetype after)
{
    if (sc.at(after) != u':' || sc.at(after + 1) == u':')
        return false;
    // In "x ? a : b" the character before a is the question mark, so a is a branch and not a key.
    qsizetype b = start - 1;
    while (b >= 0 && CodeScanner::isSpace(sc.s[b].unicode()))
        --b;
    return b < 0 || sc.s[b] != u'?';
}

// The end of an arrow function's parameters at j: (...) or one name; -1 when none.
qsizetype javascriptParametersEnd(const CodeScanner& sc, qsizetype j)
{
    if (sc.at(j) == u'(') {
        int d = 0;
        // Counts nested parentheses, so "(a, b = (1))" ends at the outer one. The limit of 2000
        // characters bounds the look-ahead, which runs for declarations whose value opens with a
        // parenthesis.
        for (qsizetype q = j; q < sc.n && q < j + 2000; ++q) {
            if (sc.s[q] == u'(')
                ++d;
            else if (sc.s[q] == u')' && --d == 0)
                return q + 1;
        }
        return -1;
    }
    if (isIdentStart(sc.at(j)))
        return identEnd(sc, j);
    return -1;
}

// const name = (...) => or name = x =>: the name (after e) is a function's.
void javascriptDeclaration(const CodeScanner& sc, qsizetype e, JavascriptState& state)
{
    // For "const add = (a, b) => a + b" this finds add, the =, the end of the parameters and then
    // the arrow, so add will be coloured as a title. With "const add = 3" no parameters are found
    // and the state stays as it was. A destructuring pattern starts with a bracket, not a name,
    // and leaves at once.
    const qsizetype name = sc.skipBlanks(e, true);
    const qsizetype nameEnd = identEnd(sc, name);
    if (nameEnd <= name || !isIdentStart(sc.at(name)))
        return;
    qsizetype j = sc.skipBlanks(nameEnd, true);
    if (sc.at(j) != u'=' || sc.at(j + 1) == u'=' || sc.at(j + 1) == u'>')
        return;
    j = sc.skipBlanks(j + 1, true);
    const qsizetype asyncAt = j;
    // The character after async is checked so that a name like asyncThing is not split.
    if (sc.startsAt(j, QLatin1StringView("async")) && !CodeScanner::isWord(sc.at(j + 5)))
        j = sc.skipBlanks(j + 5, true);
    const qsizetype arrow = javascriptParametersEnd(sc, j);
    if (arrow > 0) {
        const qsizetype a = sc.skipBlanks(arrow, true);
        if (sc.at(a) == u'=' && sc.at(a + 1) == u'>') {
            state.next = JavascriptNext::title;
            state.keywordAsync = asyncAt;
        }
    }
}

// What a keyword (ending at e) says of the name after it.
void javascriptAfterKeyword(const CodeScanner& sc, QStringView w, qsizetype e, JavascriptState& state)
{
    if (w == u"function") {
        // The title is expected only if a name really follows, past the * of a generator; in
        // "function (a)" the parameter a would otherwise be taken for the function's name.
        qsizetype n = sc.skipBlanks(e, true);
        if (sc.at(n) == u'*')
            n = sc.skipBlanks(n + 1, true);
        if (isIdentStart(sc.at(n)))
            state.next = JavascriptNext::title;
    } else if (w == u"class" || w == u"extends") {
        state.next = JavascriptNext::type;
    } else if (w == u"const" || w == u"let" || w == u"var") {
        javascriptDeclaration(sc, e, state);
    }
}

// A name the tables do not know: a class, a call, a CONSTANT, or text.
void javascriptOtherName(CodeScanner& sc, qsizetype start, qsizetype e, bool call)
{
    // Asked before the call test, so that "new Foo()" shows Foo as a class and not as a function.
    const qsizetype capital = capitalisedEnd(sc, start);
    if (capital > start) {
        sc.put(start, capital, K::titleClass);
        return;
    }
    if (call) {
        sc.put(start, e, K::title);
        return;
    }
    // MAX_2 qualifies; a single capital such as T is too short and stays plain.
    if (e - start >= 2 && CodeScanner::isUpper(sc.s[start].unicode())) {
        bool constant = true;
        for (qsizetype j = start; j < e && constant; ++j)
            constant = CodeScanner::isUpper(sc.s[j].unicode()) || CodeScanner::isDigit(sc.s[j].unicode())
                       || sc.s[j] == u'_';
        if (constant)
            sc.put(start, e, K::variable);
    }
}

// A name: a member, one the words before it named, a key, a word of the
// tables, or another (subst: inside ${...}, only the tables' words).
void javascriptName(CodeScanner& sc, qsizetype start, bool subst, JavascriptState& state, const Words& words)
{
    const qsizetype e = identEnd(sc, start);
    // The cursor moves past the name up front, so each early return below leaves it in the right
    // place.
    sc.i = e;
    const QStringView w = sc.s.mid(start, e - start);
    const qsizetype after = sc.skipBlanks(e, true);
    const bool call = sc.at(after) == u'(';
    // One dot before the name makes it a member, which is coloured only when called. Two dots mean
    // a spread, as in ...args, and args is handled like a free name.
    if (sc.at(start - 1) == u'.' && sc.at(start - 2) != u'.') {
        if (call && !subst)
            sc.put(start, e, K::title);
        return;
    }
    // The expectation is used up by one name and comes before the tables: in "const get = () => 1"
    // get is a title, not a keyword.
    if (state.next != JavascriptNext::none) {
        sc.put(start, e, state.next == JavascriptNext::title ? K::title : K::titleClass);
        state.next = JavascriptNext::none;
        return;
    }
    // Asked before the tables, so that delete in {delete: 1} is a key and not a keyword.
    if (!subst && javascriptIsKey(sc, start, after)) {
        sc.put(start, e, K::attr);
        return;
    }
    const auto kind = words.find(w);
    // with(, get(, set( and async( are calls or methods of those names.
    const bool named = call && !subst && start != state.keywordAsync
                       && (w == u"with" || w == u"get" || w == u"set" || w == u"async");
    if (kind && !named) {
        sc.put(start, e, *kind);
        javascriptAfterKeyword(sc, w, e, state);
        return;
    }
    // Inside a substitution an unknown name gets no token, which lets wrap() give it the
    // substitution's colour.
    if (!subst)
        javascriptOtherName(sc, start, e, call);
}

} // namespace

// stopAtBrace: inside a template's ${...}, where only words of the
// language, strings and numbers stand out.
void javascriptCode(CodeScanner& sc, bool stopAtBrace)
{
    const Words& words = javascriptWords();
    const bool subst = stopAtBrace;
    JavascriptState state;
    int depth = 0;
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (stopAtBrace) {
            // Counts the braces opened inside the substitution: in ${ {a: 1}.a } the first } only
            // brings depth from 1 back to 0, and the second finds 0 and ends the scan, with the
            // cursor left on it. Braces in strings do not count, as the string scanner jumps over
            // them.
            if (c == u'{')
                ++depth;
            else if (c == u'}' && depth-- == 0)
                return;
        }
        if (c == u'/')
            javascriptSlash(sc, start);
        else if (c == u'"' || c == u'\'')
            javascriptString(sc, start);
        else if (c == u'`')
            sc.i = javascriptTemplate(sc, start);
        else if (javascriptNumberStarts(sc, start))
            javascriptNumber(sc, start);
        else if (c == u'#' && isIdentStart(sc.next()))
            javascriptPrivateName(sc, start, subst);
        else if (isIdentStart(c))
            javascriptName(sc, start, subst, state, words);
        else if (CodeScanner::isWord(c))
            sc.i = identEnd(sc, start);
        else
            ++sc.i;
    }
}

void javascript(CodeScanner& sc)
{
    javascriptCode(sc, false);
}

namespace {

// ---------------------------------------------------------------- dart

const Words& dartWords()
{
    // Types such as String are not listed, because dartClassName() recognises them by their shape.
    static const Words words({
        {K::keyword,
         "abstract as assert async await base break case catch class const continue covariant default deferred do "
         "else enum export extends extension external factory false final finally for get hide if implements import "
         "in interface is late library mixin new null on operator part required rethrow return sealed set show "
         "static super switch sync this throw true try typedef var void when while with yield"},
        {K::builtIn, "int double num bool dynamic print"},
    });
    return words;
}

// Declared ahead because a string can hold substitutions and a substitution can hold strings.
qsizetype dartString(CodeScanner& sc, qsizetype start, qsizetype quote, bool raw);

// ${...} at j: the expression's strings and numbers, the rest in the
// substitution's colour; the end.
qsizetype dartSubstitution(CodeScanner& sc, qsizetype j)
{
    // Remembers where the inner tokens begin, for wrap() at the end: in ${m['a']} the string 'a'
    // keeps its colour and the rest gets the substitution's.
    const std::size_t mark = sc.tokens().size();
    int depth = 0;
    qsizetype k = j + 2;
    while (k < sc.n) {
        const char16_t d = sc.s[k].unicode();
        if (d == u'{') {
            ++depth;
        } else if (d == u'}' && depth-- == 0) {
            break;
        } else if (d == u'"' || d == u'\'') {
            // A nested string is scanned as a unit, so a brace or a quote inside it cannot end the
            // substitution early.
            k = dartString(sc, k, k, false);
            continue;
        } else if (CodeScanner::isAlpha(d) && sc.boundaryBefore(k)) {
            const qsizetype e = sc.wordEnd(k);
            const QStringView w = sc.s.mid(k, e - k);
            if (w == u"true" || w == u"false" || w == u"null")
                sc.put(k, e, K::keyword);
            k = e;
            continue;
        } else if (CodeScanner::isDigit(d) && sc.boundaryBefore(k)) {
            const qsizetype e = sc.numberEnd(k, false);
            if (!CodeScanner::isWord(sc.at(e)))
                sc.put(k, e, K::number);
            // At least one character is consumed, so the loop moves on whatever numberEnd()
            // returns.
            k = std::max(e, k + 1);
            continue;
        }
        ++k;
    }
    const qsizetype end = std::min(sc.n, k + 1);
    wrap(sc, j, end, K::subst, mark);
    return end;
}

// start is where the colour begins and quote where the opening quote stands; they differ only for
// r'...', whose r belongs to the token. In 'Hi $name!' the parts are 'Hi with its space, then
// $name, then !' with the closing quote. A raw string has neither escapes nor substitutions, so it
// comes out as one token.
qsizetype dartString(CodeScanner& sc, qsizetype start, qsizetype quote, bool raw)
{
    const char16_t q = sc.s[quote].unicode();
    // Both following characters must match: an empty '' has only one more quote, so it is a plain
    // string that closes at once.
    const bool triple = sc.at(quote + 1) == q && sc.at(quote + 2) == q;
    qsizetype j = quote + (triple ? 3 : 1);
    qsizetype seg = start;
    while (j < sc.n) {
        const char16_t c = sc.s[j].unicode();
        if (c == u'\\' && !raw) {
            j += 2;
        } else if (c == q && (!triple || (sc.at(j + 1) == q && sc.at(j + 2) == q))) {
            const qsizetype end = j + (triple ? 3 : 1);
            sc.put(seg, end, K::string);
            return end;
        } else if (c == u'$' && !raw && sc.at(j + 1) == u'{') {
            sc.put(seg, j, K::string);
            seg = j = dartSubstitution(sc, j);
        } else if (c == u'$' && !raw && (CodeScanner::isAlpha(sc.at(j + 1)) || sc.at(j + 1) == u'_')) {
            sc.put(seg, j, K::string);
            const qsizetype e = sc.wordEnd(j + 1);
            sc.put(j, e, K::subst);
            seg = j = e;
        } else {
            ++j;
        }
    }
    sc.put(seg, sc.n, K::string);
    return sc.n;
}

// A type's name: capital first (after underscores), not all capitals.
bool dartClassName(QStringView w)
{
    qsizetype j = 0;
    while (j < w.size() && w[j] == u'_')
        ++j;
    // A lone capital such as T is refused here; further down, URL fails for want of a lower-case
    // letter or digit, while _Foo and K2 pass.
    if (j >= w.size() || !CodeScanner::isUpper(w[j].unicode()) || w.size() - j < 2)
        return false;
    for (qsizetype k = j + 1; k < w.size(); ++k)
        if (CodeScanner::isLower(w[k].unicode()) || CodeScanner::isDigit(w[k].unicode()))
            return true;
    return false;
}

// A word ending at e (not a raw string's r): in a class's header a name
// or one of its keywords; elsewhere a call, a type, or a word of the tables.
void dartWord(CodeScanner& sc, qsizetype start, qsizetype e, bool& header, const Words& words)
{
    const char16_t c = sc.s[start].unicode();
    const QStringView w = sc.s.mid(start, e - start);
    const auto kind = words.find(w);
    // The flag stays set from the word class until dart() meets a {, so in "class Foo extends Bar
    // {" both Foo and Bar get the class colour whatever their shape.
    if (header) {
        if (w == u"extends" || w == u"implements" || w == u"class" || w == u"interface")
            sc.put(start, e, K::keyword);
        else
            sc.put(start, e, K::titleClass);
        return;
    }
    if (w == u"class" || w == u"interface") {
        sc.put(start, e, K::keyword);
        header = true;
        return;
    }
    const bool call = sc.at(sc.skipBlanks(e, true)) == u'(';
    // A called member comes before the tables, so get in "box.get(1)" is a title although it is
    // also a keyword; "if (" has no dot before it and falls through to its keyword.
    if (call && sc.at(start - 1) == u'.' && !CodeScanner::isUpper(c)) {
        sc.put(start, e, K::title);
    } else if (dartClassName(w)) {
        sc.put(start, e, K::titleClass);
    } else if (call && (!kind || w == u"super" || w == u"print") && !CodeScanner::isUpper(c)) {
        sc.put(start, e, K::title);
    } else if (kind) {
        // The question mark of a nullable built-in joins the token, as in int?, and the cursor has
        // to move past it too, since dartName() had set it to the end of the word.
        qsizetype end = e;
        if (*kind == K::builtIn && sc.at(e) == u'?')
            ++end;
        sc.put(start, end, *kind);
        sc.i = end;
    }
}

// A name, or r'...' (a raw string).
void dartName(CodeScanner& sc, qsizetype start, bool& header, const Words& words)
{
    const qsizetype e = sc.wordEnd(start);
    sc.i = e;
    // The word must be exactly r with the quote right after it; a longer name that ends in r is an
    // ordinary word.
    if (sc.s[start] == u'r' && e == start + 1 && (sc.at(e) == u'"' || sc.at(e) == u'\'')) {
        sc.i = dartString(sc, start, e, true);
        return;
    }
    dartWord(sc, start, e, header, words);
}

} // namespace

void dart(CodeScanner& sc)
{
    const Words& words = dartWords();
    bool header = false; // class Name extends Base ... {: names in the title colour
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        // Only clears the flag; the brace itself is stepped over by the last branch.
        if (c == u'{')
            header = false;
        if (c == u'/') {
            const qsizetype e = cComment(sc, start, false);
            sc.i = std::max(e, start + 1);
        } else if (c == u'"' || c == u'\'') {
            sc.i = dartString(sc, start, start, false);
        } else if (c == u'@' && isIdentStart(sc.next())) {
            sc.i = sc.wordEnd(start + 1);
            sc.put(start, sc.i, K::meta);
        } else if (numberStarts(sc, start)) {
            plainNumber(sc, start);
        } else if (isIdentStart(c) && c != u'$') {
            // isIdentStart() also accepts $, which is not passed on to dartName() here.
            dartName(sc, start, header, words);
        } else if (CodeScanner::isWord(c)) {
            sc.i = sc.wordEnd(start);
        } else {
            ++sc.i;
        }
    }
}

} // namespace quillory::code_grammars
