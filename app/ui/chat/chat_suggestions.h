#pragma once

// The prompts offered to start a thread, in the current locale: five for a
// thread that has a document, two for one without.

#include <QStringList>

namespace quillory {

class AppLocalizations;

QStringList chatSuggestions(const AppLocalizations& l10n);
QStringList chatCreateSuggestions(const AppLocalizations& l10n);

} // namespace quillory
