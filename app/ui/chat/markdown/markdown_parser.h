#pragma once

#include "ui/chat/markdown/markdown_block.h"

namespace quillory {

// Reads one text segment into our blocks with cmark-gfm: GitHub-flavoured
// markdown (tables, strikethrough, autolinks, task lists, the tag filter;
// raw HTML is kept as text, never rendered), with citations and inline math
// read before markdown's own inline rules. Never throws: any input gives
// some blocks.
class MarkdownParser {
public:
    static MarkdownBlocks parse(QStringView text);
};

} // namespace quillory
