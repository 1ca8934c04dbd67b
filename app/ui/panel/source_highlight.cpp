/*
 * Looks up a trimmed quote in page text without regard to case, either for its position or for
 * mere presence.
 */
#include "ui/panel/source_highlight.h"

namespace quillory {

std::optional<QuoteMatch> findQuote(const QString& text, const QString& quote)
{
    const QString needle = quote.trimmed();
    if (needle.isEmpty())
        return std::nullopt;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype at = lines.at(i).indexOf(needle, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return QuoteMatch{i, int(at), int(needle.size())};
    }
    return std::nullopt;
}

// A quote that runs over a line break counts here, though findQuote returns none for it.
bool textHasQuote(const QString& text, const QString& quote)
{
    const QString needle = quote.trimmed();
    return !needle.isEmpty() && text.contains(needle, Qt::CaseInsensitive);
}

} // namespace quillory
