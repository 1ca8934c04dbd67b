#include "ui/chat/markdown/markdown_block.h"

namespace quillory {

namespace {

bool sameReference(const std::optional<SourceReference>& a, const std::optional<SourceReference>& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->name == b->name && a->page == b->page && a->last == b->last && a->quote == b->quote
        && a->sourceHash == b->sourceHash && a->wholeDocument == b->wholeDocument && a->unit == b->unit;
}

} // namespace

bool operator==(const InlineRun& a, const InlineRun& b)
{
    return a.kind == b.kind && a.style == b.style && a.link == b.link && a.text == b.text
        && sameReference(a.reference, b.reference);
}

QString MarkdownInlines::plainText() const
{
    QString out;
    for (const InlineRun& run : runs) {
        switch (run.kind) {
        case InlineRun::Kind::math:
            out += u'$' + run.text + u'$';
            break;
        case InlineRun::Kind::lineBreak:
            out += u'\n';
            break;
        default:
            out += run.text;
            break;
        }
    }
    return out;
}

bool operator==(const MarkdownListItem& a, const MarkdownListItem& b)
{
    return a.task == b.task && a.blocks == b.blocks;
}

bool operator==(const MarkdownBlock& a, const MarkdownBlock& b)
{
    return a.kind == b.kind && a.level == b.level && a.ordered == b.ordered && a.start == b.start
        && a.tight == b.tight && a.text == b.text && a.language == b.language && a.align == b.align
        && a.inlines == b.inlines && a.items == b.items && a.children == b.children && a.rows == b.rows;
}

} // namespace quillory
