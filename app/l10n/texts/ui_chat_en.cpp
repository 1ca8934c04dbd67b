#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// chat view, composer, chat header, new chat, file drop, message actions, pairing overlay

#undef TEXT

} // namespace quillory
