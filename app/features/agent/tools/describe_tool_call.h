#pragma once

#include "core/json/json.h"
#include "l10n/app_localizations.h"

#include <QString>

namespace quillory {

// The one-line title of a tool call in the string set's language, shown on
// tool and approval cards, in progress steps and in the settings' list of
// tools that need approval. Never fails, whatever the arguments hold.
QString describeToolCall(const AppLocalizations& l10n, const QString& name, const Json& arguments);

} // namespace quillory
