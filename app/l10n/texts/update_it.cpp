#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// self-update: release check, installer, update entry and dialog

#undef TEXT

} // namespace quillory
