#pragma once

#include "ui/chat/markdown/markdown_segments.h"

namespace quillory {

// The segments of a message that grows while it streams. Each update parses
// again only from the last place where nothing before can change (the start
// of the last block or fence), so a delta costs the same at any length of
// reply. When the new text does not extend the old one, or a link reference
// definition arrives in a run of text whose earlier blocks are already cut
// (they may name it, or it may make the whole run one block), the whole text
// is parsed again.
class SegmentStream {
public:
    // The segments of `text`, equal to parseSegments(text).
    const MarkdownSegments& update(const QString& text);

    const MarkdownSegments& segments() const { return segments_; }
    // Whether the last update had to parse the whole text.
    bool lastUpdateWasWhole() const { return whole_; }
    void reset();

private:
    void parseFrom(qsizetype offset, bool soft, std::size_t keep);

    QString text_;
    MarkdownSegments segments_;
    qsizetype restart_ = 0;
    std::size_t restartSegment_ = 0;
    bool restartSoft_ = false;
    bool whole_ = true;
};

} // namespace quillory
