#include "ui/chat/markdown/markdown_segments.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>

namespace quillory {

MarkdownSegment MarkdownSegment::text(QString block, qsizetype line)
{
    MarkdownSegment s;
    s.kind = Kind::text;
    s.content = std::move(block);
    s.sourceLine = line;
    return s;
}

MarkdownSegment MarkdownSegment::math(QString tex, qsizetype line)
{
    MarkdownSegment s;
    s.kind = Kind::math;
    s.content = std::move(tex);
    s.sourceLine = line;
    return s;
}

MarkdownSegment MarkdownSegment::fence(QString info, QString body, bool closed, qsizetype line)
{
    MarkdownSegment s;
    s.kind = Kind::fence;
    s.info = std::move(info);
    s.content = std::move(body);
    s.closed = closed;
    s.sourceLine = line;
    return s;
}

QString MarkdownSegment::cardType() const
{
    return isCardFence() ? info.mid(3).trimmed() : QString();
}

namespace segments {

namespace {

const QLatin1String kFenceMark("```");

const QLatin1String kMathMark("$$");

// The next display formula at or after `from`: a "$$", at least one
// character, and the next "$$" after them, as [start, end) of the whole.
// Found by hand: a regular expression matches nothing at all in a text that
// holds a lone surrogate (a streamed prefix that ends inside a pair, or one
// the agent wrote), so a whole reply would lose formulas that its streamed
// parse, run from a later place, still found.
std::optional<std::pair<qsizetype, qsizetype>> nextDisplayMath(QStringView text, qsizetype from)
{
    const qsizetype open = text.indexOf(kMathMark, from);
    if (open < 0)
        return std::nullopt;
    // A later opening could only pair with a closing that this one pairs with first.
    const qsizetype close = text.indexOf(kMathMark, open + kMathMark.size() + 1);
    if (close < 0)
        return std::nullopt;
    return std::make_pair(open, close + kMathMark.size());
}

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

QStringView trimmedStart(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}

// The run of text between fences, as lines each followed by a line feed,
// with where each line came from.
struct Buffer {
    QString text;
    struct Origin {
        qsizetype at = 0;     // position in `text`
        qsizetype source = 0; // start of the line in the parsed text
        bool terminated = false;
    };
    std::vector<Origin> lines;

    void append(QStringView line, qsizetype source, bool terminated)
    {
        lines.push_back({text.size(), source, terminated});
        text += line;
        text += u'\n';
    }
    void clear()
    {
        text.clear();
        lines.clear();
    }
    // The line that starts exactly at `at`, if one does.
    const Origin* lineAt(qsizetype at) const
    {
        auto it = std::lower_bound(lines.begin(), lines.end(), at,
                                   [](const Origin& o, qsizetype v) { return o.at < v; });
        return it != lines.end() && it->at == at ? &*it : nullptr;
    }
    // The source offset of a position that may fall inside a line.
    qsizetype sourceOf(qsizetype at) const
    {
        auto it = std::upper_bound(lines.begin(), lines.end(), at,
                                   [](qsizetype v, const Origin& o) { return v < o.at; });
        if (it == lines.begin())
            return 0;
        --it;
        return it->source + (at - it->at);
    }
};

class Parser {
public:
    Parser(qsizetype base, bool softStart, ParseReport* report) : base_(base), softStart_(softStart), report_(report) {}

    MarkdownSegments run(QStringView text)
    {
        const std::vector<Line> lines = splitLines(text);
        restart(0, softStart_);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QStringView line = text.mid(lines[i].start, lines[i].length);
            const QStringView rest = trimmedStart(line);
            if (!rest.startsWith(kFenceMark)) {
                buffer_.append(line, lines[i].start, lines[i].terminated);
                continue;
            }
            flush();
            restart(lines[i].start, false);
            const QString info = rest.mid(kFenceMark.size()).trimmed().toString();
            QString body;
            bool closed = false;
            bool first = true;
            std::size_t j = i + 1;
            for (; j < lines.size(); ++j) {
                const QStringView inner = text.mid(lines[j].start, lines[j].length);
                if (inner.trimmed() == kFenceMark) {
                    closed = true;
                    break;
                }
                if (!first)
                    body += u'\n';
                body += inner;
                first = false;
            }
            segments_.push_back(MarkdownSegment::fence(info, body, closed, base_ + lines[i].start));
            ++fences_;
            if (!closed) {
                i = lines.size();
                break;
            }
            i = j;
            // A closing line that may still grow ("```" becoming "````")
            // is no place to start again.
            if (lines[j].terminated)
                restart(j + 1 < lines.size() ? lines[j + 1].start : text.size(), false);
        }
        flush();
        return std::move(segments_);
    }

private:
    void restart(qsizetype offset, bool soft)
    {
        if (report_)
            report_->restarts.push_back({segments_.size(), base_ + offset, soft});
    }

    void flush()
    {
        const Buffer& b = buffer_;
        if (!isBlank(b.text)) {
            qsizetype at = 0;
            while (const auto formula = nextDisplayMath(b.text, at)) {
                const auto [start, end] = *formula;
                addText(at, start, /*lone=*/-1);
                const QStringView tex = QStringView(b.text).mid(start + kMathMark.size(), end - start - 2 * kMathMark.size());
                segments_.push_back(MarkdownSegment::math(tex.trimmed().toString(), base_ + b.sourceOf(start)));
                at = end;
                ++formulas_;
            }
            // A pair of dollar signs left over may still find its partner in
            // text yet to come: no block after it is final.
            const qsizetype lone = b.text.indexOf(kMathMark, at);
            addText(at, b.text.size(), lone);
        }
        buffer_.clear();
    }

    // The text b.text[from, to) cut into finished blocks.
    void addText(qsizetype from, qsizetype to, qsizetype lone)
    {
        const QString& whole = buffer_.text;
        const QStringView text = QStringView(whole).mid(from, to - from);
        const bool first = fences_ == 0 && formulas_ == 0;

        std::vector<std::pair<qsizetype, qsizetype>> lines; // [start, end) in `whole`
        for (qsizetype at = from;;) {
            const qsizetype nl = whole.indexOf(u'\n', at);
            if (nl < 0 || nl >= to) {
                lines.push_back({at, to});
                break;
            }
            lines.push_back({at, nl});
            at = nl + 1;
        }
        auto lineView = [&](std::size_t i) { return QStringView(whole).mid(lines[i].first, lines[i].second - lines[i].first); };

        bool definition = false;
        for (std::size_t i = 0; i < lines.size() && !definition; ++i)
            definition = isLinkReferenceDefinition(lineView(i));
        if (first && report_)
            report_->firstPieceHasDefinition = definition;

        // The blocks as [start, end) in `whole`, each its lines joined by
        // line feeds.
        std::vector<std::pair<qsizetype, qsizetype>> blocks;
        bool inList = isListItem(lineView(0));
        qsizetype blockStart = from;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const QStringView line = lineView(i);
            const bool item = isListItem(line);
            const bool continues = (!line.isEmpty() && line[0].isSpace()) || (item && inList);
            if (!isBlank(line) && isBlank(lineView(i - 1)) && !continues) {
                blocks.push_back({blockStart, lines[i].first - 1});
                blockStart = lines[i].first;
                inList = false;
            }
            if (item)
                inList = true;
        }
        blocks.push_back({blockStart, to});

        if (!definition) {
            for (const auto& [start, end] : blocks)
                pushBlock(start, QStringView(whole).mid(start, end - start).toString(), lone, true);
            return;
        }
        std::vector<QString> uses;
        std::vector<bool> apart;
        if (!definitionsApart(blocks, uses, apart)) {
            pushBlock(from, text.toString(), lone, true);
            return;
        }
        // A definition appended later changes what the blocks before it
        // read: the run is parsed again from its start, as when it was whole.
        mayRestartAt(from, lone);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            if (apart[k])
                continue;
            const auto [start, end] = blocks[k];
            pushBlock(start, QStringView(whole).mid(start, end - start).toString(), lone, false, std::move(uses[k]));
        }
    }

    // Whether every link reference definition of the blocks stands in a
    // block of nothing but definitions, one to a line, so that each other
    // block read with the definitions it names resolves its links as the
    // whole run would: then `uses` holds for each block the definitions it
    // names (empty if none), and `apart` which blocks are only definitions. A line that
    // could begin a definition elsewhere (in a paragraph, an item, a quote,
    // over two lines), an HTML block (it may hold blank lines) or a label
    // that case folding could match in ways not followed here keeps the
    // run whole.
    bool definitionsApart(const std::vector<std::pair<qsizetype, qsizetype>>& blocks, std::vector<QString>& uses,
                           std::vector<bool>& apart) const
    {
        const QString& whole = buffer_.text;
        // Every definition of a label, in text order: the block resolves the
        // first one as the whole run does.
        QHash<QString, QString> byLabel;
        apart.assign(blocks.size(), false);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            const QStringView block = QStringView(whole).mid(blocks[k].first, blocks[k].second - blocks[k].first);
            bool anyDefinition = false;
            bool allDefinitions = true;
            for (const QStringView line : block.split(u'\n')) {
                if (isBlank(line))
                    continue;
                const QStringView trimmed = line.trimmed();
                if (trimmed.startsWith(u'<'))
                    return false;
                QStringView label;
                if (singleLineDefinition(line, &label)) {
                    const std::optional<QString> key = labelKey(label);
                    if (!key)
                        return false;
                    anyDefinition = true;
                    QString& text = byLabel[*key];
                    text += line;
                    text += u'\n';
                } else {
                    allDefinitions = false;
                    if (line.contains(QLatin1String("]:")))
                        return false;
                }
            }
            if (anyDefinition && !allDefinitions)
                return false;
            apart[k] = anyDefinition;
        }
        uses.assign(blocks.size(), QString());
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            if (apart[k])
                continue;
            const QStringView block = QStringView(whole).mid(blocks[k].first, blocks[k].second - blocks[k].first);
            QString used;
            std::vector<QString> named;
            // Every bracketed text without brackets inside may be a label.
            qsizetype open = -1;
            for (qsizetype i = 0; i < block.size(); ++i) {
                const QChar c = block[i];
                if (c == u'\\') {
                    ++i;
                } else if (c == u'[') {
                    open = i;
                } else if (c == u']' && open >= 0) {
                    const std::optional<QString> key = labelKey(block.mid(open + 1, i - open - 1));
                    if (!key)
                        return false;
                    if (byLabel.contains(*key) && std::find(named.begin(), named.end(), *key) == named.end()) {
                        named.push_back(*key);
                        used += byLabel.value(*key);
                    }
                    open = -1;
                }
            }
            uses[k] = std::move(used);
        }
        return true;
    }

    // A line "[label]: destination" with a title after it at most, as
    // cmark reads a definition whole on one line.
    static bool singleLineDefinition(QStringView line, QStringView* label)
    {
        qsizetype i = 0;
        while (i < line.size() && i < 3 && line[i] == u' ')
            ++i;
        if (i >= line.size() || line[i] != u'[')
            return false;
        const qsizetype close = line.indexOf(u']', i + 1);
        if (close < 0 || close + 1 >= line.size() || line[close + 1] != u':')
            return false;
        *label = line.mid(i + 1, close - i - 1);
        if (label->size() > 999 || isBlank(*label) || label->contains(u'[') || label->contains(u'\\'))
            return false;
        auto blank = [&](qsizetype at) { return at < line.size() && (line[at] == u' ' || line[at] == u'\t'); };
        qsizetype k = close + 2;
        while (blank(k))
            ++k;
        if (k >= line.size())
            return false;
        if (line[k] == u'<') {
            const qsizetype end = line.indexOf(u'>', k + 1);
            if (end < 0 || line.mid(k + 1, end - k - 1).contains(u'<') || line.mid(k + 1, end - k - 1).contains(u'\\'))
                return false;
            k = end + 1;
        } else {
            int depth = 0;
            const qsizetype start = k;
            for (; k < line.size() && !line[k].isSpace(); ++k) {
                const QChar c = line[k];
                if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
                    return false;
                if (c == u'(')
                    ++depth;
                else if (c == u')' && --depth < 0)
                    return false;
            }
            if (depth != 0 || k == start)
                return false;
        }
        const qsizetype afterDestination = k;
        while (blank(k))
            ++k;
        if (k >= line.size())
            return true;
        if (k == afterDestination)
            return false;
        const QChar quote = line[k];
        if (quote != u'"' && quote != u'\'' && quote != u'(')
            return false;
        const QChar end = quote == u'(' ? QChar(u')') : quote;
        qsizetype j = k + 1;
        for (; j < line.size() && line[j] != end; ++j) {
            if (line[j] == u'\\' || (quote == u'(' && line[j] == u'('))
                return false;
        }
        if (j >= line.size())
            return false;
        for (++j; j < line.size(); ++j) {
            if (!blank(j))
                return false;
        }
        return true;
    }

    // A label as cmark matches it, case folded with its white space
    // collapsed; or none when it holds a character whose full case folding
    // is more than one character (or outside the basic plane), which the
    // simple folding here would not match as cmark does. Folding white
    // space more than cmark only ever gives a block more definitions.
    static std::optional<QString> labelKey(QStringView label)
    {
        QString key;
        key.reserve(label.size());
        bool space = false;
        for (const QChar c : label) {
            if (c.isSpace()) {
                space = !key.isEmpty();
                continue;
            }
            const char16_t u = c.unicode();
            if (c.isSurrogate() || u == 0xDF || u == 0x130 || u == 0x149 || u == 0x1F0 || u == 0x390 || u == 0x3B0
                || u == 0x587 || (u >= 0x1E96 && u <= 0x1E9E) || (u >= 0x1F50 && u <= 0x1FFF)
                || (u >= 0xFB00 && u <= 0xFB17))
                return std::nullopt;
            if (space) {
                key += u' ';
                space = false;
            }
            key += c.toCaseFolded();
        }
        return key;
    }

    void mayRestartAt(qsizetype at, qsizetype lone)
    {
        const Buffer::Origin* line = buffer_.lineAt(at);
        if (line && at > 0 && line->terminated && (lone < 0 || at < lone))
            restart(line->source, true);
    }

    void pushBlock(qsizetype at, QString block, qsizetype lone, bool mayRestart, QString definitions = QString())
    {
        if (isBlank(block))
            return;
        // A block start is a place to start again only at a whole line whose
        // text is final and with no unpaired "$$" before it in its run, nor
        // at its very start: once paired, that one would end the block
        // before it where the block now ends.
        if (mayRestart)
            mayRestartAt(at, lone);
        MarkdownSegment segment = MarkdownSegment::text(std::move(block), base_ + buffer_.sourceOf(at));
        segment.definitions = std::move(definitions);
        segments_.push_back(std::move(segment));
    }

    qsizetype base_;
    bool softStart_;
    ParseReport* report_;
    Buffer buffer_;
    MarkdownSegments segments_;
    int fences_ = 0;
    int formulas_ = 0;
};

} // namespace

std::vector<Line> splitLines(QStringView text)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.push_back({start, i - start, true});
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.push_back({start, n - start, false});
    return lines;
}

bool isLinkReferenceDefinition(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line[i] == u' ')
        ++i;
    if (i >= line.size() || line[i] != u'[')
        return false;
    const qsizetype close = line.indexOf(u']', i + 1);
    return close > i + 1 && close + 1 < line.size() && line[close + 1] == u':';
}

bool isListItem(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line[i] == u' ')
        ++i;
    if (i >= line.size())
        return false;
    const QChar c = line[i];
    if (c == u'-' || c == u'*' || c == u'+') {
        ++i;
    } else {
        qsizetype digits = 0;
        while (i < line.size() && digits < 10 && line[i] >= u'0' && line[i] <= u'9') {
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 9 || i >= line.size() || (line[i] != u'.' && line[i] != u')'))
            return false;
        ++i;
    }
    return i == line.size() || line[i].isSpace();
}

MarkdownSegments parse(QStringView text, qsizetype base, ParseReport* report, bool softStart)
{
    return Parser(base, softStart, report).run(text);
}

} // namespace segments

MarkdownSegments parseSegments(const QString& text)
{
    return segments::parse(text, 0, nullptr);
}

} // namespace quillory
