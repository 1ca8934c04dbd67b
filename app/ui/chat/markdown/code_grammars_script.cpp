#include "ui/chat/markdown/code_grammars.h"

// The shell and python: comments to the line's end, strings with
// substitutions inside, words looked up in the grammar's tables.
namespace quillory::code_grammars {

namespace {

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

// <<WORD and <<-WORD: the body up to the line that holds WORD alone, as a string.
void bashHeredocStart(CodeScanner& sc, qsizetype start)
{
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
}

// $name, ${...}, $((...)).
void bashDollar(CodeScanner& sc, qsizetype start)
{
    if (sc.next() == u'(' && sc.next(2) == u'(') {
        sc.i = bashArithmetic(sc, start + 3);
        return;
    }
    const qsizetype e = sc.next() == u'{' ? bashBrace(sc, start) : bashSimpleVariable(sc, start);
    if (e > start)
        sc.put(start, e, K::variable);
    sc.i = std::max(e, start + 1);
}

// name() { ... }: a function's definition, the name ending at e.
bool bashDefinesFunction(const CodeScanner& sc, qsizetype e)
{
    const qsizetype open = sc.skipBlanks(e, true);
    if (sc.at(open) != u'(')
        return false;
    const qsizetype close = sc.skipBlanks(open + 1, true);
    return sc.at(close) == u')' && sc.at(sc.skipBlanks(close + 1, true)) == u'{';
}

// A command word: letters, digits, dots and dashes, ending at a word
// boundary; coloured when the tables know it.
void bashCommand(CodeScanner& sc, qsizetype start, const Words& words)
{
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
}

// A word at a word boundary: a function being defined, a command, or text.
void bashWord(CodeScanner& sc, qsizetype start, const Words& words)
{
    const char16_t c = sc.s[start].unicode();
    const qsizetype e = sc.wordEnd(start);
    if (bashDefinesFunction(sc, e)) {
        sc.put(start, e, K::title);
        sc.i = e;
        return;
    }
    sc.i = e;
    // Not after a slash: a path's parts are not commands.
    if (!CodeScanner::isLower(c) || sc.at(start - 1) == u'/')
        return;
    bashCommand(sc, start, words);
}

} // namespace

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
        if (c == u'\\')
            sc.i += 2;
        else if (c == u'#' && (start == 0 || CodeScanner::isSpace(sc.at(start - 1))))
            sc.i = lineComment(sc, start);
        else if (c == u'"')
            sc.i = bashDoubleQuoted(sc, start);
        else if (c == u'\'')
            sc.i = bashSingleQuoted(sc, start);
        else if (c == u'$')
            bashDollar(sc, start);
        else if (c == u'(' && sc.next() == u'(')
            sc.i = bashArithmetic(sc, start + 2);
        else if (c == u'<' && sc.next() == u'<' && sc.next(2) != u'<')
            bashHeredocStart(sc, start);
        else if (CodeScanner::isWord(c) && sc.boundaryBefore(start))
            bashWord(sc, start, words);
        else if (CodeScanner::isWord(c))
            sc.i = sc.wordEnd(start);
        else
            ++sc.i;
    }
}

namespace {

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

// {expression} inside an f-string at j, in the substitution's colour; the end.
qsizetype pythonSubstitution(CodeScanner& sc, qsizetype j)
{
    const std::size_t mark = sc.tokens().size();
    sc.i = j + 1;
    pythonCode(sc, {true, u'}'});
    const qsizetype end = std::min(sc.n, sc.i + 1);
    wrap(sc, j, end, K::subst, mark);
    return end;
}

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
            seg = j = pythonSubstitution(sc, j);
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

// Whether the cursor stands on the unmatched closing character the code
// stops at; counts the brackets opened and closed on the way.
bool pythonClosed(const CodeScanner& sc, const PythonContext& context, int& depth)
{
    if (!context.stopAtClose)
        return false;
    const char16_t c = sc.cur();
    const char16_t open = context.stopAtClose == u')' ? u'(' : context.stopAtClose == u']' ? u'[' : u'{';
    if (c == open) {
        ++depth;
    } else if (c == char16_t(context.stopAtClose)) {
        if (depth == 0)
            return true;
        --depth;
    }
    return false;
}

// A decorator: its name and its arguments, in the meta colour.
void pythonDecorator(CodeScanner& sc, qsizetype start)
{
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
}

// 7, 0x1F, 1_000, 3.14j, 7.; a number that runs into a word is none.
void pythonNumber(CodeScanner& sc, qsizetype start)
{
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
}

// A string behind its prefix (r, b, u, f and their pairs) from start to
// the quote at e; false when the word before the quote is no prefix.
bool pythonPrefixedString(CodeScanner& sc, qsizetype start, qsizetype e)
{
    if ((sc.at(e) != u'"' && sc.at(e) != u'\'') || e - start > 2)
        return false;
    bool prefix = true;
    bool formatted = false;
    for (qsizetype j = start; j < e; ++j) {
        const char16_t p = sc.s[j].unicode() | 0x20;
        prefix = prefix && (p == u'r' || p == u'b' || p == u'u' || p == u'f');
        formatted = formatted || p == u'f';
    }
    if (!prefix)
        return false;
    sc.i = pythonString(sc, start, e, formatted);
    return true;
}

// The name after def or class (ending at e), and a definition's parameters
// or a class's one base named alone.
void pythonDefinition(CodeScanner& sc, QStringView keyword, qsizetype e)
{
    const qsizetype name = sc.skipBlanks(e);
    const qsizetype nameEnd = pythonIdentifierEnd(sc, name);
    if (nameEnd == name)
        return;
    sc.put(name, nameEnd, keyword == u"def" ? K::title : K::titleClass);
    sc.i = nameEnd;
    const qsizetype open = sc.skipBlanks(nameEnd);
    if (sc.at(open) != u'(')
        return;
    if (keyword == u"def") {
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

// A word: a prefixed string, a word of the tables, a definition's name.
void pythonWord(CodeScanner& sc, qsizetype start, const PythonContext& context, const Words& words)
{
    const qsizetype e = sc.wordEnd(start);
    if (pythonPrefixedString(sc, start, e))
        return;
    const QStringView w = sc.s.mid(start, e - start);
    const auto kind = words.find(w);
    sc.i = e;
    if (!kind)
        return;
    if (*kind == K::variable && context.params)
        return;
    sc.put(start, e, *kind);
    if (w == u"def" || w == u"class")
        pythonDefinition(sc, w, e);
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
        if (pythonClosed(sc, context, depth))
            return;
        if (c == u'#')
            sc.i = lineComment(sc, start);
        else if (c == u'"' || c == u'\'')
            sc.i = pythonString(sc, start, start, false);
        else if (c == u'@' && sc.atLineStart(start) && !context.stopAtClose)
            pythonDecorator(sc, start);
        else if (numberStarts(sc, start))
            pythonNumber(sc, start);
        else if (CodeScanner::isAlpha(c) || c == u'_')
            pythonWord(sc, start, context, words);
        else if (CodeScanner::isWord(c))
            sc.i = sc.wordEnd(start);
        else
            ++sc.i;
    }
}

} // namespace

void python(CodeScanner& sc)
{
    pythonCode(sc, {});
}

} // namespace quillory::code_grammars
