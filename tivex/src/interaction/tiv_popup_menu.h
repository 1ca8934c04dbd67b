#pragma once

// The standard popup menu of a right-click menu that has no root above it:
// a small window at the pointer with rows 48 high and dividers 16 high, each
// row an icon at 18 (or the empty check-box mark), a gap of 12, the label,
// and a chevron of 16 on a submenu row. Choosing a row closes the menu, then
// runs the row.

#include "tiv_context_menu_item.h"

#include <QWidget>

#include <optional>

namespace tivex {

class TivPopupMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;
    static constexpr int dividerHeight = 16;
    static constexpr int iconSize = 18;
    static constexpr int iconGap = 12;
    static constexpr int chevronSize = 16;
    static constexpr int sidePadding = 12;
    static constexpr int verticalPadding = 8;
    // The width is a multiple of this step, between two and five steps.
    static constexpr int widthStep = 56;

    explicit TivPopupMenu(TivContextMenuItems items, QWidget* parent = nullptr);

    const TivContextMenuItems& items() const { return items_; }
    // Each row's area in the menu, top to bottom.
    QRect rowRect(int index) const;
    // The row the pointer or the arrow keys are on.
    std::optional<int> current() const { return current_; }

    // Shows the menu with its top-left corner at the global point, moved
    // inside the screen when it would cross an edge.
    void popupAt(QPoint globalPosition);
    // Closes the menu and runs the row (nothing for a divider).
    void choose(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<int> rowAt(QPoint point) const;
    void step(int direction);
    QFont labelFont() const;

    TivContextMenuItems items_;
    std::optional<int> current_;
};

} // namespace tivex
