#pragma once

#include "ui/chat/markdown/markdown_block.h"

#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillory {

// Words too long for a line in a run of markdown text: whether the text
// can be laid out to break anywhere instead, and the breaks of ours
// (zero-width spaces) put into such words where it cannot.

// How a long word gets its places to break: breaks of ours, or none where
// the text is laid out to break anywhere.
enum class LongWordBreaks { ours, none };

// A piece of a run as it goes into the document: `broken` pieces are the
// rest of a word too long for a line, with the breaks in them.
struct RunPiece {
    QString text;
    bool broken = false;
};

// The font a run is drawn in.
using RunFont = std::function<QFont(const InlineRun&)>;

// Whether the text is one word too long for a line and nothing else.
bool isOneLongWord(const MarkdownInlines& inlines, const RunFont& fontOf);

// Words and then one word too long for a line that ends the text: the
// width the words before it take, or nothing for any other text.
std::optional<double> wordsBeforeALongWord(const MarkdownInlines& inlines, const RunFont& fontOf);

// The run cut where its long words pass the limit; `unbroken` carries the
// characters since the last place to break from one run to the next, and
// `breaks` gets the breaks' offsets in the run as inserted.
std::vector<RunPiece> withSoftBreaks(const QString& text, int& unbroken, std::vector<int>& breaks,
                                     LongWordBreaks mode);

} // namespace quillory
