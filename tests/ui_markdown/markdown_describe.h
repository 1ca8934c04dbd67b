/*
 * Turns the parser's blocks and segments into short strings, so that a test can compare a whole
 * result with one literal. describe joins blocks and describeBlock writes one, calling describe
 * again for what quotes and list items hold; their text goes through describeRuns.
 * describeSegments stands apart and prints a segment's content unparsed. The output leaves out
 * table alignment and link titles, so those have to be checked on the blocks themselves.
 */
#pragma once

#include "ui/chat/markdown/markdown_block.h"
#include "ui/chat/markdown/markdown_segments.h"

#include <QString>

#include <string>

namespace quillory::testing {

// A compact, readable form of parsed markdown for tables of cases:
//   P(...) paragraph, H2(...) heading, UL{..|..} / OL3{..} lists (tight
//   lists are marked "~"), [x]/[ ] task items, Q{...} quote,
//   CODE(lang):text, T{cell,cell/cell,cell} table, HR, HTML:text;
//   runs: plain text, *emphasis*, **strong**, ~~strike~~, `code`, M{math},
//   @{name|page|last|quote} citations, <href>{runs} links, / line breaks.
inline std::string describeRuns(const MarkdownInlines& inlines)
{
    QString out;
    // The index of the link whose braces are open, -1 for none. Braces open and close only where
    // the index changes from one run to the next, so a link over the runs a and *b* gives
    // <href>{a*b*} and not two links.
    int open = -1;
    for (const InlineRun& run : inlines.runs) {
        if (run.link != open) {
            if (open >= 0)
                out += u'}';
            if (run.link >= 0)
                out += u'<' + inlines.links[std::size_t(run.link)].href + QStringLiteral(">{");
            open = run.link;
        }
        QString body;
        switch (run.kind) {
        case InlineRun::Kind::text: body = run.text; break;
        case InlineRun::Kind::code: body = u'`' + run.text + u'`'; break;
        case InlineRun::Kind::math: body = QStringLiteral("M{") + run.text + u'}'; break;
        case InlineRun::Kind::lineBreak: body = QStringLiteral("/"); break;
        case InlineRun::Kind::citation: {
            // A citation run must carry its reference. Without a last page or a quote those fields
            // stay empty: page 3 of a.pdf gives @{a.pdf|3||}.
            const SourceReference& r = *run.reference;
            body = QStringLiteral("@{%1|%2|%3|%4}").arg(r.name).arg(r.page).arg(r.last ? QString::number(*r.last) : QString(), r.quote);
            break;
        }
        }
        // Each style wraps what the one before it gave, strike innermost and strong outermost: a
        // strong and emphasised x gives ***x***. Runs are wrapped one by one, so two strong
        // neighbours a and b give **a****b**.
        if (run.style & InlineRun::strike)
            body = QStringLiteral("~~") + body + QStringLiteral("~~");
        if (run.style & InlineRun::emphasis)
            body = u'*' + body + u'*';
        if (run.style & InlineRun::strong)
            body = QStringLiteral("**") + body + QStringLiteral("**");
        out += body;
    }
    // A link that reaches the last run meets no change of index to close it.
    if (open >= 0)
        out += u'}';
    return out.toStdString();
}

// Declared ahead because describeBlock and describe call each other.
inline std::string describe(const MarkdownBlocks& blocks);

inline std::string describeBlock(const MarkdownBlock& b)
{
    switch (b.kind) {
    case MarkdownBlock::Kind::paragraph: return "P(" + describeRuns(b.inlines) + ")";
    case MarkdownBlock::Kind::heading: return "H" + std::to_string(b.level) + "(" + describeRuns(b.inlines) + ")";
    case MarkdownBlock::Kind::list: {
        std::string s = b.ordered ? "OL" + std::to_string(b.start) : std::string("UL");
        s += b.tight ? "~{" : "{";
        for (std::size_t i = 0; i < b.items.size(); ++i) {
            if (i)
                s += "|";
            // Three states: no task mark prints nothing, a mark prints [x] or [ ] by its value.
            if (b.items[i].task)
                s += *b.items[i].task ? "[x]" : "[ ]";
            s += describe(b.items[i].blocks);
        }
        return s + "}";
    }
    case MarkdownBlock::Kind::quote: return "Q{" + describe(b.children) + "}";
    case MarkdownBlock::Kind::code: return "CODE(" + b.language.toStdString() + "):" + b.text.toStdString();
    case MarkdownBlock::Kind::html: return "HTML:" + b.text.toStdString();
    case MarkdownBlock::Kind::rule: return "HR";
    case MarkdownBlock::Kind::table: {
        std::string s = "T{";
        for (std::size_t r = 0; r < b.rows.size(); ++r) {
            if (r)
                s += "/";
            for (std::size_t c = 0; c < b.rows[r].size(); ++c) {
                if (c)
                    s += ",";
                s += describeRuns(b.rows[r][c]);
            }
        }
        return s + "}";
    }
    }
    return "?";
}

inline std::string describe(const MarkdownBlocks& blocks)
{
    std::string s;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i)
            s += " ";
        s += describeBlock(blocks[i]);
    }
    return s;
}

inline std::string describeSegments(const MarkdownSegments& segments)
{
    std::string s;
    for (const MarkdownSegment& seg : segments) {
        if (!s.empty())
            s += " | ";
        switch (seg.kind) {
        case MarkdownSegment::Kind::text:
            // The definitions a block was given, when it was cut from them.
            if (!seg.definitions.isEmpty())
                s += "{" + seg.definitions.toStdString() + "}";
            s += "text:" + seg.content.toStdString();
            break;
        case MarkdownSegment::Kind::math: s += "math:" + seg.content.toStdString(); break;
        case MarkdownSegment::Kind::fence:
            s += std::string(seg.closed ? "fence" : "open") + "(" + seg.info.toStdString() + "):" + seg.content.toStdString();
            break;
        }
    }
    return s;
}

} // namespace quillory::testing
