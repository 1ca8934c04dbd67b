#include "ui/chat/markdown/markdown_segments.h"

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
        if (definition) {
            pushBlock(from, text.toString(), lone);
            return;
        }

        bool inList = isListItem(lineView(0));
        qsizetype blockStart = from;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const QStringView line = lineView(i);
            const bool item = isListItem(line);
            const bool continues = (!line.isEmpty() && line[0].isSpace()) || (item && inList);
            if (!isBlank(line) && isBlank(lineView(i - 1)) && !continues) {
                // The block is its lines joined by line feeds.
                pushBlock(blockStart, QStringView(whole).mid(blockStart, lines[i].first - 1 - blockStart).toString(), lone);
                blockStart = lines[i].first;
                inList = false;
            }
            if (item)
                inList = true;
        }
        pushBlock(blockStart, QStringView(whole).mid(blockStart, to - blockStart).toString(), lone);
    }

    void pushBlock(qsizetype at, QString block, qsizetype lone)
    {
        if (isBlank(block))
            return;
        const Buffer::Origin* line = buffer_.lineAt(at);
        // A block start is a place to start again only at a whole line whose
        // text is final and with no unpaired "$$" before it in its run, nor
        // at its very start: once paired, that one would end the block
        // before it where the block now ends.
        if (line && at > 0 && line->terminated && (lone < 0 || at < lone))
            restart(line->source, true);
        segments_.push_back(MarkdownSegment::text(std::move(block), base_ + buffer_.sourceOf(at)));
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
