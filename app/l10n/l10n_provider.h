#pragma once

#include "core/state/providers.h"
#include "l10n/app_localizations.h"

namespace quillory {

// The running string set for notifiers, controllers and services, which have
// no view. The locale is always Italian; once the view state exists this
// provider follows its locale.
inline const Provider<Ptr<AppLocalizations>> l10nProvider(
    [](Ref&) { return lookupAppLocalizations(QStringLiteral("it")); });

} // namespace quillory
