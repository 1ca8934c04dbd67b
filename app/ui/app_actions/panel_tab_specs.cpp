#include "ui/app_actions/panel_tab_specs.h"

#include "l10n/app_localizations.h"
#include "ui/common/icons.h"

namespace quillory {

QString PanelTabKindUi::name(PanelTabKind kind, const AppLocalizations& l10n)
{
    switch (kind) {
    case PanelTabKind::preview: return l10n.tabPreview();
    case PanelTabKind::source: return l10n.tabSource();
    case PanelTabKind::review: return l10n.tabReview();
    case PanelTabKind::library: return l10n.tabLibrary();
    case PanelTabKind::log: return l10n.tabLog();
    }
    return {};
}

char32_t PanelTabKindUi::icon(PanelTabKind kind)
{
    switch (kind) {
    case PanelTabKind::preview: return icons::fileText;    // 57548
    case PanelTabKind::source: return icons::bookOpen;     // 57439
    case PanelTabKind::review: return icons::gitCompare;   // 58201
    case PanelTabKind::library: return icons::library;     // 57600
    case PanelTabKind::log: return icons::terminal;        // 57729
    }
    return 0;
}

} // namespace quillory
