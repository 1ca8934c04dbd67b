#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// outline and block editors, review tab, source tab

#undef TEXT

} // namespace quillory
