#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// application actions, shortcuts and the desktop-shell menu

#undef TEXT

} // namespace quillory
