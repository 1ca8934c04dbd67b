#include "ui/chat/markdown/code_highlighter.h"

#include "ui/chat/markdown/code_scanner.h"

#include <QHash>

#include <deque>
#include <functional>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillory {

namespace {

using K = CodeTokenKind;

// The classes of a grammar's words; looked up without copying the word.
class Words {
public:
    Words(std::initializer_list<std::pair<K, const char*>> lists, bool foldCase = false) : foldCase_(foldCase)
    {
        for (const auto& [kind, list] : lists) {
            for (const QString& w : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)) {
                storage_.push_back(foldCase ? w.toLower().toStdU16String() : w.toStdU16String());
            }
            kinds_.push_back(kind);
            counts_.push_back(storage_.size());
        }
        std::size_t list = 0;
        for (std::size_t j = 0; j < storage_.size(); ++j) {
            while (j >= counts_[list])
                ++list;
            map_.emplace(std::u16string_view(storage_[j]), kinds_[list]);
        }
    }

    // The class of the word, or nothing.
    std::optional<K> find(QStringView word) const
    {
        if (foldCase_) {
            if (word.size() > 40)
                return std::nullopt;
            char16_t lower[40];
            for (qsizetype j = 0; j < word.size(); ++j) {
                const char16_t c = word[j].unicode();
                lower[j] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            }
            return lookup(std::u16string_view(lower, std::size_t(word.size())));
        }
        return lookup(std::u16string_view(reinterpret_cast<const char16_t*>(word.utf16()), std::size_t(word.size())));
    }

private:
    std::optional<K> lookup(std::u16string_view w) const
    {
        const auto it = map_.find(w);
        if (it == map_.end())
            return std::nullopt;
        return it->second;
    }

    bool foldCase_;
    std::deque<std::u16string> storage_;
    std::vector<K> kinds_;
    std::vector<std::size_t> counts_;
    std::unordered_map<std::u16string_view, K> map_;
};

// Emits the tokens found inside [from, to) (from `mark` on) with the gaps
// between them as `kind`: a region whose own colour shows between the
// tokens nested in it (a substitution, a decorator).
void wrap(CodeScanner& sc, qsizetype from, qsizetype to, K kind, std::size_t mark)
{
    std::vector<CodeToken>& out = sc.tokens();
    std::vector<CodeToken> inner(out.begin() + qsizetype(mark), out.end());
    out.resize(mark);
    qsizetype at = from;
    for (const CodeToken& t : inner) {
        sc.put(at, t.start, kind);
        sc.put(t.start, t.start + t.length, t.kind);
        at = t.start + t.length;
    }
    sc.put(at, to, kind);
}

// ---------------------------------------------------------------- json

void json(CodeScanner& sc)
{
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (c == u'/' && sc.next() == u'/') {
            sc.i = sc.lineEnd(sc.i);
            sc.put(start, sc.i, K::comment);
        } else if (c == u'/' && sc.next() == u'*') {
            const qsizetype close = sc.find(QLatin1StringView("*/"), sc.i + 2);
            sc.i = std::min(sc.n, close + 2);
            sc.put(start, sc.i, K::comment);
        } else if (c == u'"') {
            qsizetype j = sc.i + 1;
            while (j < sc.n && sc.s[j] != u'"' && sc.s[j] != u'\n')
                j += sc.s[j] == u'\\' ? 2 : 1;
            sc.i = std::min(sc.n, j + 1);
            sc.put(start, sc.i, sc.at(sc.skipBlanks(sc.i, true)) == u':' ? K::attr : K::string);
        } else if ((c == u'-' && CodeScanner::isDigit(sc.next())) || (CodeScanner::isDigit(c) && sc.boundaryBefore(sc.i))) {
            const qsizetype digits = c == u'-' ? sc.i + 1 : sc.i;
            const qsizetype e = sc.numberEnd(digits, false);
            if (e > digits)
                sc.put(start, e, K::number);
            sc.i = std::max(e, sc.wordEnd(digits));
        } else if (CodeScanner::isAlpha(c)) {
            const qsizetype e = sc.wordEnd(sc.i);
            const QStringView w = sc.s.mid(start, e - start);
            if (w == u"true" || w == u"false" || w == u"null")
                sc.put(start, e, K::keyword);
            sc.i = e;
        } else {
            ++sc.i;
        }
    }
}

// ---------------------------------------------------------------- bash

const Words& bashWords()
{
    static const Words words({
        {K::keyword, "if then else elif fi for while until in do done case esac function select time coproc"},
        {K::literal, "true false"},
        {K::builtIn,
         // the shell's own commands
         "alias bg bind break builtin caller cd command compgen complete continue declare dirs disown echo enable "
         "eval exec exit export fc fg getopts hash help history jobs kill let local logout mapfile popd printf pushd "
         "pwd read readarray readonly return set shift shopt source suspend test times trap type typeset ulimit umask "
         "unalias unset wait sudo "
         // the other shell's
         "autoload bindkey bye cap chdir clone comparguments compcall compctl compdescribe compfiles compgroups "
         "compquote comptags comptry compvalues disable echotc echoti emulate float functions getcap getln integer "
         "limit log print pushln rehash sched setcap setopt stat ttyctl unfunction unhash unlimit unsetopt vared "
         "whence where which zcompile zformat zftp zle zmodload zparseopts zprof zpty zregexparse zsocket zstyle ztcp "
         // the core utilities
         "arch b2sum base32 base64 basename cat chcon chgrp chmod chown chroot cksum comm cp csplit cut date dd df dir "
         "dircolors dirname du env expand expr factor fmt fold groups head hostid id join link ln logname ls md5sum "
         "mkdir mkfifo mknod mktemp mv nice nl nohup nproc numfmt od paste pathchk pinky pr printenv ptx readlink "
         "realpath rm rmdir runcon seq sha1sum sha224sum sha256sum sha384sum sha512sum shred shuf sleep sort split "
         "stdbuf stty sum sync tac tail tee timeout touch tr truncate tsort tty uname unexpand uniq unlink uptime "
         "users vdir wc who whoami yes"},
    });
    return words;
}

// ${...}, braces nested; the end.
qsizetype bashBrace(const CodeScanner& sc, qsizetype k)
{
    int depth = 0;
    for (qsizetype j = k + 1; j < sc.n; ++j) {
        const char16_t c = sc.s[j].unicode();
        if (c == u'\\')
            ++j;
        else if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0)
            return j + 1;
    }
    return sc.n;
}

// The end of $name, $1, $@ or $#, or k when k holds no such variable.
qsizetype bashSimpleVariable(const CodeScanner& sc, qsizetype k)
{
    const char16_t c = sc.at(k + 1);
    if (CodeScanner::isWord(c))
        return sc.wordEnd(k + 1);
    if (c == u'@' || c == u'#')
        return k + 2;
    return k;
}

qsizetype bashDoubleQuoted(CodeScanner& sc, qsizetype k);

qsizetype bashSingleQuoted(CodeScanner& sc, qsizetype k)
{
    const qsizetype close = sc.s.indexOf(u'\'', k + 1);
    const qsizetype end = close < 0 ? sc.n : close + 1;
    sc.put(k, end, K::string);
    return end;
}

// $( ... ) inside a double-quoted string: its own strings, up to the first ')'.
qsizetype bashStringSubst(CodeScanner& sc, qsizetype k)
{
    qsizetype seg = k;
    qsizetype j = k + 2;
    while (j < sc.n) {
        const char16_t c = sc.s[j].unicode();
        if (c == u'\\') {
            j += 2;
        } else if (c == u')') {
            sc.put(seg, j + 1, K::subst);
            return j + 1;
        } else if (c == u'"') {
            sc.put(seg, j, K::subst);
            j = bashDoubleQuoted(sc, j);
            seg = j;
        } else {
            ++j;
        }
    }
    sc.put(seg, sc.n, K::subst);
    return sc.n;
}

qsizetype bashDoubleQuoted(CodeScanner& sc, qsizetype k)
{
    qsizetype seg = k;
    qsizetype j = k + 1;
    while (j < sc.n) {
        const char16_t c = sc.s[j].unicode();
        if (c == u'\\') {
            j += 2;
            continue;
        }
        if (c == u'"') {
            sc.put(seg, j + 1, K::string);
            return j + 1;
        }
        if (c == u'$') {
            qsizetype e = j;
            K kind = K::variable;
            if (sc.at(j + 1) == u'{') {
                e = bashBrace(sc, j);
            } else if (sc.at(j + 1) == u'(') {
                sc.put(seg, j, K::string);
                seg = j = bashStringSubst(sc, j);
                continue;
            } else {
                e = bashSimpleVariable(sc, j);
            }
            if (e > j) {
                sc.put(seg, j, K::string);
                sc.put(j, e, kind);
                seg = j = e;
                continue;
            }
        }
        ++j;
    }
    sc.put(seg, sc.n, K::string);
    return sc.n;
}

// The body of <<WORD up to the line that holds WORD alone; the end.
qsizetype bashHeredoc(const CodeScanner& sc, qsizetype word, qsizetype wordEnd)
{
    const QStringView delimiter = sc.s.mid(word, wordEnd - word);
    qsizetype line = sc.lineEnd(wordEnd) + 1;
    while (line < sc.n) {
        const qsizetype start = sc.skipBlanks(line);
        const qsizetype end = sc.lineEnd(line);
        if (sc.startsAt(start, delimiter) && sc.skipBlanks(start + delimiter.size()) == end)
            return start + delimiter.size();
        line = end + 1;
    }
    return sc.n;
}

// (( ... )): numbers and variables up to "))".
qsizetype bashArithmetic(CodeScanner& sc, qsizetype j)
{
    while (j < sc.n) {
        const char16_t c = sc.s[j].unicode();
        if (c == u')' && sc.at(j + 1) == u')')
            return j + 2;
        if (c == u'$') {
            const qsizetype e = sc.at(j + 1) == u'{' ? bashBrace(sc, j) : bashSimpleVariable(sc, j);
            if (e > j) {
                sc.put(j, e, K::variable);
                j = e;
                continue;
            }
        } else if (CodeScanner::isWord(c)) {
            const qsizetype e = sc.wordEnd(j);
            if (CodeScanner::isDigit(c) && sc.boundaryBefore(j)) {
                qsizetype d = j;
                while (d < e && CodeScanner::isDigit(sc.s[d].unicode()))
                    ++d;
                if (d == e)
                    sc.put(j, e, K::number);
            }
            j = e;
            continue;
        }
        ++j;
    }
    return sc.n;
}

void bash(CodeScanner& sc)
{
    const Words& words = bashWords();
    if (sc.here(QLatin1StringView("#!"))) {
        sc.i = sc.lineEnd(0);
        sc.put(0, sc.i, K::meta);
    }
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (c == u'\\') {
            sc.i += 2;
        } else if (c == u'#' && (start == 0 || CodeScanner::isSpace(sc.at(start - 1)))) {
            sc.i = sc.lineEnd(start);
            sc.put(start, sc.i, K::comment);
        } else if (c == u'"') {
            sc.i = bashDoubleQuoted(sc, start);
        } else if (c == u'\'') {
            sc.i = bashSingleQuoted(sc, start);
        } else if (c == u'$') {
            if (sc.next() == u'(' && sc.next(2) == u'(') {
                sc.i = bashArithmetic(sc, start + 3);
                continue;
            }
            const qsizetype e = sc.next() == u'{' ? bashBrace(sc, start) : bashSimpleVariable(sc, start);
            if (e > start)
                sc.put(start, e, K::variable);
            sc.i = std::max(e, start + 1);
        } else if (c == u'(' && sc.next() == u'(') {
            sc.i = bashArithmetic(sc, start + 2);
        } else if (c == u'<' && sc.next() == u'<' && sc.next(2) != u'<') {
            qsizetype j = start + 2;
            if (sc.at(j) == u'-')
                ++j;
            j = sc.skipBlanks(j);
            if (CodeScanner::isWord(sc.at(j))) {
                const qsizetype e = sc.wordEnd(j);
                sc.i = bashHeredoc(sc, j, e);
                sc.put(j, sc.i, K::string);
            } else {
                sc.i = j;
            }
        } else if (CodeScanner::isWord(c) && sc.boundaryBefore(start)) {
            const qsizetype e = sc.wordEnd(start);
            // name() { ... }: a function's definition.
            const qsizetype open = sc.skipBlanks(e, true);
            if (sc.at(open) == u'(') {
                const qsizetype close = sc.skipBlanks(open + 1, true);
                if (sc.at(close) == u')' && sc.at(sc.skipBlanks(close + 1, true)) == u'{') {
                    sc.put(start, e, K::title);
                    sc.i = e;
                    continue;
                }
            }
            sc.i = e;
            // Not after a slash: a path's parts are not commands.
            if (!CodeScanner::isLower(c) || sc.at(start - 1) == u'/')
                continue;
            // A command word: letters, digits, dots and dashes, ending at a word boundary.
            qsizetype w = start + 1;
            while (w < sc.n && (CodeScanner::isLower(sc.s[w].unicode()) || CodeScanner::isDigit(sc.s[w].unicode())
                                || sc.s[w] == u'.' || sc.s[w] == u'-'))
                ++w;
            while (w > start + 1 && !(CodeScanner::isWord(sc.at(w - 1)) != CodeScanner::isWord(sc.at(w))))
                --w;
            if (w > start + 1) {
                if (const auto kind = words.find(sc.s.mid(start, w - start)))
                    sc.put(start, w, *kind);
                sc.i = std::max(w, start + 1);
                if (CodeScanner::isWord(sc.at(sc.i)))
                    sc.i = sc.wordEnd(sc.i);
            }
        } else if (CodeScanner::isWord(c)) {
            sc.i = sc.wordEnd(start);
        } else {
            ++sc.i;
        }
    }
}

// ---------------------------------------------------------------- python

const Words& pythonWords()
{
    static const Words words({
        {K::keyword,
         "and as assert async await break case class continue def del elif else except finally for from global if "
         "import in is lambda match nonlocal not or pass raise return try while with yield"},
        {K::literal, "__debug__ Ellipsis False None NotImplemented True"},
        {K::builtIn,
         "__import__ abs aiter all anext any ascii bin bool breakpoint bytearray bytes callable chr classmethod "
         "compile complex delattr dict dir divmod enumerate eval exec filter float format frozenset getattr globals "
         "hasattr hash help hex id input int isinstance issubclass iter len list locals map max memoryview min next "
         "object oct open ord pow print property range repr reversed round set setattr slice sorted staticmethod str "
         "sum super tuple type vars zip"},
        {K::variable, "self"},
        {K::type, "Any Callable Coroutine Dict Generic List Literal Optional Sequence Set Tuple Type Union"},
    });
    return words;
}

struct PythonContext {
    bool params = false;   // inside a definition's parameters or a substitution: `self` is plain
    int stopAtClose = 0;   // inside (...) or {...} that ends at this character
};

void pythonCode(CodeScanner& sc, PythonContext context);

qsizetype pythonString(CodeScanner& sc, qsizetype start, qsizetype quote, bool formatted)
{
    const char16_t q = sc.s[quote].unicode();
    const bool triple = sc.at(quote + 1) == q && sc.at(quote + 2) == q;
    qsizetype j = quote + (triple ? 3 : 1);
    qsizetype seg = start;
    while (j < sc.n) {
        const char16_t c = sc.s[j].unicode();
        if (c == u'\\') {
            j += 2;
        } else if (c == q && (!triple || (sc.at(j + 1) == q && sc.at(j + 2) == q))) {
            const qsizetype end = j + (triple ? 3 : 1);
            sc.put(seg, end, K::string);
            return end;
        } else if (formatted && c == u'{') {
            if (sc.at(j + 1) == u'{') {
                j += 2;
                continue;
            }
            sc.put(seg, j, K::string);
            const std::size_t mark = sc.tokens().size();
            sc.i = j + 1;
            pythonCode(sc, {true, u'}'});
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

qsizetype pythonIdentifierEnd(const CodeScanner& sc, qsizetype k)
{
    return CodeScanner::isAlpha(sc.at(k)) || sc.at(k) == u'_' ? sc.wordEnd(k) : k;
}

// Runs to the end of the code, or (stopAtClose) to the unmatched closing
// character, where it leaves the cursor.
void pythonCode(CodeScanner& sc, PythonContext context)
{
    const Words& words = pythonWords();
    int depth = 0;
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (context.stopAtClose) {
            const char16_t open = context.stopAtClose == u')' ? u'(' : context.stopAtClose == u']' ? u'[' : u'{';
            if (c == open) {
                ++depth;
            } else if (c == char16_t(context.stopAtClose)) {
                if (depth == 0)
                    return;
                --depth;
            }
        }
        if (c == u'#') {
            sc.i = sc.lineEnd(start);
            sc.put(start, sc.i, K::comment);
        } else if (c == u'"' || c == u'\'') {
            sc.i = pythonString(sc, start, start, false);
        } else if (c == u'@' && sc.atLineStart(start) && !context.stopAtClose) {
            // A decorator: its name and its arguments, in the meta colour.
            qsizetype e = sc.skipBlanks(start + 1);
            while (CodeScanner::isWord(sc.at(e)) || sc.at(e) == u'.')
                ++e;
            const std::size_t mark = sc.tokens().size();
            if (sc.at(e) == u'(') {
                sc.i = e + 1;
                pythonCode(sc, {false, u')'});
                e = std::min(sc.n, sc.i + 1);
            }
            wrap(sc, start, e, K::meta, mark);
            sc.i = e;
        } else if ((CodeScanner::isDigit(c) && sc.boundaryBefore(start))
                   || (c == u'.' && CodeScanner::isDigit(sc.next()) && !CodeScanner::isWord(sc.at(start - 1)))) {
            qsizetype e = sc.numberEnd(start);
            if (sc.at(e) == u'.' && !CodeScanner::isWord(sc.at(e + 1)) && e > start && sc.s.mid(start, e - start).indexOf(u'.') < 0)
                ++e; // 7.
            if (sc.at(e) == u'j' || sc.at(e) == u'J' || sc.at(e) == u'l' || sc.at(e) == u'L')
                ++e;
            if (CodeScanner::isWord(sc.at(e))) {
                sc.i = sc.wordEnd(e);
            } else {
                sc.put(start, e, K::number);
                sc.i = e;
            }
        } else if (CodeScanner::isAlpha(c) || c == u'_') {
            const qsizetype e = sc.wordEnd(start);
            // String prefixes: r, b, u, f and their pairs.
            if ((sc.at(e) == u'"' || sc.at(e) == u'\'') && e - start <= 2) {
                bool prefix = true;
                bool formatted = false;
                for (qsizetype j = start; j < e; ++j) {
                    const char16_t p = sc.s[j].unicode() | 0x20;
                    prefix = prefix && (p == u'r' || p == u'b' || p == u'u' || p == u'f');
                    formatted = formatted || p == u'f';
                }
                if (prefix) {
                    sc.i = pythonString(sc, start, e, formatted);
                    continue;
                }
            }
            const QStringView w = sc.s.mid(start, e - start);
            const auto kind = words.find(w);
            sc.i = e;
            if (!kind)
                continue;
            if (*kind == K::variable && context.params)
                continue;
            sc.put(start, e, *kind);
            if (w == u"def" || w == u"class") {
                const qsizetype name = sc.skipBlanks(e);
                const qsizetype nameEnd = pythonIdentifierEnd(sc, name);
                if (nameEnd == name)
                    continue;
                sc.put(name, nameEnd, w == u"def" ? K::title : K::titleClass);
                sc.i = nameEnd;
                const qsizetype open = sc.skipBlanks(nameEnd);
                if (sc.at(open) != u'(')
                    continue;
                if (w == u"def") {
                    sc.i = open + 1;
                    pythonCode(sc, {true, u')'});
                } else {
                    // class Name(Base): the one base named alone is a class name too.
                    const qsizetype base = sc.skipBlanks(open + 1);
                    const qsizetype baseEnd = pythonIdentifierEnd(sc, base);
                    if (baseEnd > base && sc.at(sc.skipBlanks(baseEnd)) == u')') {
                        sc.put(base, baseEnd, K::titleClass);
                        sc.i = baseEnd;
                    }
                }
            }
        } else if (CodeScanner::isWord(c)) {
            sc.i = sc.wordEnd(start);
        } else {
            ++sc.i;
        }
    }
}

void python(CodeScanner& sc)
{
    pythonCode(sc, {});
}

// ---------------------------------------------------------------- C-like helpers

// // and /* */ comments; in /** */ the @tags stand out. The end, or k.
qsizetype cComment(CodeScanner& sc, qsizetype k, bool docTags)
{
    if (sc.at(k) != u'/')
        return k;
    if (sc.at(k + 1) == u'/') {
        const qsizetype e = sc.lineEnd(k);
        sc.put(k, e, K::comment);
        return e;
    }
    if (sc.at(k + 1) != u'*')
        return k;
    const qsizetype close = sc.find(QLatin1StringView("*/"), k + 2);
    const qsizetype e = std::min(sc.n, close + 2);
    if (docTags && sc.at(k + 2) == u'*') {
        qsizetype seg = k;
        for (qsizetype j = k + 3; j < e; ++j) {
            if (sc.s[j] == u'@' && CodeScanner::isAlpha(sc.at(j + 1)) && !CodeScanner::isWord(sc.at(j - 1))) {
                const qsizetype tagEnd = sc.wordEnd(j + 1);
                sc.put(seg, j, K::comment);
                sc.put(j, tagEnd, K::doctag);
                seg = j = tagEnd;
            }
        }
        sc.put(seg, e, K::comment);
    } else {
        sc.put(k, e, K::comment);
    }
    return e;
}

// A quoted string with backslash escapes on one line or more; the end.
qsizetype quoted(CodeScanner& sc, qsizetype k)
{
    const char16_t q = sc.s[k].unicode();
    qsizetype j = k + 1;
    while (j < sc.n && sc.s[j] != q)
        j += sc.s[j] == u'\\' ? 2 : 1;
    const qsizetype e = std::min(sc.n, j + 1);
    sc.put(k, e, K::string);
    return e;
}

bool isIdentStart(char16_t c)
{
    return CodeScanner::isAlpha(c) || c == u'_' || c == u'$';
}

qsizetype identEnd(const CodeScanner& sc, qsizetype k)
{
    while (k < sc.n && (CodeScanner::isWord(sc.s[k].unicode()) || sc.s[k] == u'$'))
        ++k;
    return k;
}

// ---------------------------------------------------------------- javascript

const Words& javascriptWords()
{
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
    qsizetype j = k - 1;
    while (j >= 0 && CodeScanner::isSpace(sc.s[j].unicode()))
        --j;
    if (j < 0)
        return true;
    const char16_t c = sc.s[j].unicode();
    if (QStringView(u"(,=:[!&|?{};+-*%<>~^").contains(QChar(c)))
        return true;
    if (!CodeScanner::isWord(c))
        return false;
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
    bool inClass = false;
    qsizetype j = k + 1;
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
    qsizetype j = k;
    while (CodeScanner::isUpper(sc.at(j)))
        ++j;
    if (j == k || !CodeScanner::isLower(sc.at(j)))
        return k;
    while (CodeScanner::isAlpha(sc.at(j)) || CodeScanner::isDigit(sc.at(j)))
        ++j;
    return j;
}

void javascriptCode(CodeScanner& sc, bool stopAtBrace);

qsizetype javascriptTemplate(CodeScanner& sc, qsizetype k)
{
    qsizetype seg = k;
    qsizetype j = k + 1;
    while (j < sc.n) {
        const char16_t c = sc.s[j].unicode();
        if (c == u'\\') {
            j += 2;
        } else if (c == u'`') {
            sc.put(seg, j + 1, K::string);
            return j + 1;
        } else if (c == u'$' && sc.at(j + 1) == u'{') {
            sc.put(seg, j, K::string);
            const std::size_t mark = sc.tokens().size();
            sc.i = j + 2;
            javascriptCode(sc, true);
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

// stopAtBrace: inside a template's ${...}, where only words of the
// language, strings and numbers stand out.
void javascriptCode(CodeScanner& sc, bool stopAtBrace)
{
    const Words& words = javascriptWords();
    const bool subst = stopAtBrace;
    qsizetype keywordAsync = -1; // the async of `const f = async (...) =>`
    int depth = 0;
    enum class Next { none, title, type } next = Next::none;
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (stopAtBrace) {
            if (c == u'{')
                ++depth;
            else if (c == u'}' && depth-- == 0)
                return;
        }
        if (c == u'/') {
            qsizetype e = cComment(sc, start, true);
            if (e == start && javascriptRegexAllowed(sc, start)) {
                e = regexEnd(sc, start);
                if (e > start)
                    sc.put(start, e, K::regexp);
            }
            sc.i = std::max(e, start + 1);
        } else if (c == u'"' || c == u'\'') {
            sc.i = quoted(sc, start);
            const QStringView text = sc.s.mid(start + 1, sc.i - start - 2);
            if ((text == u"use strict" || text == u"use asm") && sc.at(sc.i - 1) == c) {
                sc.tokens().back().kind = K::meta;
            }
        } else if (c == u'`') {
            sc.i = javascriptTemplate(sc, start);
        } else if ((CodeScanner::isDigit(c) && !isIdentStart(sc.at(start - 1)) && !CodeScanner::isDigit(sc.at(start - 1)))
                   || (c == u'.' && CodeScanner::isDigit(sc.next()) && !CodeScanner::isWord(sc.at(start - 1)))) {
            qsizetype e = sc.numberEnd(start);
            if (sc.at(e) == u'n')
                ++e;
            if (isIdentStart(sc.at(e)) || CodeScanner::isDigit(sc.at(e))) {
                sc.i = identEnd(sc, e);
            } else {
                sc.put(start, e, K::number);
                sc.i = e;
            }
        } else if (c == u'#' && isIdentStart(sc.next())) {
            // A private member; a private method's name where it is called or defined.
            sc.i = identEnd(sc, start + 1);
            if (!subst && sc.at(sc.skipBlanks(sc.i, true)) == u'(')
                sc.put(start + 1, sc.i, K::title);
        } else if (isIdentStart(c)) {
            const qsizetype e = identEnd(sc, start);
            sc.i = e;
            const QStringView w = sc.s.mid(start, e - start);
            const qsizetype after = sc.skipBlanks(e, true);
            const bool call = sc.at(after) == u'(';
            if (sc.at(start - 1) == u'.' && sc.at(start - 2) != u'.') {
                if (call && !subst)
                    sc.put(start, e, K::title);
                continue;
            }
            if (next != Next::none) {
                sc.put(start, e, next == Next::title ? K::title : K::titleClass);
                next = Next::none;
                continue;
            }
            // key: in an object, a label
            if (!subst && sc.at(after) == u':' && sc.at(after + 1) != u':') {
                qsizetype b = start - 1;
                while (b >= 0 && CodeScanner::isSpace(sc.s[b].unicode()))
                    --b;
                if (b < 0 || sc.s[b] != u'?') {
                    sc.put(start, e, K::attr);
                    continue;
                }
            }
            const auto kind = words.find(w);
            // with(, get(, set( and async( are calls or methods of those names.
            const bool named = call && !subst && start != keywordAsync
                               && (w == u"with" || w == u"get" || w == u"set" || w == u"async");
            if (kind && !named) {
                sc.put(start, e, *kind);
                if (w == u"function") {
                    qsizetype n = sc.skipBlanks(e, true);
                    if (sc.at(n) == u'*')
                        n = sc.skipBlanks(n + 1, true);
                    if (isIdentStart(sc.at(n)))
                        next = Next::title;
                } else if (w == u"class" || w == u"extends") {
                    next = Next::type;
                } else if (w == u"const" || w == u"let" || w == u"var") {
                    // name = (...) => or name = x =>: a function's name
                    const qsizetype name = sc.skipBlanks(e, true);
                    const qsizetype nameEnd = identEnd(sc, name);
                    if (nameEnd > name && isIdentStart(sc.at(name))) {
                        qsizetype j = sc.skipBlanks(nameEnd, true);
                        if (sc.at(j) == u'=' && sc.at(j + 1) != u'=' && sc.at(j + 1) != u'>') {
                            j = sc.skipBlanks(j + 1, true);
                            const qsizetype asyncAt = j;
                            if (sc.startsAt(j, QLatin1StringView("async")) && !CodeScanner::isWord(sc.at(j + 5)))
                                j = sc.skipBlanks(j + 5, true);
                            qsizetype arrow = -1;
                            if (sc.at(j) == u'(') {
                                int d = 0;
                                for (qsizetype q = j; q < sc.n && q < j + 2000; ++q) {
                                    if (sc.s[q] == u'(')
                                        ++d;
                                    else if (sc.s[q] == u')' && --d == 0) {
                                        arrow = q + 1;
                                        break;
                                    }
                                }
                            } else if (isIdentStart(sc.at(j))) {
                                arrow = identEnd(sc, j);
                            }
                            if (arrow > 0) {
                                const qsizetype a = sc.skipBlanks(arrow, true);
                                if (sc.at(a) == u'=' && sc.at(a + 1) == u'>') {
                                    next = Next::title;
                                    keywordAsync = asyncAt;
                                }
                            }
                        }
                    }
                }
                continue;
            }
            if (subst)
                continue;
            const qsizetype capital = capitalisedEnd(sc, start);
            if (capital > start) {
                sc.put(start, capital, K::titleClass);
                continue;
            }
            if (call) {
                sc.put(start, e, K::title);
                continue;
            }
            if (e - start >= 2 && CodeScanner::isUpper(c)) {
                bool constant = true;
                for (qsizetype j = start; j < e && constant; ++j)
                    constant = CodeScanner::isUpper(sc.s[j].unicode()) || CodeScanner::isDigit(sc.s[j].unicode())
                               || sc.s[j] == u'_';
                if (constant)
                    sc.put(start, e, K::variable);
            }
        } else if (CodeScanner::isWord(c)) {
            sc.i = identEnd(sc, start);
        } else {
            ++sc.i;
        }
    }
}

void javascript(CodeScanner& sc)
{
    javascriptCode(sc, false);
}

// ---------------------------------------------------------------- dart

const Words& dartWords()
{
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

void dartCode(CodeScanner& sc, bool stopAtBrace);

qsizetype dartString(CodeScanner& sc, qsizetype start, qsizetype quote, bool raw)
{
    const char16_t q = sc.s[quote].unicode();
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
            // ${...}: the expression's strings and numbers, the rest in the substitution's colour.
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
                    k = std::max(e, k + 1);
                    continue;
                }
                ++k;
            }
            const qsizetype end = std::min(sc.n, k + 1);
            wrap(sc, j, end, K::subst, mark);
            seg = j = end;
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
    if (j >= w.size() || !CodeScanner::isUpper(w[j].unicode()) || w.size() - j < 2)
        return false;
    for (qsizetype k = j + 1; k < w.size(); ++k)
        if (CodeScanner::isLower(w[k].unicode()) || CodeScanner::isDigit(w[k].unicode()))
            return true;
    return false;
}

void dartCode(CodeScanner& sc, bool stopAtBrace)
{
    const Words& words = dartWords();
    bool header = false; // class Name extends Base ... {: names in the title colour
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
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
        } else if ((CodeScanner::isDigit(c) && sc.boundaryBefore(start))
                   || (c == u'.' && CodeScanner::isDigit(sc.next()) && !CodeScanner::isWord(sc.at(start - 1)))) {
            const qsizetype e = sc.numberEnd(start, false);
            if (CodeScanner::isWord(sc.at(e))) {
                sc.i = sc.wordEnd(e);
            } else {
                sc.put(start, e, K::number);
                sc.i = e;
            }
        } else if (isIdentStart(c) && c != u'$') {
            const qsizetype e = sc.wordEnd(start);
            sc.i = e;
            if ((c == u'r') && e == start + 1 && (sc.at(e) == u'"' || sc.at(e) == u'\'')) {
                sc.i = dartString(sc, start, e, true);
                continue;
            }
            const QStringView w = sc.s.mid(start, e - start);
            const auto kind = words.find(w);
            if (header) {
                if (w == u"extends" || w == u"implements" || w == u"class" || w == u"interface")
                    sc.put(start, e, K::keyword);
                else
                    sc.put(start, e, K::titleClass);
                continue;
            }
            if (w == u"class" || w == u"interface") {
                sc.put(start, e, K::keyword);
                header = true;
                continue;
            }
            const bool call = sc.at(sc.skipBlanks(e, true)) == u'(';
            if (call && sc.at(start - 1) == u'.' && !CodeScanner::isUpper(c)) {
                sc.put(start, e, K::title);
            } else if (dartClassName(w)) {
                sc.put(start, e, K::titleClass);
            } else if (call && (!kind || w == u"super" || w == u"print") && !CodeScanner::isUpper(c)) {
                sc.put(start, e, K::title);
            } else if (kind) {
                qsizetype end = e;
                if (*kind == K::builtIn && sc.at(e) == u'?')
                    ++end;
                sc.put(start, end, *kind);
                sc.i = end;
            }
        } else if (CodeScanner::isWord(c)) {
            sc.i = sc.wordEnd(start);
        } else {
            ++sc.i;
        }
    }
    (void)stopAtBrace;
}

void dart(CodeScanner& sc)
{
    dartCode(sc, false);
}

// ---------------------------------------------------------------- sql

const Words& sqlWords()
{
    static const Words words(
        {
            {K::keyword,
             "add all allocate alter and any are array as asc asensitive asymmetric at atomic authorization begin "
             "between both by call called cardinality cascaded case character_length char_length check close collate "
             "collation column commit condition connect constraint convert copy corresponding create cross cube "
             "current current_row cursor cycle day deallocate declare default delete desc describe disconnect distinct "
             "double drop dynamic each else empty end equals escape every except exec execute exists external fetch "
             "filter first for foreign frame_row free from full function fusion get global grant group grouping groups "
             "having hold hour identity in indicator initial inner inout insensitive insert intersect intersection into "
             "is join language large last lateral leading left like like_regex local match member merge method minute "
             "modifies month natural new no none normalize not null occurrences_regex octet_length of offset old on "
             "only open or order out outer over overlaps overlay parameter partition percent period portion precedes "
             "precision prepare primary procedure range reads recursive ref references referencing release result "
             "return returns revoke right rollback rollup rows running savepoint scroll search second select set show "
             "similar skip some sql start succeeds symmetric system table tablesample then timezone_hour to trailing "
             "trigger truncate uescape union unique update user using value values view when whenever where window "
             "with within without year"},
            {K::type,
             "bigint binary blob boolean char character date dec decimal float int integer interval national nchar "
             "nclob numeric real row smallint time timestamp varbinary varchar varying"},
            {K::builtIn,
             "current_catalog current_date current_path current_role current_schema current_time current_timestamp "
             "current_user localtime localtimestamp session_user system_user"},
            {K::literal, "false true unknown"},
        },
        true);
    return words;
}

const Words& sqlFunctions()
{
    static const Words words(
        {{K::builtIn,
          "abs array_agg avg cast ceil ceiling coalesce corr count covar_pop covar_samp cume_dist dense_rank deref "
          "element exp extract first_value floor json_array lag last_value lead ln lower max min mod nth_value ntile "
          "nullif percent_rank percentile_cont percentile_disc position position_regex power rank regr_avgx "
          "row_number substring sum translate treat trim trim_array upper var_pop var_samp width_bucket"}},
        true);
    return words;
}

void sql(CodeScanner& sc)
{
    const Words& words = sqlWords();
    const Words& functions = sqlFunctions();
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (c == u'-' && sc.next() == u'-') {
            sc.i = sc.lineEnd(start);
            sc.put(start, sc.i, K::comment);
        } else if (c == u'/' && sc.next() == u'*') {
            sc.i = cComment(sc, start, false);
        } else if (c == u'\'') {
            qsizetype j = start + 1;
            while (j < sc.n && !(sc.s[j] == u'\'' && sc.at(j + 1) != u'\''))
                j += sc.s[j] == u'\'' ? 2 : 1;
            sc.i = std::min(sc.n, j + 1);
            sc.put(start, sc.i, K::string);
        } else if (c == u'"' || c == u'`') {
            const qsizetype close = sc.s.indexOf(QChar(c), start + 1);
            sc.i = close < 0 ? sc.n : close + 1; // a quoted name
        } else if ((CodeScanner::isDigit(c) && sc.boundaryBefore(start))
                   || (c == u'.' && CodeScanner::isDigit(sc.next()) && !CodeScanner::isWord(sc.at(start - 1)))) {
            const qsizetype e = sc.numberEnd(start, false);
            if (CodeScanner::isWord(sc.at(e))) {
                sc.i = sc.wordEnd(e);
            } else {
                sc.put(start, e, K::number);
                sc.i = e;
            }
        } else if (CodeScanner::isAlpha(c) || c == u'_') {
            const qsizetype e = sc.wordEnd(start);
            sc.i = e;
            const QStringView w = sc.s.mid(start, e - start);
            if (sc.at(sc.skipBlanks(e)) == u'(')
                if (const auto kind = functions.find(w)) {
                    sc.put(start, e, *kind);
                    continue;
                }
            if (const auto kind = words.find(w)) {
                sc.put(start, e, *kind);
                // PRIMARY KEY, FOREIGN KEY
                const qsizetype key = sc.skipBlanks(e, true);
                if ((w.compare(u"primary", Qt::CaseInsensitive) == 0 || w.compare(u"foreign", Qt::CaseInsensitive) == 0)
                    && sc.s.mid(key, 3).compare(u"key", Qt::CaseInsensitive) == 0 && !CodeScanner::isWord(sc.at(key + 3))) {
                    sc.put(key, key + 3, K::keyword);
                    sc.i = key + 3;
                }
            }
        } else if (CodeScanner::isWord(c)) {
            sc.i = sc.wordEnd(start);
        } else {
            ++sc.i;
        }
    }
}

// ---------------------------------------------------------------- xml

// &name; &#123; &#x1F;: the end, or k.
qsizetype entityEnd(const CodeScanner& sc, qsizetype k)
{
    qsizetype j = k + 1;
    if (sc.at(j) == u'#')
        ++j;
    const qsizetype e = sc.wordEnd(j);
    return e > j && sc.at(e) == u';' ? e + 1 : k;
}

// An attribute's value in quotes, its entities standing out; the end.
qsizetype xmlValue(CodeScanner& sc, qsizetype k)
{
    const char16_t q = sc.s[k].unicode();
    qsizetype seg = k;
    qsizetype j = k + 1;
    while (j < sc.n && sc.s[j] != q) {
        if (sc.s[j] == u'&') {
            const qsizetype e = entityEnd(sc, j);
            if (e > j) {
                sc.put(seg, j, K::string);
                sc.put(j, e, K::symbol);
                seg = j = e;
                continue;
            }
        }
        ++j;
    }
    const qsizetype end = std::min(sc.n, j + 1);
    sc.put(seg, end, K::string);
    return end;
}

bool isNameChar(char16_t c)
{
    return CodeScanner::isWord(c) || c == u':' || c == u'.' || c == u'-' || c > 127;
}

// The code of a <script> element, as javascript, up to `end`.
void xmlScript(CodeScanner& sc, qsizetype from, qsizetype end)
{
    CodeScanner inner(sc.s.left(end), sc.tokens());
    inner.i = from;
    javascriptCode(inner, false);
}

void xml(CodeScanner& sc)
{
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (c == u'&') {
            const qsizetype e = entityEnd(sc, start);
            if (e > start)
                sc.put(start, e, K::symbol);
            sc.i = std::max(e, start + 1);
        } else if (c != u'<') {
            ++sc.i;
        } else if (sc.here(QLatin1StringView("<!--"))) {
            const qsizetype close = sc.find(QLatin1StringView("-->"), start + 4);
            sc.i = std::min(sc.n, close + 3);
            sc.put(start, sc.i, K::comment);
        } else if (sc.here(QLatin1StringView("<![CDATA["))) {
            const qsizetype close = sc.find(QLatin1StringView("]]>"), start + 9);
            sc.i = std::min(sc.n, close + 3); // drawn as text
        } else if (sc.next() == u'?' || (sc.next() == u'!' && CodeScanner::isAlpha(sc.next(2)))) {
            // <?xml ...?> and <!DOCTYPE ...>: meta, with their strings (and the doctype's words)
            const bool doctype = sc.next() == u'!';
            qsizetype seg = start;
            qsizetype j = doctype ? sc.wordEnd(start + 2) : start + 2;
            while (j < sc.n) {
                const char16_t d = sc.s[j].unicode();
                if (d == u'>' && (doctype || sc.at(j - 1) == u'?'))
                    break;
                if (d == u'"' || d == u'\'') {
                    sc.put(seg, j, K::meta);
                    const qsizetype close = sc.s.indexOf(QChar(d), j + 1);
                    const qsizetype e = close < 0 ? sc.n : close + 1;
                    sc.put(j, e, K::string);
                    seg = j = e;
                } else if (doctype && CodeScanner::isAlpha(d) && !CodeScanner::isWord(sc.at(j - 1))) {
                    const qsizetype e = sc.wordEnd(j);
                    sc.put(seg, j, K::meta);
                    sc.put(j, e, K::keyword);
                    seg = j = e;
                } else {
                    ++j;
                }
            }
            sc.i = std::min(sc.n, j + 1);
            sc.put(seg, sc.i, K::meta);
        } else if (isNameChar(sc.next()) || (sc.next() == u'/' && isNameChar(sc.next(2)))) {
            qsizetype j = start + (sc.next() == u'/' ? 2 : 1);
            const qsizetype nameEnd = [&] {
                qsizetype e = j;
                while (e < sc.n && isNameChar(sc.s[e].unicode()))
                    ++e;
                return e;
            }();
            sc.put(j, nameEnd, K::name);
            const QStringView name = sc.s.mid(j, nameEnd - j);
            const bool closing = sc.next() == u'/';
            j = nameEnd;
            while (j < sc.n && sc.s[j] != u'>') {
                const char16_t d = sc.s[j].unicode();
                if (d == u'"' || d == u'\'') {
                    j = xmlValue(sc, j);
                } else if (d == u'=') {
                    const qsizetype v = sc.skipBlanks(j + 1, true);
                    if (sc.at(v) != u'"' && sc.at(v) != u'\'' && v < sc.n && sc.at(v) != u'>') {
                        qsizetype e = v;
                        while (e < sc.n && !CodeScanner::isSpace(sc.s[e].unicode()) && sc.s[e] != u'>'
                               && !(sc.s[e] == u'/' && sc.at(e + 1) == u'>'))
                            ++e;
                        sc.put(v, e, K::string);
                        j = e;
                    } else {
                        j = v;
                    }
                } else if (isNameChar(d) && !isNameChar(sc.at(j - 1))) {
                    qsizetype e = j;
                    while (e < sc.n && isNameChar(sc.s[e].unicode()))
                        ++e;
                    sc.put(j, e, K::attr);
                    j = e;
                } else {
                    ++j;
                }
            }
            sc.i = std::min(sc.n, j + 1);
            // The code inside <script> is javascript; inside <style> it stays plain.
            if (!closing && name.compare(u"script", Qt::CaseInsensitive) == 0 && sc.at(sc.i - 2) != u'/') {
                const qsizetype close = sc.s.indexOf(u"</script", sc.i, Qt::CaseInsensitive);
                const qsizetype end = close < 0 ? sc.n : close;
                xmlScript(sc, sc.i, end);
                sc.i = end;
            }
        } else {
            ++sc.i;
        }
    }
}

// ---------------------------------------------------------------- yaml

bool yamlTerminator(char16_t c, bool flow)
{
    return c == u'\0' || CodeScanner::isSpace(c) || (flow && (c == u',' || c == u']' || c == u'}'));
}

// A number at k (a date and time, a hex number, a decimal); the end or k.
qsizetype yamlNumber(const CodeScanner& sc, qsizetype k)
{
    auto digits = [&](qsizetype j, int count) {
        for (int d = 0; d < count; ++d)
            if (!CodeScanner::isDigit(sc.at(j + d)))
                return false;
        return true;
    };
    if (digits(k, 4) && sc.at(k + 4) == u'-' && digits(k + 5, 2) && sc.at(k + 7) == u'-' && digits(k + 8, 2)) {
        qsizetype j = k + 10;
        if ((sc.at(j) == u'T' || sc.at(j) == u't' || sc.at(j) == u' ') && digits(j + 1, 2) && sc.at(j + 3) == u':'
            && digits(j + 4, 2) && sc.at(j + 6) == u':' && digits(j + 7, 2)) {
            j += 9;
            if (sc.at(j) == u'.')
                while (CodeScanner::isDigit(sc.at(++j))) {
                }
            if (sc.at(j) == u'Z')
                ++j;
        }
        return j;
    }
    if (sc.at(k) == u'0' && sc.at(k + 1) == u'x') {
        qsizetype j = k + 2;
        while (CodeScanner::isDigit(sc.at(j)) || ((sc.at(j) | 0x20) >= u'a' && (sc.at(j) | 0x20) <= u'f'))
            ++j;
        return j > k + 2 ? j : k;
    }
    qsizetype j = k;
    if (sc.at(j) == u'-')
        ++j;
    const qsizetype digitsStart = j;
    while (CodeScanner::isDigit(sc.at(j)))
        ++j;
    if (sc.at(j) == u'.' && (j > digitsStart || CodeScanner::isDigit(sc.at(j + 1)))) {
        ++j;
        while (CodeScanner::isDigit(sc.at(j)))
            ++j;
    }
    if (j == digitsStart || (j == digitsStart + 1 && sc.at(digitsStart) == u'.'))
        return k;
    if ((sc.at(j) == u'e' || sc.at(j) == u'E')
        && (CodeScanner::isDigit(sc.at(j + 1)) || ((sc.at(j + 1) == u'+' || sc.at(j + 1) == u'-') && CodeScanner::isDigit(sc.at(j + 2))))) {
        j += 2;
        while (CodeScanner::isDigit(sc.at(j)))
            ++j;
    }
    return j;
}

// key: (a key may hold blanks and colons; the last colon before a blank ends it); the end or k.
// `noKeyBefore` keeps where the last search that found no key stopped: a
// word after that start and before that stop finds none either, so the words
// of a line of prose are not each searched to the line's end.
qsizetype yamlKeyEnd(const CodeScanner& sc, qsizetype k, qsizetype& noKeyBefore)
{
    qsizetype j = k;
    qsizetype end = k;
    if (sc.at(k) == u'"' || sc.at(k) == u'\'') {
        const char16_t q = sc.s[k].unicode();
        for (j = k + 1; j < sc.n && sc.s[j] != q && sc.s[j] != u'\n'; ++j) {
        }
        return sc.at(j) == q && sc.at(j + 1) == u':' && yamlTerminator(sc.at(j + 2), false) ? j + 2 : k;
    }
    if (!CodeScanner::isWord(sc.at(k)) || k < noKeyBefore)
        return k;
    for (; j < sc.n; ++j) {
        const char16_t c = sc.s[j].unicode();
        if (c == u':' && (sc.at(j + 1) == u' ' || sc.at(j + 1) == u'\t' || sc.at(j + 1) == u'\n' || j + 1 == sc.n))
            end = j + 1;
        else if (!(CodeScanner::isWord(c) || c == u' ' || c == u':' || c == u'(' || c == u')' || c == u'.'
                   || c == u'/' || c == u'-'))
            break;
    }
    if (end == k)
        noKeyBefore = j;
    return end;
}

// What stands before a position on its line, followed forward as the
// scanner goes (positions never go back), so that no token looks back over
// its line: only blanks, or only blanks and bullets.
class YamlLinePrefix {
public:
    explicit YamlLinePrefix(const CodeScanner& sc) : sc_(sc) {}

    void moveTo(qsizetype k)
    {
        for (; at_ < k && at_ < sc_.n; ++at_) {
            const char16_t c = sc_.s[at_].unicode();
            if (c == u'\n') {
                blanks_ = bullets_ = true;
                continue;
            }
            if (!CodeScanner::isBlank(c))
                blanks_ = false;
            if (!CodeScanner::isBlank(c) && c != u'-')
                bullets_ = false;
        }
    }
    bool onlyBlanks() const { return blanks_; }
    bool onlyBullets() const { return bullets_; }

private:
    const CodeScanner& sc_;
    qsizetype at_ = 0;
    bool blanks_ = true;
    bool bullets_ = true;
};

void yaml(CodeScanner& sc)
{
    int flow = 0;
    YamlLinePrefix prefix(sc);
    qsizetype noKeyBefore = 0;
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (CodeScanner::isSpace(c)) {
            ++sc.i;
            continue;
        }
        if (c == u'#' && (start == 0 || CodeScanner::isSpace(sc.at(start - 1)))) {
            sc.i = sc.lineEnd(start);
            sc.put(start, sc.i, K::comment);
            continue;
        }
        prefix.moveTo(start);
        if (prefix.onlyBlanks() && sc.here(QLatin1StringView("---")) && sc.lineEnd(start) == start + 3
            && sc.at(start - 1) != u' ') {
            sc.i = start + 3;
            sc.put(start, sc.i, K::meta);
            continue;
        }
        // a bullet at the start of the line or after another
        if (c == u'-' && yamlTerminator(sc.next(), false) && !flow && prefix.onlyBullets()) {
            sc.put(start, start + 1, K::bullet);
            sc.i = start + 1;
            continue;
        }
        if (flow && (c == u',' || c == u']' || c == u'}')) {
            if (c != u',')
                --flow;
            ++sc.i;
            continue;
        }
        if (c == u'[' || c == u'{') {
            ++flow;
            ++sc.i;
            continue;
        }
        const qsizetype key = yamlKeyEnd(sc, start, noKeyBefore);
        if (key > start) {
            sc.put(start, key, K::attr);
            sc.i = key;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            sc.i = c == u'"' ? quoted(sc, start) : [&] {
                qsizetype j = start + 1;
                while (j < sc.n && !(sc.s[j] == u'\'' && sc.at(j + 1) != u'\''))
                    j += sc.s[j] == u'\'' ? 2 : 1;
                const qsizetype e = std::min(sc.n, j + 1);
                sc.put(start, e, K::string);
                return e;
            }();
            continue;
        }
        if ((c == u'|' || c == u'>') && !flow) {
            // A block scalar: the lines indented as the first one.
            qsizetype j = start + 1;
            if (CodeScanner::isDigit(sc.at(j)) && sc.at(j) != u'0')
                ++j;
            if (sc.at(j) == u'+' || sc.at(j) == u'-')
                ++j;
            while (sc.at(j) == u' ')
                ++j;
            if (sc.at(j) == u'\n') {
                qsizetype line = j + 1;
                qsizetype indent = 0;
                while (sc.at(line + indent) == u' ')
                    ++indent;
                if (indent > 0 && sc.at(line + indent) != u'\n' && line + indent < sc.n) {
                    qsizetype end = line;
                    while (end < sc.n) {
                        qsizetype spaces = 0;
                        while (spaces < indent && sc.at(end + spaces) == u' ')
                            ++spaces;
                        if (spaces < indent || sc.at(end + spaces) == u'\n' || end + spaces >= sc.n)
                            break;
                        end = std::min(sc.n, sc.lineEnd(end) + 1);
                    }
                    sc.put(start, end, K::string);
                    sc.i = end;
                    continue;
                }
            }
        }
        // A plain word: an anchor, an alias, a tag, a number, a literal or text.
        qsizetype wordEnd = start;
        while (!yamlTerminator(sc.at(wordEnd), flow))
            ++wordEnd;
        if ((c == u'&' || c == u'*') && wordEnd > start + 1 && sc.wordEnd(start + 1) == wordEnd) {
            sc.put(start, wordEnd, K::meta);
            sc.i = wordEnd;
            continue;
        }
        if (c == u'!') {
            sc.put(start, wordEnd, K::type);
            sc.i = wordEnd;
            continue;
        }
        const QStringView w = sc.s.mid(start, wordEnd - start);
        static const Words literals({{K::literal, "true false yes no null True False Yes No Null TRUE FALSE YES NO NULL"}});
        if (literals.find(w)) {
            sc.put(start, wordEnd, K::literal);
            sc.i = wordEnd;
            continue;
        }
        qsizetype j = start;
        while (j < wordEnd) {
            const qsizetype e = yamlNumber(sc, j);
            if (e > j && (e == wordEnd || sc.at(e) == u':' || sc.at(e) == u'.')) {
                sc.put(j, e, K::number);
                j = e;
                if (sc.at(j) == u'.')
                    continue;
            }
            sc.put(j, wordEnd, K::string);
            break;
        }
        sc.i = wordEnd;
    }
}

// ---------------------------------------------------------------- markdown

// [text](target) with its text as a string and its target as a link; the
// text may hold an image ([![alt](a.svg)](b)). The end, or k.
qsizetype markdownLink(CodeScanner& sc, qsizetype k)
{
    const qsizetype line = sc.lineEnd(k);
    qsizetype close = -1;
    int depth = 0;
    for (qsizetype j = k + 1; j < line; ++j) {
        if (sc.s[j] == u'[')
            ++depth;
        else if (sc.s[j] == u']' && depth-- == 0) {
            close = j;
            break;
        }
    }
    if (close < 0)
        return k;
    if (sc.at(close + 1) == u'(') {
        // An image inside the text: its own target first, then the outer one.
        qsizetype textEnd = close;
        const qsizetype inner = sc.s.mid(k + 1, close - k - 1).indexOf(u"](");
        qsizetype innerClose = -1;
        if (inner >= 0) {
            textEnd = k + 1 + inner;
            innerClose = sc.s.indexOf(u')', textEnd + 2);
            if (innerClose < 0 || innerClose > close)
                return k;
        }
        const qsizetype target = close + 2;
        const qsizetype targetEnd = sc.s.indexOf(u')', target);
        if (targetEnd < 0 || targetEnd > line)
            return k;
        sc.put(k + 1, textEnd, K::string);
        if (innerClose > 0)
            sc.put(textEnd + 2, innerClose, K::link);
        sc.put(target, targetEnd, K::link);
        return targetEnd + 1;
    }
    if (sc.at(close + 1) == u'[') {
        const qsizetype refEnd = sc.s.indexOf(u']', close + 2);
        if (refEnd < 0 || refEnd > line)
            return k;
        sc.put(k + 1, close, K::string);
        sc.put(close + 2, refEnd, K::symbol);
        return refEnd + 1;
    }
    return k;
}

// Where a search for a closing mark already failed: a later search for the
// same mark fails too, so no text is searched twice.
struct MarkdownMemo {
    qsizetype noClose[4] = {-1, -1, -1, -1}; // *, _, **, __
};

qsizetype markdownClose(const CodeScanner& sc, qsizetype from, char16_t m, bool pair, MarkdownMemo& memo)
{
    qsizetype& failed = memo.noClose[(m == u'_' ? 1 : 0) + (pair ? 2 : 0)];
    if (failed >= 0 && from >= failed)
        return -1;
    for (qsizetype j = from; j < sc.n; ++j)
        if (sc.s[j] == m && (!pair || sc.at(j + 1) == m))
            return j;
    failed = from;
    return -1;
}

// **strong** and __strong__ (with *emphasis* inside), *emphasis* and
// _emphasis_, which may run over lines; the end or k.
qsizetype markdownEmphasis(CodeScanner& sc, qsizetype k, bool inQuote, MarkdownMemo& memo)
{
    const char16_t m = sc.s[k].unicode();
    const bool strong = sc.at(k + 1) == m;
    const qsizetype open = k + (strong ? 2 : 1);
    if (open >= sc.n || CodeScanner::isSpace(sc.at(open)) || (!strong && sc.at(open) == m))
        return k;
    if (!strong) {
        const qsizetype close = markdownClose(sc, open, m, false, memo);
        if (close < 0)
            return k;
        sc.put(k, close + 1, inQuote ? K::quote : K::emphasis);
        return close + 1;
    }
    const K strongKind = inQuote ? K::quoteStrong : K::strong;
    const qsizetype close = markdownClose(sc, open, m, true, memo);
    if (close < 0)
        return k;
    qsizetype seg = k;
    for (qsizetype j = open; j < close; ++j) {
        const char16_t d = sc.s[j].unicode();
        if ((d == u'*' || d == u'_') && !CodeScanner::isSpace(sc.at(j + 1)) && sc.at(j + 1) != d) {
            const qsizetype e = markdownClose(sc, j + 1, d, false, memo);
            if (e > 0 && e < close) {
                sc.put(seg, j, strongKind);
                sc.put(j, e + 1, inQuote ? K::quoteStrong : K::strongEmphasis);
                seg = j = e + 1;
                --j;
            }
        }
    }
    sc.put(seg, close + 2, strongKind);
    return close + 2;
}

void markdown(CodeScanner& sc)
{
    MarkdownMemo memo;
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        const bool lineStart = sc.atLineStart(start);
        if (lineStart && sc.here(QLatin1StringView("```"))) {
            // A fenced block: drawn as plain code to its closing fence (or the end).
            qsizetype line = sc.lineEnd(start) + 1;
            qsizetype end = sc.n;
            while (line < sc.n) {
                const qsizetype e = sc.lineEnd(line);
                const qsizetype b = sc.skipBlanks(line);
                if (sc.startsAt(b, QLatin1StringView("```"))) {
                    end = e;
                    break;
                }
                line = e + 1;
            }
            sc.i = end;
            continue;
        }
        if (lineStart && c == u'#') {
            qsizetype j = start;
            while (sc.at(j) == u'#')
                ++j;
            if (j - start <= 6 && (sc.at(j) == u' ' || sc.at(j) == u'\t' || sc.at(j) == u'\n' || j == sc.n)) {
                sc.i = sc.lineEnd(start);
                sc.put(start, sc.i, K::section);
                continue;
            }
        }
        if (lineStart && c != u'\n' && start == 0 ? true : (lineStart && sc.at(start - 1) == u'\n')) {
            // A line underlined with === or --- is a heading.
            const qsizetype e = sc.lineEnd(start);
            const qsizetype under = e + 1;
            if (e > start && under < sc.n && !CodeScanner::isBlank(sc.at(start))
                && (sc.at(under) == u'=' || sc.at(under) == u'-')) {
                const char16_t u = sc.at(under);
                qsizetype j = under;
                while (sc.at(j) == u)
                    ++j;
                const qsizetype underEnd = sc.lineEnd(under);
                if (sc.skipBlanks(j) == underEnd && sc.s.mid(start, e - start).trimmed().size() > 0
                    && sc.at(start) != u'-' && sc.at(start) != u'*' && sc.at(start) != u'|' && sc.at(start) != u'>') {
                    sc.i = underEnd;
                    sc.put(start, underEnd, K::section);
                    continue;
                }
            }
        }
        if (lineStart && c == u'>') {
            // A quote to the end of its line, or of the emphasis that starts in it.
            qsizetype e = sc.lineEnd(start);
            const std::size_t mark = sc.tokens().size();
            for (sc.i = start + 1; sc.i < e;) {
                const qsizetype k = sc.i;
                const char16_t d = sc.cur();
                const qsizetype done = (d == u'*' || d == u'_') ? markdownEmphasis(sc, k, true, memo) : k;
                sc.i = std::max(done, k + 1);
                if (sc.i > e)
                    e = sc.lineEnd(sc.i);
            }
            wrap(sc, start, e, K::quote, mark);
            sc.i = e;
            continue;
        }
        if (lineStart) {
            // - * + and 1. bullets, with their indentation
            qsizetype j = start;
            while (j > 0 && CodeScanner::isBlank(sc.at(j - 1)))
                --j;
            qsizetype b = start;
            if (c == u'-' || c == u'*' || c == u'+') {
                b = start + 1;
            } else if (CodeScanner::isDigit(c)) {
                qsizetype d = start;
                while (CodeScanner::isDigit(sc.at(d)))
                    ++d;
                if (sc.at(d) == u'.')
                    b = d + 1;
            }
            if (b > start && (sc.at(b) == u' ' || sc.at(b) == u'\t')) {
                sc.put(j, b, K::bullet);
                sc.i = b;
                continue;
            }
            if (sc.s.mid(start, 4) == u"[" || c == u'[') {
                // [label]: target, a reference definition
                const qsizetype close = sc.s.indexOf(u']', start);
                if (close > start && close < sc.lineEnd(start) && sc.at(close + 1) == u':') {
                    const qsizetype target = sc.skipBlanks(close + 2);
                    sc.put(start + 1, close, K::symbol);
                    sc.i = sc.lineEnd(start);
                    sc.put(target, sc.i, K::link);
                    continue;
                }
            }
        }
        if (c == u'`') {
            qsizetype j = start;
            while (sc.at(j) == u'`')
                ++j;
            const QStringView ticks = sc.s.mid(start, j - start);
            const qsizetype close = sc.s.indexOf(ticks, j);
            sc.i = close < 0 ? j : close + ticks.size(); // code: drawn as plain text
            continue;
        }
        if (c == u'*' || c == u'_') {
            const qsizetype e = markdownEmphasis(sc, start, false, memo);
            sc.i = std::max(e, start + 1);
            continue;
        }
        if (c == u'[') {
            const qsizetype e = markdownLink(sc, start);
            sc.i = std::max(e, start + 1);
            continue;
        }
        if (c == u'<' && (CodeScanner::isAlpha(sc.next()) || sc.next() == u'/')) {
            // inline HTML: the tag's name in the tag colour
            const qsizetype nameStart = start + (sc.next() == u'/' ? 2 : 1);
            qsizetype e = nameStart;
            while (CodeScanner::isWord(sc.at(e)))
                ++e;
            if (sc.at(e) == u'>' || sc.at(e) == u' ') {
                sc.put(nameStart, e, K::name);
                sc.i = e;
                continue;
            }
            const qsizetype close = sc.s.indexOf(u'>', start);
            sc.i = close < 0 || close > sc.lineEnd(start) ? start + 1 : close + 1;
            continue;
        }
        ++sc.i;
    }
}

// ---------------------------------------------------------------- registry

using Grammar = void (*)(CodeScanner&);

const std::map<QString, Grammar>& grammars()
{
    static const std::map<QString, Grammar> all{
        {QStringLiteral("json"), json},         {QStringLiteral("bash"), bash}, {QStringLiteral("python"), python},
        {QStringLiteral("javascript"), javascript}, {QStringLiteral("dart"), dart}, {QStringLiteral("sql"), sql},
        {QStringLiteral("xml"), xml}, {QStringLiteral("yaml"), yaml}, {QStringLiteral("markdown"), markdown},
    };
    return all;
}

} // namespace

QString CodeHighlighter::mapLanguage(const QString& written)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("py"), QStringLiteral("python")},   {QStringLiteral("js"), QStringLiteral("javascript")},
        {QStringLiteral("ts"), QStringLiteral("javascript")}, {QStringLiteral("sh"), QStringLiteral("bash")},
        {QStringLiteral("shell"), QStringLiteral("bash")},  {QStringLiteral("yml"), QStringLiteral("yaml")},
        {QStringLiteral("html"), QStringLiteral("xml")},    {QStringLiteral("md"), QStringLiteral("markdown")},
    };
    const QString lower = written.toLower();
    return aliases.value(lower, lower);
}

bool CodeHighlighter::isRegistered(const QString& language)
{
    return grammars().count(language) > 0;
}

std::optional<std::vector<CodeToken>> CodeHighlighter::highlight(QStringView code, const QString& language)
{
    const auto found = grammars().find(language);
    if (found == grammars().end())
        return std::nullopt;
    std::vector<CodeToken> out;
    // Room for a token every few characters at once: growing the list step
    // by step copied it and touched fresh memory at every step.
    out.reserve(std::size_t(code.size() / 4 + 16));
    CodeScanner scanner(code, out);
    found->second(scanner);
    return out;
}

} // namespace quillory
