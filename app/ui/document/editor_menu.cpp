/*
 * Fills a popup menu from a list of entries and opens it under a control, leaving each choice to
 * the entry's own callback.
 */
#include "ui/document/editor_menu.h"

#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"

#include <QMenu>

namespace quillory {

namespace {

constexpr char32_t kCheckIcon = 57452;

} // namespace

QMenu* openEditorMenu(QWidget* anchor, const QString& tooltip, const QList<EditorMenuEntry>& entries)
{
    auto* menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("editorMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTip(tooltip);
    menu->setToolTipsVisible(true);
    menu->setProperty("itemHeight", 36);
    for (const EditorMenuEntry& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        // An entry's own icon wins over the check mark, so checked shows only on entries without
        // one.
        if (entry.icon)
            action->setIcon(glyphIcon(entry.icon, colorOf(ColorRole::muted)));
        else if (entry.checked)
            action->setIcon(glyphIcon(kCheckIcon, colorOf(ColorRole::text)));
        QObject::connect(action, &QAction::triggered, menu, entry.onChosen);
    }
    // Returns at once, so the callbacks run after this function has ended.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return menu;
}

} // namespace quillory
