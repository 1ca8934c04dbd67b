/*
 * Builds a navigation row on a RowSurface and draws it from one Props value. setProps() stores the
 * value and pushes icon, texts, tap action and selection to the children; refresh() then derives
 * what also depends on the hover. The surface's hoveredChanged signal leads to refresh() alone, so
 * moving the pointer leaves the texts alone.
 */
#include "ui/sidebar/nav_row.h"

#include "core/theme/app_theme.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/sidebar/row_surface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {

NavRow::NavRow(Props props, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NavRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    surface_ = new RowSurface(RowSurface::defaultIndent, this);
    layout->addWidget(surface_);
    // Glyph 0 and the empty texts are placeholders until setProps() fills them at the end of the
    // constructor, once the children it writes to exist.
    icon_ = new IconGlyph(0, iconSize, ColorRole::text, surface_);
    icon_->setObjectName(QStringLiteral("NavRowIcon"));
    label_ = new ElidedLabel({}, AppText::of().navLabel.font(), surface_);
    label_->setObjectName(QStringLiteral("NavRowLabel"));
    label_->setMaxLines(1);
    hint_ = new ElidedLabel({}, AppText::of().keyHint.font(), surface_);
    hint_->setObjectName(QStringLiteral("NavRowHint"));
    hint_->setMaxLines(1);
    hint_->setTint(ColorRole::faint);
    surface_->row()->addWidget(icon_, 0, Qt::AlignVCenter);
    surface_->row()->addWidget(label_, 1, Qt::AlignVCenter);
    surface_->row()->addWidget(hint_, 0, Qt::AlignVCenter);
    connect(surface_, &RowSurface::hoveredChanged, this, [this] { refresh(); });
    setProps(std::move(props));
}

void NavRow::setProps(Props props)
{
    // The argument is moved from here, so the lines below read props_.
    props_ = std::move(props);
    icon_->setGlyph(props_.icon);
    label_->setText(props_.label);
    hint_->setText(props_.shortcut ? props_.shortcut->keys() : QString());
    surface_->setOnTap(props_.onTap);
    surface_->setSelected(props_.selected);
    refresh();
}

void NavRow::refresh()
{
    const bool enabled = bool(props_.onTap);
    // Disabled for everyone alike: drawn muted, skipped by Tab and told to
    // screen readers; the pointer still shows the shortcut's keys on hover.
    surface_->setEnabled(enabled);
    icon_->setTint(enabled ? ColorRole::text : ColorRole::muted);
    label_->setTint(enabled ? ColorRole::text : ColorRole::muted);
    // Needs both a shortcut and the pointer. Hidden, the hint takes no room in the layout and the
    // label stretches over it.
    hint_->setVisible(props_.shortcut && surface_->isHovered());
}

} // namespace quillory
