#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace quillory::pdf {

// The text objects of one page in the order the PDF writer gets them: one
// for every run of glyphs a Text draws, and for those whose real text
// readers must be given (see Text::markedForReaders), that text. The
// finishing pass marks exactly those objects as spans with their actual
// text, found by their position among the page's text objects.
//
// A log collects for the thread that made it (renders run side by side in
// worker threads); logs do not nest. Without one, drawing logs nothing.
class TextObjectLog {
public:
    TextObjectLog();
    ~TextObjectLog();
    TextObjectLog(const TextObjectLog&) = delete;
    TextObjectLog& operator=(const TextObjectLog&) = delete;

    // One run of glyphs was drawn; `actualText` is null for a run that
    // extracts well as it is.
    static void drawn(const QString* actualText);

    // Stops collecting; what was logged stays.
    void stop();

    int count() const { return count_; }
    // (position among the page's text objects, actual text), in order.
    const std::vector<std::pair<int, QString>>& marked() const { return marked_; }

private:
    int count_ = 0;
    std::vector<std::pair<int, QString>> marked_;
    bool collecting_ = true;
};

} // namespace quillory::pdf
