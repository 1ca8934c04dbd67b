/*
 * Supplies the Italian wording for the page, diff, document, outline and chart cards. It defines
 * the same accessors as the English file, so a text added or removed here needs the same change
 * there and in the list header. Each result depends only on the arguments, and plural handles the
 * counted nouns.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// page cards, page thumbnails and document cards

TEXT(pageCardNewPage, "Pagina nuova")
TEXT(pageCardUnavailable, "Questa pagina non è più disponibile.")
TEXT(pageCardOpen, "Apri")
TEXT(pageCardLayout, "Impaginazione")
TEXT(pageCardWords, "Parole")
TEXT(pageCardBlocks, "Blocchi")
TEXT(pageCardPage, "Pagina")
TEXT(pageCardEmptyPage, "Pagina vuota")
TEXT(diffNothingToCompare, "Niente da confrontare.")
TEXT(diffBefore, "Prima")
TEXT(diffAfter, "Dopo")
TEXT(documentCardDefaultBrand, "Documento")
TEXT(documentCardOpenPreview, "Apri anteprima")
TEXT(documentCardExport, "Esporta")
TEXT(outlineTitle, "Struttura")
TEXT(chartDefaultTitle, "Grafico")

#undef TEXT

QString AppLocalizationsIt::pageCardTitle(long long number, const QString& title) const
{
    // The title is appended as given, so 3 and "Premesse" read "Pagina 3 · Premesse", and an empty
    // title leaves the separator at the end.
    return QStringLiteral("Pagina ") + QString::number(number) + QStringLiteral(" · ") + title;
}

QString AppLocalizationsIt::pageCardPageOf(long long number, long long count) const
{
    return QString::number(number) + QStringLiteral(" di ") + QString::number(count);
}

// The sign is put in front separately and the number is printed from the unsigned size, so -1
// gives one minus sign followed by "1 parola".
QString AppLocalizationsIt::diffWordChange(long long delta) const
{
    // U+2212, the minus sign, not a hyphen.
    const QString sign = delta < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    // The size as unsigned: the negation of the lowest delta does not fit.
    const auto bits = static_cast<unsigned long long>(delta);
    // For -1 the bits are 2^64 - 1, and 0 minus them wraps to 1. A delta that is zero or positive
    // is used unchanged.
    const unsigned long long size = delta < 0 ? 0ULL - bits : bits;
    return sign + plural(size == 1 ? 1 : 2, QStringLiteral("1 parola"), QString::number(size) + QStringLiteral(" parole"));
}

QString AppLocalizationsIt::documentPageCount(long long count) const
{
    return plural(count, QStringLiteral("1 pagina"), QString::number(count) + QStringLiteral(" pagine"));
}

QString AppLocalizationsIt::documentWordCount(long long count) const
{
    return plural(count, QStringLiteral("1 parola"), QString::number(count) + QStringLiteral(" parole"));
}

} // namespace quillory
