#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// agent markdown and source links

#undef TEXT

} // namespace quillory
