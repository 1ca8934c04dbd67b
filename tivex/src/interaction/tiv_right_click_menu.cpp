#include "tiv_right_click_menu.h"

#include "../tivex.h"

#include <QMenu>
#include <QVBoxLayout>

namespace tivex {

TivRightClickMenu::TivRightClickMenu(QWidget* content, TivContextMenuItems items, QWidget* parent)
    : QWidget(parent), content_(content), items_(std::move(items))
{
    setObjectName(QStringLiteral("TivRightClickMenu"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content_)
        layout->addWidget(content_);
    // Right clicks reach the menu through the router, with or without a root.
    detail::ensureRouter();
}

void TivRightClickMenu::showMenu(QPoint globalPosition)
{
    if (TivexState* root = Tivex::of(this)) {
        root->showContextMenu(globalPosition, items_);
        return;
    }
    delete popup_;
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("TivRightClickPopup"));
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    for (const TivContextMenuItem& item : items_) {
        if (item.type == TivContextMenuType::divider) {
            popup_->addSeparator();
            continue;
        }
        QAction* action = popup_->addAction(item.label);
        if (item.type == TivContextMenuType::checkbox)
            action->setCheckable(true);
        else if (item.icon)
            action->setIcon(*item.icon);
        if (item.type == TivContextMenuType::submenu)
            action->setMenu(new QMenu(popup_));
        if (item.onTap)
            connect(action, &QAction::triggered, this, [onTap = item.onTap] { onTap(); });
    }
    QPointer<QMenu> popup = popup_;
    connect(popup_, &QObject::destroyed, this, [this] { popup_ = nullptr; });
    popup->popup(globalPosition);
}

TivRightClickMenu* TivRightClickMenu::enclosing(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* menu = qobject_cast<TivRightClickMenu*>(w))
            return menu;
    }
    return nullptr;
}

} // namespace tivex
