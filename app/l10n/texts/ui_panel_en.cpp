#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// side panel, preview, viewer controls, review strip, log and library tabs

#undef TEXT

} // namespace quillory
