/*
 * Supplies the AppLocalizationsEn texts for code blocks, card fences and source links. The
 * sourceLabel functions build the name of a cited place, and sourceOpen can wrap such a label into
 * a link text.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// Turns each entry into a const member function that returns its literal.
#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// agent markdown and source links
TEXT(codeLanguageText, "text")
TEXT(codeCopy, "Copy")
TEXT(codeCopied, "Copied")
TEXT(cardFenceUnavailable, "Scheda non disponibile. Il contenuto ricevuto non è leggibile.")

#undef TEXT

QString AppLocalizationsEn::sourceLabelPage(const QString& title, int page) const
{
    // Title "Contratto" with page 3 gives "Contratto, page 3".
    return title + QStringLiteral(", page ") + QString::number(page);
}

QString AppLocalizationsEn::sourceLabelPages(const QString& title, int first, int last) const
{
    // Pages 3 and 5 give "pages 3–5". The dash is a single UTF-16 character appended to text, not
    // added to a number. Equal ends would read "3–3", so a single page belongs in sourceLabelPage.
    return title + QStringLiteral(", pages ") + QString::number(first) + u'\u2013' + QString::number(last);
}

QString AppLocalizationsEn::sourceLabelSection(const QString& title, int section) const
{
    // The section number is printed unchanged, with no range check.
    return title + QStringLiteral(", section ") + QString::number(section);
}

QString AppLocalizationsEn::sourceOpen(const QString& label) const
{
    // The label is not translated here, so it should come from the same language set.
    return QStringLiteral("Open ") + label;
}

QString AppLocalizationsEn::cardFencePending(const QString& label) const
{
    // The ellipsis follows the label directly, so the label should not bring its own.
    return QStringLiteral("Rendering ") + label + QStringLiteral("\u2026");
}


} // namespace quillory
