/*
 * Building blocks that the grammars share: a word table giving each word the kind of its list, and
 * helpers that colour comments, strings and numbers. The comment and string helpers take the
 * position of the opening mark, put the tokens and return the end, so the caller moves the cursor;
 * plainNumber moves it itself.
 */
#include "ui/chat/markdown/code_grammars.h"

#include <QString>

namespace quillory::code_grammars {

Words::Words(std::initializer_list<std::pair<K, const char*>> lists, bool foldCase) : foldCase_(foldCase)
{
    for (const auto& [kind, list] : lists) {
        for (const QString& w : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)) {
            storage_.push_back(foldCase ? w.toLower().toStdU16String() : w.toStdU16String());
        }
        kinds_.push_back(kind);
        counts_.push_back(storage_.size());
    }
    // The map gets views into storage_, so it is filled only after the last push_back, as growth
    // may move the strings. counts_ holds running totals: lists of 3 and 2 words give 3 and 5, so
    // word 3 belongs to the second list.
    std::size_t list = 0;
    for (std::size_t j = 0; j < storage_.size(); ++j) {
        while (j >= counts_[list])
            ++list;
        map_.emplace(std::u16string_view(storage_[j]), kinds_[list]);
    }
}

void wrap(CodeScanner& sc, qsizetype from, qsizetype to, K kind, std::size_t mark)
{
    std::vector<CodeToken>& out = sc.tokens();
    // The tokens since mark must be in order and within from..to. With 0..10 around one token at
    // 3..5, the result is 0..3, 3..5 and 5..10.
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

qsizetype cComment(CodeScanner& sc, qsizetype k, bool docTags)
{
    if (sc.at(k) != u'/')
        return k;
    if (sc.at(k + 1) == u'/')
        return lineComment(sc, k);
    if (sc.at(k + 1) != u'*')
        return k;
    const qsizetype close = sc.find(QLatin1StringView("*/"), k + 2);
    const qsizetype e = std::min(sc.n, close + 2);
    if (docTags && sc.at(k + 2) == u'*') {
        qsizetype seg = k;
        for (qsizetype j = k + 3; j < e; ++j) {
            // A word character before the @ rules a tag out, so name@host stays comment.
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

qsizetype lineComment(CodeScanner& sc, qsizetype k)
{
    const qsizetype e = sc.lineEnd(k);
    sc.put(k, e, K::comment);
    return e;
}

qsizetype quoted(CodeScanner& sc, qsizetype k)
{
    const char16_t q = sc.s[k].unicode();
    qsizetype j = k + 1;
    // An escape at the very end can carry j past sc.n, hence the cap below.
    while (j < sc.n && sc.s[j] != q)
        j += sc.s[j] == u'\\' ? 2 : 1;
    const qsizetype e = std::min(sc.n, j + 1);
    sc.put(k, e, K::string);
    return e;
}

qsizetype doubledQuoteString(CodeScanner& sc, qsizetype k)
{
    qsizetype j = k + 1;
    // In 'it''s' the inner pair is stepped over as one, and the last quote ends the string.
    while (j < sc.n && !(sc.s[j] == u'\'' && sc.at(j + 1) != u'\''))
        j += sc.s[j] == u'\'' ? 2 : 1;
    const qsizetype e = std::min(sc.n, j + 1);
    sc.put(k, e, K::string);
    return e;
}

void plainNumber(CodeScanner& sc, qsizetype k)
{
    const qsizetype e = sc.numberEnd(k, false);
    // Digits with letters glued on are no number: the whole word is passed without a token.
    if (CodeScanner::isWord(sc.at(e))) {
        sc.i = sc.wordEnd(e);
    } else {
        sc.put(k, e, K::number);
        sc.i = e;
    }
}

} // namespace quillory::code_grammars
