#include "ui/chat/markdown/inline_tokens.h"

#include "features/agent/domain/source_reference.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace quillory {

namespace {

// The input is free of lone surrogates (the parser replaces them first), so
// the pattern engine needs not check it again on every match.
constexpr auto kAnchored = QRegularExpression::AnchorAtOffsetMatchOption
                         | QRegularExpression::DontCheckSubjectStringMatchOption;

// What markdown reads at "<" before any text rule: an autolink, an e-mail
// autolink, an HTML tag or comment (all on one line).
const QRegularExpression& anglePattern()
{
    static const QRegularExpression re(QStringLiteral(
        "<(?:[A-Za-z][A-Za-z0-9.+-]{1,31}:[^\\s<>]*"
        "|[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*"
        "|/?[A-Za-z][A-Za-z0-9-]*(?:\\s[^<>\\n]*)?/?"
        "|!--[^\\n]*?--)>"));
    return re;
}

bool isAsciiPunct(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
}

struct Mark {
    qsizetype from = 0;
    qsizetype to = 0;
    InlineTokens::Token token;
};

// Scans one stretch of raw inline text, left to right, as markdown's inline
// parser meets it. What a search needs (paragraph ends, backtick runs,
// matching parentheses) is found in one pass first, so that no input makes
// the scan quadratic.
class Scanner {
public:
    Scanner(QStringView text, qsizetype from, qsizetype to, std::vector<Mark>& marks)
        : text_(text), from_(from), to_(to), marks_(marks)
    {
        std::vector<qsizetype> open;
        for (qsizetype i = from; i < to; ++i) {
            const QChar c = text[i];
            if (c == u'\\' && i + 1 < to && isAsciiPunct(text[i + 1])) {
                if (text[i + 1] != u'`')
                    ++i;
            } else if (c == u'`') {
                qsizetype n = 1;
                while (i + n < to && text[i + n] == u'`')
                    ++n;
                runs_[n].push_back(i);
                i += n - 1;
            } else if (c == u'(') {
                open.push_back(i);
            } else if (c == u')' && !open.empty()) {
                parens_.push_back({open.back(), i});
                open.pop_back();
            } else if (c == u'\n') {
                qsizetype j = i + 1;
                while (j < to && (text[j] == u' ' || text[j] == u'\t' || text[j] == u'\r'))
                    ++j;
                if (j >= to || text[j] == u'\n')
                    blanks_.push_back(i);
            }
        }
        std::sort(parens_.begin(), parens_.end());
    }

    void run()
    {
        const QStringView text = text_;
        int brackets = 0;
        qsizetype i = from_;
        while (i < to_) {
            const QChar c = text[i];
            switch (c.unicode()) {
            case u'\\':
                i += (i + 1 < to_ && isAsciiPunct(text[i + 1])) ? 2 : 1;
                break;
            case u'`':
                i = skipCodeSpan(i);
                break;
            case u'<':
                i = skipAngle(i);
                break;
            case u']':
                if (i >= inertChecked_) {
                    // Looked at once a word, at its first "]": one that
                    // closes a pair makes the whole word ordinary.
                    if (brackets > 0)
                        inertChecked_ = wordEnd(i, u']');
                    else if (const qsizetype end = inertBracketWord(i, u']'); end > i) {
                        i = end;
                        break;
                    }
                }
                if (brackets > 0) {
                    --brackets;
                    if (i + 1 < to_ && text[i + 1] == u'(') {
                        i = skipDestination(i + 1);
                        break;
                    }
                }
                ++i;
                break;
            case u'$':
                i = tryMath(i);
                break;
            case u'[': {
                if (i >= inertChecked_) {
                    if (const qsizetype end = inertBracketWord(i, u'['); end > i) {
                        i = end;
                        break;
                    }
                }
                const qsizetype next = tryCitation(i);
                if (next == i + 1)
                    ++brackets;
                i = next;
                break;
            }
            default:
                ++i;
                break;
            }
        }
    }

private:
    static bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
    static bool isWordChar(QChar c, char16_t bracket)
    {
        const char16_t u = c.unicode();
        return u == bracket || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    }

    // A long word of letters, digits and one kind of bracket that can never
    // pair ("[a[a[a…" with no "]" after it in its paragraph, "a]a]a]…" with
    // no "[" open before it) is plain text, but the library makes a node of
    // every bracket and takes long over tens of thousands of them: the word
    // becomes one literal token. Only whole words between blanks, so what
    // stands around it reads as it would (emphasis looks at a word's first
    // and last character). Gives the word's end when it was taken, else `at`.
    qsizetype inertBracketWord(qsizetype at, char16_t bracket)
    {
        const QStringView text = text_;
        qsizetype start = at;
        while (start > from_ && isWordChar(text[start - 1], bracket))
            --start;
        const qsizetype end = wordEnd(at, bracket);
        inertChecked_ = end;
        const auto count = std::count(text.begin() + start, text.begin() + end, QChar(bracket));
        if (!marks_.empty() && marks_.back().to > start)
            return at; // it would take in a citation's or a formula's characters
        if ((start > from_ && !isBlank(text[start - 1])) || (end < to_ && !isBlank(text[end])))
            return at;
        if (end - start < kInertWordLength || count < kInertWordBrackets)
            return at;
        if (bracket == u'[' && nextOf(u']', end, nextBracket_) < paragraphEnd(end))
            return at;
        marks_.push_back({start, end, InlineTokens::Token{InlineTokens::Token::Kind::literal, {}, {}, {}}});
        return end;
    }

    qsizetype wordEnd(qsizetype at, char16_t bracket) const
    {
        while (at < to_ && isWordChar(text_[at], bracket))
            ++at;
        return at;
    }

    static constexpr qsizetype kInertWordLength = 256;
    static constexpr int kInertWordBrackets = 64;

    // The first `c` at or after `at` in the stretch, or the stretch's end;
    // asked in increasing order of `at`, so the whole scan stays linear.
    qsizetype nextOf(char16_t c, qsizetype at, qsizetype& cache) const
    {
        if (cache >= at)
            return cache;
        const qsizetype found = text_.mid(at, to_ - at).indexOf(QChar(c));
        cache = found < 0 ? to_ : at + found;
        return cache;
    }

    // A tag, an autolink or a comment ends at its first ">".
    qsizetype skipAngle(qsizetype at)
    {
        const qsizetype close = nextOf(u'>', at, nextAngle_);
        if (close >= to_ || close - at > kWindow)
            return at + 1;
        const QString window = text_.mid(at, close + 1 - at).toString();
        const QRegularExpressionMatch m = anglePattern().match(window, 0, QRegularExpression::NormalMatch, kAnchored);
        return m.hasMatch() ? at + m.capturedEnd(0) : at + 1;
    }

    // The end of the paragraph that holds `at`: the next blank line, or the
    // end of the stretch.
    qsizetype paragraphEnd(qsizetype at) const
    {
        auto it = std::lower_bound(blanks_.begin(), blanks_.end(), at);
        return it == blanks_.end() ? to_ : *it;
    }

    qsizetype skipCodeSpan(qsizetype at)
    {
        const QStringView text = text_;
        qsizetype n = 0;
        while (at + n < to_ && text[at + n] == u'`')
            ++n;
        const qsizetype after = at + n;
        // The closer is the next run of exactly as many backticks in the
        // same paragraph.
        auto runs = runs_.find(n);
        if (runs == runs_.end())
            return after;
        auto it = std::lower_bound(runs->second.begin(), runs->second.end(), after);
        if (it == runs->second.end() || *it >= paragraphEnd(after))
            return after;
        return *it + n;
    }

    qsizetype skipDestination(qsizetype open)
    {
        auto it = std::lower_bound(parens_.begin(), parens_.end(), std::pair<qsizetype, qsizetype>(open, 0));
        if (it == parens_.end() || it->first != open || it->second >= paragraphEnd(open))
            return open;
        return it->second + 1;
    }

    // "\$([^\$\n]+?)\$": the formula ends at the next dollar sign, and
    // there is none when a line feed comes first.
    qsizetype tryMath(qsizetype at)
    {
        const QStringView text = text_;
        qsizetype j = at + 1;
        while (j < to_ && text[j] != u'$' && text[j] != u'\n')
            ++j;
        if (j >= to_ || text[j] != u'$' || j == at + 1)
            return at + 1;
        InlineTokens::Token token;
        token.kind = InlineTokens::Token::Kind::math;
        token.tex = text.mid(at + 1, j - at - 1).toString();
        marks_.push_back({at, j + 1, std::move(token)});
        return j + 1;
    }

    // A citation has no "]" before its last character, so it lies between
    // the "[" and the first "]" after it.
    qsizetype tryCitation(qsizetype at)
    {
        const qsizetype close = nextOf(u']', at, nextBracket_);
        if (close >= to_ || close - at > kWindow)
            return at + 1;
        const QString window = text_.mid(at, close + 1 - at).toString();
        const QRegularExpressionMatch m = SourceReference::expression().match(window, 0, QRegularExpression::NormalMatch, kAnchored);
        if (!m.hasMatch())
            return at + 1;
        const qsizetype end = at + m.capturedEnd(0);
        // A citation never joins two paragraphs, and one that names page 0
        // is declined: its text is read as usual.
        if (paragraphEnd(at) < end || !SourceReference::fromMatch(m))
            return at + 1;
        // The text of a source link ("[a.pdf, p. 2](jelvor-source://…)") is
        // the link's label: the link names the source itself, and a citation
        // here would leave its address showing as text.
        if (text_.mid(end).startsWith(u"(jelvor-source:", Qt::CaseInsensitive))
            return at + 1;
        InlineTokens::Token token;
        token.kind = InlineTokens::Token::Kind::citation;
        token.match = m;
        marks_.push_back({at, end, std::move(token)});
        return end;
    }

    // Longer tags and citations than this are not looked for: only runs of
    // thousands of blanks could make one.
    static constexpr qsizetype kWindow = 8192;

    QStringView text_;
    qsizetype from_;
    qsizetype to_;
    std::vector<Mark>& marks_;
    std::vector<qsizetype> blanks_;
    std::map<qsizetype, std::vector<qsizetype>> runs_;
    std::vector<std::pair<qsizetype, qsizetype>> parens_;
    qsizetype nextAngle_ = -1;
    qsizetype nextBracket_ = -1;
    qsizetype inertChecked_ = -1; // the end of the last word looked at for inert brackets
};

} // namespace

InlineTokens InlineTokens::mark(QStringView text, const std::vector<std::pair<qsizetype, qsizetype>>& tableRows)
{
    std::vector<Mark> marks;
    // Stretches outside tables are read whole; a table row cell by cell, as
    // the table splits its cells before reading them.
    qsizetype at = 0;
    auto scan = [&](qsizetype from, qsizetype to) {
        if (from < to)
            Scanner(text, from, to, marks).run();
    };
    for (const auto& [rowStart, rowEnd] : tableRows) {
        if (rowStart < at || rowEnd > text.size())
            continue;
        scan(at, rowStart);
        qsizetype cell = rowStart;
        for (qsizetype i = rowStart; i < rowEnd; ++i) {
            if (text[i] == u'\\') {
                ++i;
            } else if (text[i] == u'|') {
                scan(cell, i);
                cell = i + 1;
            }
        }
        scan(cell, rowEnd);
        at = rowEnd;
    }
    scan(at, text.size());

    // The token characters themselves, wherever they stand, also become
    // tokens, so that restore() never mistakes the input for a token.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == kOpen)
            marks.push_back({i, i + 1, Token{Token::Kind::literal, {}, {}, {}}});
    }
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.from < b.from; });

    InlineTokens out;
    out.source_ = text.toString();
    out.text_.reserve(text.size() + qsizetype(marks.size()) * 4);
    qsizetype copied = 0;
    for (Mark& m : marks) {
        if (m.from < copied)
            continue; // inside a formula or citation: its source keeps it
        out.text_ += text.mid(copied, m.from - copied);
        m.token.source = text.mid(m.from, m.to - m.from).toString();
        out.text_ += kOpen;
        out.text_ += QString::number(out.tokens_.size());
        out.text_ += kClose;
        out.tokens_.push_back(std::move(m.token));
        copied = m.to;
    }
    out.text_ += text.mid(copied);
    return out;
}

QString InlineTokens::restore(QStringView text) const
{
    if (!text.contains(kOpen))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != kOpen) {
            out += text[i];
            continue;
        }
        qsizetype j = i + 1;
        qint64 index = 0;
        while (j < text.size() && j - i <= 10 && text[j] >= u'0' && text[j] <= u'9')
            index = index * 10 + (text[j++].unicode() - u'0');
        if (j > i + 1 && j < text.size() && text[j] == kClose && index < qint64(tokens_.size())) {
            out += tokens_[std::size_t(index)].source;
            i = j;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace quillory
