#pragma once

// Where the quoted passage stands in a source page's text: the first line
// that holds it, found without regard to letter case in the line itself
// (a lower-cased copy can be longer or shorter than the line, so positions
// in it would point at the wrong letters).

#include <QString>
#include <QStringList>

#include <optional>

namespace quillory {

struct QuoteMatch {
    int line = 0;   // in the text split at line breaks
    int start = 0;  // within that line
    int length = 0;
};

// None for a quote that is empty once trimmed, or that no single line holds.
std::optional<QuoteMatch> findQuote(const QString& text, const QString& quote);
// Whether the text holds the trimmed quote at all (any letter case).
bool textHasQuote(const QString& text, const QString& quote);

} // namespace quillory
