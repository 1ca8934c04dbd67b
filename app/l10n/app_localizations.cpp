#include "l10n/app_localizations.h"

#include <stdexcept>

namespace quillory {

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const QLocale& locale)
{
    // QLocale already maps deprecated codes ("iw" is Hebrew); country and
    // script play no part.
    switch (locale.language()) {
    case QLocale::Italian: return std::make_shared<AppLocalizationsIt>();
    case QLocale::English: return std::make_shared<AppLocalizationsEn>();
    default: break;
    }
    throw std::invalid_argument("no texts for the locale " + locale.name().toStdString() +
                                ": only Italian and English are supported");
}

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const QString& localeName)
{
    const QLocale locale(localeName);
    if (locale.language() != QLocale::Italian && locale.language() != QLocale::English)
        throw std::invalid_argument("no texts for the locale " + localeName.toStdString() +
                                    ": only Italian and English are supported");
    return lookupAppLocalizations(locale);
}

const AppLocalizations& currentL10n()
{
    static const AppLocalizationsIt italian;
    return italian;
}

} // namespace quillory
