#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// shell, sidebar, sign-in, access gate and settings

#undef TEXT

} // namespace quillory
