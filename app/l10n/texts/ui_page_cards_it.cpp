#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// page cards, page thumbnails and document cards

#undef TEXT

} // namespace quillory
