#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tivex {

// Kind of a menu row.
enum class TivContextMenuType { normal, divider, submenu, checkbox };

// One row of a right-click menu. Rows are plain values: whoever builds them
// owns them, and menus keep their own copies.
struct TivContextMenuItem {
    QString label;
    std::optional<QIcon> icon;
    std::function<void()> onTap;
    TivContextMenuType type = TivContextMenuType::normal;
    // Kept for callers; both menu forms draw and run every row alike.
    bool enabled = true;

    // The divider row: empty label, no icon, no callback.
    static const TivContextMenuItem divider;
};

using TivContextMenuItems = QList<TivContextMenuItem>;

} // namespace tivex
