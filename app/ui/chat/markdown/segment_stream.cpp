#include "ui/chat/markdown/segment_stream.h"

namespace quillory {

void SegmentStream::reset()
{
    text_.clear();
    segments_.clear();
    restart_ = 0;
    restartSegment_ = 0;
    restartSoft_ = false;
    whole_ = true;
}

const MarkdownSegments& SegmentStream::update(const QString& text)
{
    const bool extends = text.size() >= text_.size() && QStringView(text).first(text_.size()) == QStringView(text_);
    text_ = text;
    if (!extends || restart_ > text_.size()) {
        parseFrom(0, false, 0);
        return segments_;
    }
    parseFrom(restart_, restartSoft_, restartSegment_);
    return segments_;
}

void SegmentStream::parseFrom(qsizetype offset, bool soft, std::size_t keep)
{
    segments::ParseReport report;
    MarkdownSegments tail = segments::parse(QStringView(text_).mid(offset), offset, &report, soft);
    if (soft && report.firstPieceHasDefinition) {
        // The blocks already cut before `offset` may name the definition, or
        // join it in one block.
        parseFrom(0, false, 0);
        return;
    }
    whole_ = offset == 0;
    segments_.resize(keep);
    segments_.reserve(keep + tail.size());
    for (MarkdownSegment& s : tail)
        segments_.push_back(std::move(s));
    // The parse always reports its own start, so there is a last place.
    const segments::Restart& last = report.restarts.back();
    restart_ = last.offset;
    restartSegment_ = keep + last.segment;
    restartSoft_ = last.soft;
}

} // namespace quillory
