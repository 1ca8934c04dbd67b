#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// card registry, card chrome, tool step, progress, matrix and action cards

#undef TEXT

} // namespace quillory
