#pragma once

#include "features/agent/domain/source_reference.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillory {

// One run of inline content: characters that share one style, or one atom
// (a formula, a citation, a hard line break).
struct InlineRun {
    enum class Kind { text, code, math, citation, lineBreak };
    enum Style : unsigned { plain = 0, strong = 1, emphasis = 2, strike = 4 };

    Kind kind = Kind::text;
    // text and code: the characters; math: the TeX source between the dollar
    // signs; citation: the source name as written.
    QString text;
    unsigned style = plain;
    // The link the run belongs to (an index into MarkdownInlines::links), or -1.
    int link = -1;
    // citation only.
    std::optional<SourceReference> reference;

    friend bool operator==(const InlineRun& a, const InlineRun& b);
};

// A link of a paragraph: where it points and its text as plain characters
// (what a link button shows).
struct InlineLink {
    QString href;
    QString title;
    QString text;

    friend bool operator==(const InlineLink&, const InlineLink&) = default;
};

// The inline content of a paragraph, a heading or a table cell.
struct MarkdownInlines {
    std::vector<InlineRun> runs;
    std::vector<InlineLink> links;

    bool empty() const { return runs.empty(); }
    // The visible characters: formulas as their source between dollar signs,
    // citations as their name, line breaks as line feeds.
    QString plainText() const;

    friend bool operator==(const MarkdownInlines&, const MarkdownInlines&) = default;
};

struct MarkdownBlock;

// One item of a list: its blocks, and the state of its task box when it has one.
struct MarkdownListItem {
    std::vector<MarkdownBlock> blocks;
    std::optional<bool> task;

    friend bool operator==(const MarkdownListItem&, const MarkdownListItem&);
};

// One block of a markdown body, as our views draw it.
struct MarkdownBlock {
    enum class Kind { paragraph, heading, list, quote, code, table, rule, html };
    enum class Align { none, left, center, right };

    Kind kind = Kind::paragraph;
    // paragraph, heading
    MarkdownInlines inlines;
    int level = 0;
    // list
    bool ordered = false;
    int start = 1;
    bool tight = true;
    std::vector<MarkdownListItem> items;
    // quote
    std::vector<MarkdownBlock> children;
    // code: the code and its info string; html: the raw text, shown as text
    QString text;
    QString language;
    // table: one alignment per column; the first row is the header
    std::vector<Align> align;
    std::vector<std::vector<MarkdownInlines>> rows;

    friend bool operator==(const MarkdownBlock&, const MarkdownBlock&);
};

using MarkdownBlocks = std::vector<MarkdownBlock>;

// The deepest nesting of lists and quotes that keeps its own indentation;
// deeper blocks are drawn at this depth.
inline constexpr int kMaxMarkdownNesting = 12;

} // namespace quillory
