#include "ui/common/shortcut_tooltip.h"

namespace quillory {

QString tooltipWithKeys(const QString& text, AppShortcut shortcut)
{
    return text + QStringLiteral("  \u00B7  ") + shortcut.keys();
}

} // namespace quillory
