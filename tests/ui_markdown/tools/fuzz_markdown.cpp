// Fuzz target: any bytes read as an agent message. The text is split into
// segments, each text segment read into blocks and inline runs, and each
// formula parsed as TeX; nothing is painted. It must never crash or hang,
// the streaming parser must agree with the one-shot parse on every prefix
// it is given, and no token of the inline pre-pass may show in the output.

#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/markdown/markdown_segments.h"
#include "ui/chat/markdown/segment_stream.h"
#include "ui/chat/markdown/tex/tex_parser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quillory;

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "markdown fault: %s\n", what);
    std::abort();
}

bool sameSegments(const MarkdownSegments& a, const MarkdownSegments& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

void checkRuns(const MarkdownInlines& inlines, bool tokensAllowed)
{
    for (const InlineRun& run : inlines.runs) {
        if (run.link >= int(inlines.links.size()))
            fault("a run names a link that does not exist");
        if (!tokensAllowed && run.text.contains(QChar(0x01)))
            fault("a token of the pre-pass shows in a run");
        if (run.kind == InlineRun::Kind::citation && !run.reference)
            fault("a citation without its reference");
        if (run.kind == InlineRun::Kind::math) {
            try {
                TexParser::parse(run.text);
            } catch (const TexError&) {
            }
        }
    }
}

void checkBlocks(const MarkdownBlocks& blocks, bool tokensAllowed, int depth)
{
    if (depth > 2 * kMaxMarkdownNesting + 4)
        fault("blocks nest deeper than the limit");
    for (const MarkdownBlock& b : blocks) {
        checkRuns(b.inlines, tokensAllowed);
        if (!tokensAllowed && (b.text.contains(QChar(0x01)) || b.language.contains(QChar(0x01))))
            fault("a token of the pre-pass shows in code or HTML");
        for (const auto& row : b.rows)
            for (const MarkdownInlines& cell : row)
                checkRuns(cell, tokensAllowed);
        for (const MarkdownListItem& item : b.items)
            checkBlocks(item.blocks, tokensAllowed, depth + 1);
        checkBlocks(b.children, tokensAllowed, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const MarkdownSegments whole = parseSegments(text);

    // Streamed in pieces whose sizes the input's first bytes choose.
    SegmentStream stream;
    qsizetype at = 0;
    for (std::size_t i = 0; at < text.size(); ++i) {
        at = std::min(text.size(), at + 1 + qsizetype(size > 0 ? data[i % size] % 23 : 1));
        const QString prefix = text.left(at);
        if (!sameSegments(stream.update(prefix), parseSegments(prefix))) {
            if (const char* dump = std::getenv("QUILLORY_FUZZ_DUMP")) {
                if (FILE* f = std::fopen(dump, "wb")) {
                    const QByteArray bytes = text.left(at).toUtf8();
                    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f);
                    std::fclose(f);
                }
            }
            fault("the streaming parser disagrees with the one-shot parse");
        }
    }
    if (!sameSegments(stream.update(text), whole))
        fault("the streamed text ends unlike the one-shot parse");

    const bool tokensAllowed = text.contains(QChar(0x01));
    for (const MarkdownSegment& segment : whole) {
        if (segment.kind == MarkdownSegment::Kind::text)
            checkBlocks(MarkdownParser::parse(segment.content), tokensAllowed, 0);
        else if (segment.kind == MarkdownSegment::Kind::math) {
            try {
                TexParser::parse(segment.content);
            } catch (const TexError&) {
            }
        }
    }
    return 0;
}
