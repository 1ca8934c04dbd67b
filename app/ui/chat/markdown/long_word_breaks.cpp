#include "ui/chat/markdown/long_word_breaks.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillory {

namespace {

// Qt lays out a word wider than the line by measuring it to its end for
// every line it fills, which for a word of 100,000 characters takes seconds.
// Past this many characters without a place to break, a zero-width space
// follows every character: the word then fills each line to the column's
// width, one line at a time, and a word that fits a line is left as it is.
constexpr int kLongestUnbroken = 64;

constexpr char16_t kSoftBreak = 0x200B;

// Whether a break may go between two characters without splitting what is
// drawn as one (a surrogate pair, a mark on its base, a joined sequence).
bool joinsPrevious(QChar previous, QChar c)
{
    // Most long words are Latin: nothing below the combining marks joins,
    // but for the soft hyphen (a format character).
    if (c.unicode() < 0x300 && c.unicode() != 0xAD && previous.unicode() != 0x200D)
        return false;
    return c.isLowSurrogate() || c.isMark() || c.unicode() == 0x200D || previous.unicode() == 0x200D
        || (c.unicode() >= 0xFE00 && c.unicode() <= 0xFE0F) || c.category() == QChar::Other_Format;
}

// Whether the text may break only after its spaces: ASCII letters and
// digits never break between them, and the line breaker need not be asked.
bool breaksOnlyAtSpaces(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == u' ' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    });
}

// The letters already asked about, per font (a few: plain, strong, italic,
// code), so that each is asked once.
class LettersAsked {
public:
    std::vector<bool>& of(const QFont& font)
    {
        auto it = std::find_if(asked_.begin(), asked_.end(), [&](const auto& a) { return a.first == font; });
        if (it == asked_.end())
            it = asked_.insert(asked_.end(), {font, std::vector<bool>(0x10000, false)});
        return it->second;
    }

private:
    std::vector<std::pair<QFont, std::vector<bool>>> asked_;
};

// Whether no letter of text from `from` on has ink past its advance, each
// letter asked once per font.
bool inkStaysInside(const QString& text, qsizetype from, const QFontMetricsF& metrics, std::vector<bool>& seen)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (seen[c.unicode()])
            continue;
        seen[c.unicode()] = true;
        if (metrics.rightBearing(c) < 0)
            return false;
    }
    return true;
}

// Whether the text is one word too long for a line and nothing else: no
// space, no place to break, no object, link or line break; and no letter
// whose ink reaches past its advance (a mark over the letter before it, an
// italic f). Such a text breaks anywhere and gets the lines our breaks
// would give it: the line breaker, which sees our break as the last glyph
// of a line, measures those letters' ink only where the text breaks anywhere.
} // namespace

bool isOneLongWord(const MarkdownInlines& inlines, const RunFont& fontOf)
{
    qsizetype length = 0;
    bool plain = true;
    for (const InlineRun& run : inlines.runs) {
        if ((run.kind != InlineRun::Kind::text && run.kind != InlineRun::Kind::code) || run.link >= 0)
            return false;
        if (std::any_of(run.text.cbegin(), run.text.cend(), [](QChar c) { return c.isSpace() || c.isSurrogate(); }))
            return false;
        plain = plain && breaksOnlyAtSpaces(run.text);
        length += run.text.size();
    }
    if (length <= kLongestUnbroken)
        return false;
    // Each letter is asked about once in each font the word uses.
    LettersAsked asked;
    for (const InlineRun& run : inlines.runs) {
        const QFont font = fontOf(run);
        std::vector<bool>& seen = asked.of(font);
        if (!inkStaysInside(run.text, 0, QFontMetricsF(font), seen))
            return false;
    }
    if (plain)
        return true;
    QString word;
    word.reserve(length);
    for (const InlineRun& run : inlines.runs)
        word += run.text;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, word);
    return lines.toNextBoundary() >= word.size();
}

namespace {

// The runs' text, when they are all text or code outside links.
std::optional<QString> plainTextOf(const MarkdownInlines& inlines)
{
    qsizetype length = 0;
    for (const InlineRun& run : inlines.runs) {
        if ((run.kind != InlineRun::Kind::text && run.kind != InlineRun::Kind::code) || run.link >= 0)
            return std::nullopt;
        length += run.text.size();
    }
    QString all;
    all.reserve(length);
    for (const InlineRun& run : inlines.runs)
        all += run.text;
    return all;
}

// Where the last word of the text starts and ends (trailing spaces left
// out), when it is too long for a line and words stand before it that
// are not: no word past the limit, no letter drawn as two characters.
std::optional<std::pair<qsizetype, qsizetype>> longLastWord(const QString& all)
{
    qsizetype end = all.size();
    while (end > 0 && all[end - 1].isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && !all[start - 1].isSpace())
        --start;
    if (end - start <= kLongestUnbroken || start == 0)
        return std::nullopt;
    qsizetype unbroken = 0;
    for (qsizetype i = 0; i < start; ++i) {
        const QChar c = all[i];
        unbroken = c.isSpace() ? 0 : unbroken + 1;
        if (unbroken > kLongestUnbroken || c.isSurrogate())
            return std::nullopt;
    }
    const QStringView word = QStringView(all).mid(start, end - start);
    if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isSurrogate(); }))
        return std::nullopt;
    if (!breaksOnlyAtSpaces(word.toString())) {
        const QString w = word.toString();
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, w);
        if (lines.toNextBoundary() < w.size())
            return std::nullopt;
    }
    return std::pair{start, end};
}

} // namespace

// Whether the text is words and then one word too long for a line that
// ends it: a label before a long reference, a digest. Laid out to break
// anywhere, such a text fills its lines as the same text with breaks of
// ours after every letter of the word does, as long as the words before
// the long one fit the first line; the width they take is returned then.
// Nothing may follow the long word (its last line's words could be broken
// anywhere), and the same letters are left out as for a word alone.
std::optional<double> wordsBeforeALongWord(const MarkdownInlines& inlines, const RunFont& fontOf)
{
    const std::optional<QString> all = plainTextOf(inlines);
    if (!all || all->size() <= kLongestUnbroken)
        return std::nullopt;
    const auto word = longLastWord(*all);
    if (!word)
        return std::nullopt;
    const qsizetype start = word->first;
    // The words' width, run by run, and the ink of each letter of the long
    // word once per font: a line ends only inside it, or after a space.
    LettersAsked asked;
    double width = 0;
    qsizetype at = 0;
    for (const InlineRun& run : inlines.runs) {
        const QFont font = fontOf(run);
        const QFontMetricsF metrics(font);
        const qsizetype size = run.text.size();
        if (at < start)
            width += metrics.horizontalAdvance(run.text.left(start - at));
        if (at + size > start && !inkStaysInside(run.text, std::max<qsizetype>(0, start - at), metrics, asked.of(font)))
            return std::nullopt;
        at += size;
    }
    return width;
}

namespace {

// Whether a word of the text passes the limit, counting on from `unbroken`
// characters; when none does, `unbroken` is the count at the text's end.
bool passesLimit(const QString& text, int& unbroken)
{
    int run = unbroken;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestUnbroken)
            return true;
    }
    unbroken = run;
    return false;
}

// The places where the text may already break (a hyphen, between
// ideographs), which start the count again.
// Only a word's own letters decide where it may break inside it, and
// only in a word that passes the limit or goes on into the next run
// (or comes from the one before): those words alone are read, not a
// long word of letters and the punctuation of the sentence after it.
std::vector<qsizetype> placesToBreak(const QString& text)
{
    std::vector<qsizetype> resets;
    const qsizetype size = text.size();
    for (qsizetype from = 0; from < size;) {
        if (text[from].isSpace()) {
            ++from;
            continue;
        }
        qsizetype to = from;
        while (to < size && !text[to].isSpace())
            ++to;
        const QString word = text.mid(from, to - from);
        if ((to - from > kLongestUnbroken || from == 0 || to == size) && !breaksOnlyAtSpaces(word)) {
            QTextBoundaryFinder lines(QTextBoundaryFinder::Line, word);
            for (qsizetype b = lines.toNextBoundary(); b > 0 && b < word.size(); b = lines.toNextBoundary())
                resets.push_back(from + b);
        }
        from = to;
    }
    return resets;
}

// The pieces of the text as inserted (`length` characters of `all`), cut
// where each starts, with whether it is broken.
std::vector<RunPiece> piecesOf(const QString& all, qsizetype length, const std::vector<std::pair<qsizetype, bool>>& starts)
{
    std::vector<RunPiece> pieces;
    pieces.reserve(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const qsizetype from = starts[k].first;
        const qsizetype to = k + 1 < starts.size() ? starts[k + 1].first : length;
        if (to > from)
            pieces.push_back({all.mid(from, to - from), starts[k].second});
    }
    return pieces;
}

} // namespace

// The run cut where its long words pass the limit; `unbroken` carries the
// characters since the last place to break from one run to the next, and
// `breaks` gets the breaks' offsets in the run as inserted.
std::vector<RunPiece> withSoftBreaks(const QString& text, int& unbroken, std::vector<int>& breaks,
                                     LongWordBreaks mode)
{
    // Most text has no long word: one look at it, and it goes in as it is.
    if (!passesLimit(text, unbroken))
        return {{text, false}};
    const bool ours = mode == LongWordBreaks::ours;
    const std::vector<qsizetype> resets = ours && !breaksOnlyAtSpaces(text) ? placesToBreak(text) : std::vector<qsizetype>{};
    std::size_t nextReset = 0;
    // A word that goes on from the run before, already past the limit,
    // may break before this run's first character too (at a change of
    // style inside the word).
    const bool goesOn = unbroken > kLongestUnbroken;
    // Each character and at most one break before it, written in place: a
    // word of 100,000 characters is appended to no string one at a time.
    QString all(ours ? text.size() * 2 : text.size(), Qt::Uninitialized);
    QChar* out = all.data();
    qsizetype at = 0; // offset in the run as inserted
    std::vector<std::pair<qsizetype, bool>> starts{{0, false}}; // where each piece starts, and whether broken
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (nextReset < resets.size() && i == resets[nextReset]) {
            unbroken = 0;
            ++nextReset;
        }
        const bool space = c.isSpace();
        const bool broken = !space && ++unbroken > kLongestUnbroken;
        if (space)
            unbroken = 0;
        const bool joins = i > 0 && joinsPrevious(text[i - 1], c);
        if (broken != starts.back().second && !(broken && joins))
            starts.push_back({at, broken});
        const bool startBreaks = i == 0 && goesOn && !joinsPrevious(QChar(), c);
        if (ours && broken && starts.back().second && (at > starts.back().first || startBreaks) && !joins) {
            breaks.push_back(int(at));
            out[at++] = QChar(kSoftBreak);
        }
        out[at++] = c;
    }
    return piecesOf(all, at, starts);
}

} // namespace quillory
