#pragma once

#include "ui/shortcuts/app_shortcut.h"

#include <QString>

namespace quillory {

// The tooltip of an action that has a keyboard shortcut: the action's text,
// "  ·  " (two blanks, a middle dot, two blanks) and the key text of the
// shortcut's primary chord, e.g. "Nuova conversazione  ·  Ctrl N".
QString tooltipWithKeys(const QString& text, AppShortcut shortcut);

} // namespace quillory
