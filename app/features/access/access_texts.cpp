/*
 * Copies the fixed texts of one string set into plain fields and keeps the set itself for the
 * texts that need a path, a label or a status. The Italian and English values are built on first
 * use and shared afterwards.
 */
#include "features/access/access_texts.h"

namespace quillory {

AccessTexts AccessTexts::from(std::shared_ptr<const AppLocalizations> l10n)
{
    AccessTexts t;
    t.italian = l10n->localeTag() == QLatin1String("it");
    t.keyRefused = l10n->keyRefused();
    t.maintenance = l10n->serviceMaintenance();
    t.missingKey = l10n->accessKeyMissing();
    t.addressFromEnvironment = l10n->addressSetByEnvironment();
    t.notRunningHere = l10n->connectionNotRunningHere();
    t.cannotReachInternet = l10n->connectionNoInternet();
    t.secureConnectionFailed = l10n->connectionSecureFailed();
    t.noAnswerInTime = l10n->connectionTimedOut();
    t.cannotReachAgent = l10n->agentServerUnreachable();
    t.unexpected = l10n->unexpectedError();
    t.requestNotAccepted = l10n->requestNotAccepted();
    // Moved last because every line above still reads through the pointer.
    t.l10n = std::move(l10n);
    return t;
}

const AccessTexts& AccessTexts::of(const AppLocalizations& l10n)
{
    // Any tag other than "en" gets the Italian texts, so a set tagged "de" would too.
    return l10n.localeTag() == QLatin1String("en") ? en() : it();
}

const AccessTexts& AccessTexts::it()
{
    static const AccessTexts texts = from(std::make_shared<const AppLocalizationsIt>());
    return texts;
}

const AccessTexts& AccessTexts::en()
{
    static const AccessTexts texts = from(std::make_shared<const AppLocalizationsEn>());
    return texts;
}

} // namespace quillory
