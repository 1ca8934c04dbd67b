#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// common controls, time texts and web links

#undef TEXT

} // namespace quillory
