#pragma once

// The right-click menu as the root draws it: a panel 220 wide placed near the
// point asked for, kept inside the window, with one widget per row.

#include "tiv_context_menu_item.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

namespace tivex {

inline constexpr int menuWidth = 220;

// Height the placement reckons with: 12, plus 8 per divider and 38 per other row.
int menuPlacementHeight(const TivContextMenuItems& items);

struct MenuPlacement {
    QPoint topLeft;
    bool flipped = false;
};

// Where the panel's top-left corner goes for a menu asked for at `point`
// (window coordinates) in a window of `window` logical pixels: to the left of
// the point when it would cross the right edge, up when it would cross the
// bottom, never closer than 8 to the left or top edge.
MenuPlacement placeMenu(QPoint point, const TivContextMenuItems& items, QSize window);

// Where a submenu panel of `height` opens beside the row `rowIndex` of a menu
// placed at `menu`.
QPoint placeSubmenu(const MenuPlacement& menu, int rowIndex, int height, QSize window);

class TivContextMenuPanel;

// The open menu: fills the window, holds the panel at its place and hands
// presses outside the panel on to whoever holds it. `position` is global.
class TivContextMenuOverlayContent : public QWidget {
    Q_OBJECT
public:
    TivContextMenuOverlayContent(QPoint position, TivContextMenuItems items, std::function<void()> onClose,
                                 QWidget* parent = nullptr);

    QPoint position() const { return position_; }
    const TivContextMenuItems& items() const { return items_; }
    // The menu panel and, while the pointer is on a submenu row, the submenu's.
    QWidget* panel() const;
    QWidget* submenuPanel() const;
    std::optional<int> submenuRow() const { return submenuRow_; }

    // Places the panels again for the current window size.
    void place();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage backdropFor(QRect area) const;
    void rowPressed(int index);
    void rowEntered(int index);

    QPoint position_;
    TivContextMenuItems items_;
    std::function<void()> onClose_;
    TivContextMenuPanel* panel_ = nullptr;
    QPointer<TivContextMenuPanel> submenu_;
    std::optional<int> submenuRow_;
    MenuPlacement placement_;
};

} // namespace tivex
