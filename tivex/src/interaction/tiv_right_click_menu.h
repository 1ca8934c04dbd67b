#pragma once

#include "tiv_context_menu_item.h"

#include <QPointer>
#include <QWidget>

namespace tivex {

class TivPopupMenu;

// Gives its content a right-click menu of its own rows. Under a Tivex root the
// root draws the menu; without one the toolkit's standard popup menu opens.
class TivRightClickMenu : public QWidget {
    Q_OBJECT
public:
    TivRightClickMenu(QWidget* content, TivContextMenuItems items, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    const TivContextMenuItems& items() const { return items_; }
    void setItems(TivContextMenuItems items) { items_ = std::move(items); }

    // Opens the rows at a global point: through the root above, or as a popup.
    void showMenu(QPoint globalPosition);
    // The popup opened without a root, while it is open.
    TivPopupMenu* popup() const;

    // The nearest menu that holds the widget (the widget itself included),
    // within its window; none when there is none.
    static TivRightClickMenu* enclosing(QWidget* widget);

private:
    QWidget* content_;
    TivContextMenuItems items_;
    QPointer<TivPopupMenu> popup_;
};

} // namespace tivex
