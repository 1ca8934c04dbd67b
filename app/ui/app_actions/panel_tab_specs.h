#pragma once

#include "features/workspace/panel_tab.h"

#include <QString>

namespace quillory {

class AppLocalizations;

// The label and the icon of every kind of side-panel tab: the tab strip
// shows them, and so does the window's right-click menu.
struct PanelTabKindUi {
    // "Live preview", "Source", "Review", "Library", "Diagnostics" (Italian:
    // "Anteprima", "Fonte", "Revisione", "Libreria", "Diagnostica").
    static QString name(PanelTabKind kind, const AppLocalizations& l10n);
    // A code point of the icon font.
    static char32_t icon(PanelTabKind kind);
};

} // namespace quillory
