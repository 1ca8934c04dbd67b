#include "ui/chat/markdown/code_grammars.h"

// Xml and markdown: text with marks in it (tags, entities, emphasis,
// headings, links), the text itself plain.
namespace quillory::code_grammars {

namespace {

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

// <?xml ...?> and <!DOCTYPE ...>: meta, with their strings (and the doctype's words).
void xmlDeclaration(CodeScanner& sc, qsizetype start)
{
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
}

qsizetype xmlNameEnd(const CodeScanner& sc, qsizetype k)
{
    while (k < sc.n && isNameChar(sc.s[k].unicode()))
        ++k;
    return k;
}

// After = in a tag at j: a value without quotes is a string; the end.
qsizetype xmlAfterEquals(CodeScanner& sc, qsizetype j)
{
    const qsizetype v = sc.skipBlanks(j + 1, true);
    if (sc.at(v) == u'"' || sc.at(v) == u'\'' || v >= sc.n || sc.at(v) == u'>')
        return v;
    qsizetype e = v;
    while (e < sc.n && !CodeScanner::isSpace(sc.s[e].unicode()) && sc.s[e] != u'>'
           && !(sc.s[e] == u'/' && sc.at(e + 1) == u'>'))
        ++e;
    sc.put(v, e, K::string);
    return e;
}

// A tag's attributes and their values from j; the position of its '>' or the end.
qsizetype xmlAttributes(CodeScanner& sc, qsizetype j)
{
    while (j < sc.n && sc.s[j] != u'>') {
        const char16_t d = sc.s[j].unicode();
        if (d == u'"' || d == u'\'') {
            j = xmlValue(sc, j);
        } else if (d == u'=') {
            j = xmlAfterEquals(sc, j);
        } else if (isNameChar(d) && !isNameChar(sc.at(j - 1))) {
            const qsizetype e = xmlNameEnd(sc, j);
            sc.put(j, e, K::attr);
            j = e;
        } else {
            ++j;
        }
    }
    return j;
}

// <name ...> or </name>; the code inside <script> is javascript, inside
// <style> it stays plain.
void xmlTag(CodeScanner& sc, qsizetype start)
{
    const qsizetype j = start + (sc.next() == u'/' ? 2 : 1);
    const qsizetype nameEnd = xmlNameEnd(sc, j);
    sc.put(j, nameEnd, K::name);
    const QStringView name = sc.s.mid(j, nameEnd - j);
    const bool closing = sc.next() == u'/';
    sc.i = std::min(sc.n, xmlAttributes(sc, nameEnd) + 1);
    if (!closing && name.compare(u"script", Qt::CaseInsensitive) == 0 && sc.at(sc.i - 2) != u'/') {
        const qsizetype close = sc.s.indexOf(u"</script", sc.i, Qt::CaseInsensitive);
        const qsizetype end = close < 0 ? sc.n : close;
        xmlScript(sc, sc.i, end);
        sc.i = end;
    }
}

} // namespace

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
            xmlDeclaration(sc, start);
        } else if (isNameChar(sc.next()) || (sc.next() == u'/' && isNameChar(sc.next(2)))) {
            xmlTag(sc, start);
        } else {
            ++sc.i;
        }
    }
}

namespace {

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

// A fenced block at start: drawn as plain code to its closing fence (or the end); its end.
qsizetype markdownFenceEnd(const CodeScanner& sc, qsizetype start)
{
    qsizetype line = sc.lineEnd(start) + 1;
    while (line < sc.n) {
        const qsizetype e = sc.lineEnd(line);
        const qsizetype b = sc.skipBlanks(line);
        if (sc.startsAt(b, QLatin1StringView("```")))
            return e;
        line = e + 1;
    }
    return sc.n;
}

// # to ###### and a blank: a heading to the line's end.
bool markdownAtxHeading(CodeScanner& sc, qsizetype start)
{
    qsizetype j = start;
    while (sc.at(j) == u'#')
        ++j;
    if (j - start > 6 || !(sc.at(j) == u' ' || sc.at(j) == u'\t' || sc.at(j) == u'\n' || j == sc.n))
        return false;
    sc.i = sc.lineEnd(start);
    sc.put(start, sc.i, K::section);
    return true;
}

// A line underlined with === or --- is a heading.
bool markdownSetextHeading(CodeScanner& sc, qsizetype start)
{
    const qsizetype e = sc.lineEnd(start);
    const qsizetype under = e + 1;
    if (e <= start || under >= sc.n || CodeScanner::isBlank(sc.at(start))
        || (sc.at(under) != u'=' && sc.at(under) != u'-'))
        return false;
    const char16_t u = sc.at(under);
    qsizetype j = under;
    while (sc.at(j) == u)
        ++j;
    const qsizetype underEnd = sc.lineEnd(under);
    if (sc.skipBlanks(j) == underEnd && sc.s.mid(start, e - start).trimmed().size() > 0
        && sc.at(start) != u'-' && sc.at(start) != u'*' && sc.at(start) != u'|' && sc.at(start) != u'>') {
        sc.i = underEnd;
        sc.put(start, underEnd, K::section);
        return true;
    }
    return false;
}

// A quote to the end of its line, or of the emphasis that starts in it.
void markdownQuote(CodeScanner& sc, qsizetype start, MarkdownMemo& memo)
{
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
}

// - * + and 1. bullets, with their indentation.
bool markdownBullet(CodeScanner& sc, qsizetype start)
{
    const char16_t c = sc.s[start].unicode();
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
        return true;
    }
    return false;
}

// [label]: target, a reference definition.
bool markdownReference(CodeScanner& sc, qsizetype start)
{
    if (!(sc.s.mid(start, 4) == u"[" || sc.s[start] == u'['))
        return false;
    const qsizetype close = sc.s.indexOf(u']', start);
    if (close > start && close < sc.lineEnd(start) && sc.at(close + 1) == u':') {
        const qsizetype target = sc.skipBlanks(close + 2);
        sc.put(start + 1, close, K::symbol);
        sc.i = sc.lineEnd(start);
        sc.put(target, sc.i, K::link);
        return true;
    }
    return false;
}

// `code`: drawn as plain text; the cursor past it.
void markdownCodeSpan(CodeScanner& sc, qsizetype start)
{
    qsizetype j = start;
    while (sc.at(j) == u'`')
        ++j;
    const QStringView ticks = sc.s.mid(start, j - start);
    const qsizetype close = sc.s.indexOf(ticks, j);
    sc.i = close < 0 ? j : close + ticks.size();
}

// Inline HTML: the tag's name in the tag colour.
void markdownInlineTag(CodeScanner& sc, qsizetype start)
{
    const qsizetype nameStart = start + (sc.next() == u'/' ? 2 : 1);
    qsizetype e = nameStart;
    while (CodeScanner::isWord(sc.at(e)))
        ++e;
    if (sc.at(e) == u'>' || sc.at(e) == u' ') {
        sc.put(nameStart, e, K::name);
        sc.i = e;
        return;
    }
    const qsizetype close = sc.s.indexOf(u'>', start);
    sc.i = close < 0 || close > sc.lineEnd(start) ? start + 1 : close + 1;
}

// The marks that only count at the start of a line; false when none stands there.
bool markdownLineStart(CodeScanner& sc, qsizetype start, MarkdownMemo& memo)
{
    const char16_t c = sc.s[start].unicode();
    if (sc.here(QLatin1StringView("```"))) {
        sc.i = markdownFenceEnd(sc, start);
        return true;
    }
    if (c == u'#' && markdownAtxHeading(sc, start))
        return true;
    if ((c != u'\n' && start == 0 ? true : sc.at(start - 1) == u'\n') && markdownSetextHeading(sc, start))
        return true;
    if (c == u'>') {
        markdownQuote(sc, start, memo);
        return true;
    }
    return markdownBullet(sc, start) || markdownReference(sc, start);
}

} // namespace

void markdown(CodeScanner& sc)
{
    MarkdownMemo memo;
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (sc.atLineStart(start) && markdownLineStart(sc, start, memo))
            continue;
        if (c == u'`') {
            markdownCodeSpan(sc, start);
        } else if (c == u'*' || c == u'_') {
            sc.i = std::max(markdownEmphasis(sc, start, false, memo), start + 1);
        } else if (c == u'[') {
            sc.i = std::max(markdownLink(sc, start), start + 1);
        } else if (c == u'<' && (CodeScanner::isAlpha(sc.next()) || sc.next() == u'/')) {
            markdownInlineTag(sc, start);
        } else {
            ++sc.i;
        }
    }
}

} // namespace quillory::code_grammars
