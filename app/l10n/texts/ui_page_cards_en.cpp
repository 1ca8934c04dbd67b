/*
 * Supplies the English wording for the page, diff, document, outline and chart cards. Fixed texts
 * become accessors through the TEXT macro, while texts with values build their QString from the
 * arguments on each call. Counted nouns go through plural, and no method keeps or changes any
 * state.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// page cards, page thumbnails and document cards

TEXT(pageCardNewPage, "New page")
TEXT(pageCardUnavailable, "This page is no longer available.")
TEXT(pageCardOpen, "Open")
TEXT(pageCardLayout, "Layout")
TEXT(pageCardWords, "Words")
TEXT(pageCardBlocks, "Blocks")
TEXT(pageCardPage, "Page")
TEXT(pageCardEmptyPage, "Empty page")
TEXT(diffNothingToCompare, "Nothing to compare.")
TEXT(diffBefore, "Before")
TEXT(diffAfter, "After")
TEXT(documentCardDefaultBrand, "Document")
TEXT(documentCardOpenPreview, "Open preview")
TEXT(documentCardExport, "Export")
TEXT(outlineTitle, "Outline")
TEXT(chartDefaultTitle, "Chart")

#undef TEXT

QString AppLocalizationsEn::pageCardTitle(long long number, const QString& title) const
{
    return QStringLiteral("Page ") + QString::number(number) + QStringLiteral(" · ") + title;
}

// Gives the bare position without a noun, so 3 and 5 read "3 of 5". Neither number is checked
// against the other.
QString AppLocalizationsEn::pageCardPageOf(long long number, long long count) const
{
    return QString::number(number) + QStringLiteral(" of ") + QString::number(count);
}

// A delta of zero takes the plus sign and the plural noun, giving "+0 words".
QString AppLocalizationsEn::diffWordChange(long long delta) const
{
    // U+2212, the minus sign, not a hyphen.
    const QString sign = delta < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    // The size as unsigned: the negation of the lowest delta does not fit.
    const auto bits = static_cast<unsigned long long>(delta);
    // Unsigned subtraction wraps, so for -3 the bits are 2^64 - 3 and 0 minus them is 3. The
    // lowest delta, -2^63, comes out as 2^63.
    const unsigned long long size = delta < 0 ? 0ULL - bits : bits;
    // Only 1 or 2 is passed as the count, because a size of 2^63 does not fit a signed long long.
    return sign + plural(size == 1 ? 1 : 2, QStringLiteral("1 word"), QString::number(size) + QStringLiteral(" words"));
}

QString AppLocalizationsEn::documentPageCount(long long count) const
{
    return plural(count, QStringLiteral("1 page"), QString::number(count) + QStringLiteral(" pages"));
}

QString AppLocalizationsEn::documentWordCount(long long count) const
{
    return plural(count, QStringLiteral("1 word"), QString::number(count) + QStringLiteral(" words"));
}

} // namespace quillory
