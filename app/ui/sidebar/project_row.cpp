/*
 * Builds a project's row and redraws it from its Props and the hover state. setProps() hands the
 * name, the toggle action and the new chat button's settings to the children, while refresh()
 * picks the icon and shows or hides the button. The row does not flip its own collapsed state: a
 * tap only calls onToggle, and the look changes when new Props arrive.
 */
#include "ui/sidebar/project_row.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/common/accessible_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/shell_icons.h"
#include "ui/common/toolbar_button.h"
#include "ui/sidebar/row_surface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {

// The localizations are kept as a reference, so they must outlive the row; setProps() reads them
// on each call.
ProjectRow::ProjectRow(Props props, const AppLocalizations& l10n, QWidget* parent) : QWidget(parent), l10n_(l10n)
{
    setObjectName(QStringLiteral("ProjectRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    surface_ = new RowSurface(RowSurface::defaultIndent, this);
    layout->addWidget(surface_);
    icon_ = new IconGlyph(0, iconSize, ColorRole::muted, surface_);
    icon_->setObjectName(QStringLiteral("ProjectRowIcon"));
    // Changes a copy of the navigation style, so the weight of 500 applies to project names only.
    TextStyle style = AppText::of().navLabel;
    style.weight = 500;
    name_ = new ElidedLabel({}, style.font(), surface_);
    name_->setObjectName(QStringLiteral("ProjectRowName"));
    name_->setMaxLines(1);
    newChat_ = new ToolbarButton({}, surface_);
    newChat_->setObjectName(QStringLiteral("ProjectNewChat"));
    surface_->row()->addWidget(icon_, 0, Qt::AlignVCenter);
    surface_->row()->addWidget(name_, 1, Qt::AlignVCenter);
    surface_->row()->addWidget(newChat_, 0, Qt::AlignVCenter);
    surface_->row()->setContentsMargins(RowSurface::defaultIndent, 0, 4, 0);
    connect(surface_, &RowSurface::hoveredChanged, this, [this] { refresh(); });
    setProps(std::move(props));
}

void ProjectRow::setProps(Props props)
{
    props_ = std::move(props);
    name_->setText(props_.name);
    surface_->setOnTap(props_.onToggle);
    AccessibleRole::setExpanded(surface_, !props_.collapsed);
    // Set anew with the other props because the tooltip contains the project's name.
    newChat_->setProps({.icon = shell_icons::messagePlus,
                        .tooltip = l10n_.newChatInProject(props_.name),
                        .onPressed = props_.onNewChat,
                        .size = buttonSize});
    refresh();
}

// For a collapsed project this gives a closed folder, or a right chevron under the pointer; for an
// expanded one an open folder or a down chevron.
void ProjectRow::refresh()
{
    const bool hovered = surface_->isHovered();
    if (hovered)
        icon_->setGlyph(props_.collapsed ? shell_icons::chevronRight : shell_icons::chevronDown);
    else
        icon_->setGlyph(props_.collapsed ? shell_icons::folderClosed : shell_icons::folderOpen);
    // The button keeps its room so the name does not jump under the pointer.
    QSizePolicy policy = newChat_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    newChat_->setSizePolicy(policy);
    // The button is a child of the surface, and Qt sends a parent no leave event when the pointer
    // moves onto its child, so it stays visible while being reached for.
    newChat_->setVisible(hovered);
}

} // namespace quillory
