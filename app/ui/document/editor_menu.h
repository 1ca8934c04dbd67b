#pragma once

// The small menus of the outline editor (status, layout, block kind): one
// entry per choice, the current one marked, opened under the control that
// asked for it without blocking.

#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace quillory {

struct EditorMenuEntry {
    QString text;
    char32_t icon = 0;
    bool checked = false;
    std::function<void()> onChosen;
};

// The menu, opened below `anchor`; it deletes itself once closed.
QMenu* openEditorMenu(QWidget* anchor, const QString& tooltip, const QList<EditorMenuEntry>& entries);

} // namespace quillory
