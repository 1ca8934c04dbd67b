#include "tiv_right_click_menu.h"

#include "../tivex.h"

#include "tiv_popup_menu.h"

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
    if (popup_)
        popup_->close();
    popup_ = new TivPopupMenu(items_, this);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    popup_->popupAt(globalPosition);
}

TivPopupMenu* TivRightClickMenu::popup() const { return popup_.data(); }

TivRightClickMenu* TivRightClickMenu::enclosing(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* menu = qobject_cast<TivRightClickMenu*>(w))
            return menu;
    }
    return nullptr;
}

} // namespace tivex
