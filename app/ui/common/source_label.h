#pragma once

#include "features/agent/domain/source_reference.h"

#include <QString>

namespace quillory {

class AppLocalizations;

// The label of a citation: the source's title alone for the whole document,
// else the title with its section, its page range or its page
// ("Contratto di locazione, pagina 3").
QString sourceLabel(const AppLocalizations& l10n, const SourceReference& reference);

} // namespace quillory
