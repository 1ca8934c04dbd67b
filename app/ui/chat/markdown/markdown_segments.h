#pragma once

#include <QString>

#include <vector>

namespace quillory {

// One piece of an agent message, in text order: a finished markdown block, a
// display formula, or a fenced block (card or code).
struct MarkdownSegment {
    enum class Kind { text, math, fence };

    Kind kind = Kind::text;
    // text: the block, untrimmed; math: the TeX source, trimmed;
    // fence: the body, the lines between the fences joined with a line feed.
    QString content;
    // text only: the link reference definitions of its run of text that the
    // block may use, each line ending in a line feed (the block itself was
    // cut from them).
    QString definitions;
    // fence only: the info string, trimmed, and whether a closing fence came.
    QString info;
    bool closed = true;
    // Where the segment's first line starts in the parsed text (a fence: its
    // opening line; a formula or a text block: its first line). Only the
    // streaming parser reads it.
    qsizetype sourceLine = 0;

    static MarkdownSegment text(QString block, qsizetype line = 0);
    static MarkdownSegment math(QString tex, qsizetype line = 0);
    static MarkdownSegment fence(QString info, QString body, bool closed, qsizetype line = 0);

    // What a text segment's blocks are read from: its definitions, a blank
    // line, the block.
    QString markdown() const { return definitions.isEmpty() ? content : definitions + u'\n' + content; }

    bool isCardFence() const { return kind == Kind::fence && info.startsWith(QLatin1String("ui:")); }
    // The card type of a card fence: the info string after "ui:", trimmed.
    QString cardType() const;

    // Same kind and content; where the segment came from does not count.
    friend bool operator==(const MarkdownSegment& a, const MarkdownSegment& b)
    {
        return a.kind == b.kind && a.closed == b.closed && a.content == b.content && a.info == b.info
            && a.definitions == b.definitions;
    }
};

using MarkdownSegments = std::vector<MarkdownSegment>;

// Splits an agent message into its segments: fences first (a line whose
// left-trimmed text starts with three backticks), then display math between
// double dollar signs in the text between fences, then that text cut into
// finished blocks (a list stays whole). A run of text with link reference
// definitions is cut the same way when each block can be given the
// definitions it uses and those stand alone in blocks of their own, which
// show nothing and are left out; otherwise it stays whole.
MarkdownSegments parseSegments(const QString& text);

namespace segments {

// A line of the text: where it starts, how long it is without its line
// break, and whether a line break ends it (the last line may still grow).
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    bool terminated = false;
};

// The lines of a text, split at LF, CR or CRLF; a final line break opens no
// empty line.
std::vector<Line> splitLines(QStringView text);

// A line of the form "[label]:" with up to three blanks before it.
bool isLinkReferenceDefinition(QStringView line);
// A list item line: up to three blanks, a bullet or 1 to 9 digits with "." or
// ")", then white space or the end of the line.
bool isListItem(QStringView line);

// A place where parsing may start again on a longer text: every segment
// before `segment` stays as it is whatever is appended. `soft` marks a block
// start inside a run of text, which a link reference definition appended to
// the same run would undo.
struct Restart {
    std::size_t segment = 0;
    qsizetype offset = 0;
    bool soft = false;
};

// What the streaming parser needs besides the segments.
struct ParseReport {
    std::vector<Restart> restarts;
    // The text before the first fence and before the first display formula
    // holds a link reference definition.
    bool firstPieceHasDefinition = false;
};

// parseSegments with the places where parsing may start again; offsets
// (also the segments' sourceLine) are counted from `base`. `softStart` tells
// that the text itself starts at a soft place.
MarkdownSegments parse(QStringView text, qsizetype base, ParseReport* report, bool softStart = false);

} // namespace segments

} // namespace quillory
