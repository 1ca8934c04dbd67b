/*
 * Supplies the same markdown and source link texts through AppLocalizationsIt. Labels are joined
 * from left to right out of title, Italian connecting word and number, and the finished label can
 * be handed on to sourceOpen.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// Binds each fixed entry to AppLocalizationsIt; the functions with parameters are written out
// after the macro is undefined.
#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// agent markdown and source links
TEXT(codeLanguageText, "testo")
TEXT(codeCopy, "Copia")
TEXT(codeCopied, "Copiato")
TEXT(cardFenceUnavailable, "Scheda non disponibile. Il contenuto ricevuto non è leggibile.")

#undef TEXT

QString AppLocalizationsIt::sourceLabelPage(const QString& title, int page) const
{
    // Title "Contratto" with page 3 gives "Contratto, pagina 3", the form used as the sample label
    // for sourceOpen.
    return title + QStringLiteral(", pagina ") + QString::number(page);
}

QString AppLocalizationsIt::sourceLabelPages(const QString& title, int first, int last) const
{
    // First and last are printed in the order given, without swapping or comparing them; 3 and 5
    // give "pagine 3–5".
    return title + QStringLiteral(", pagine ") + QString::number(first) + u'\u2013' + QString::number(last);
}

QString AppLocalizationsIt::sourceLabelSection(const QString& title, int section) const
{
    // An empty title would leave the text starting with a comma.
    return title + QStringLiteral(", sezione ") + QString::number(section);
}

QString AppLocalizationsIt::sourceOpen(const QString& label) const
{
    // With the label "Contratto, pagina 3" the result is "Apri Contratto, pagina 3".
    return QStringLiteral("Apri ") + label;
}

QString AppLocalizationsIt::cardFencePending(const QString& label) const
{
    // "di" stands alone before the label, so the label should come without an article: "Grafico"
    // gives "Preparazione di Grafico…".
    return QStringLiteral("Preparazione di ") + label + QStringLiteral("\u2026");
}


} // namespace quillory
