#include "ui/chat/composer/project_picker.h"

#include "core/theme/app_theme.h"
#include "ui/chat/choice_menu.h"
#include "ui/common/accessible_role.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/hover_plate.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"

#include <QHBoxLayout>

namespace quillory {

ProjectPicker::ProjectPicker(QString tooltip, std::function<void(QString)> onChoose, QWidget* parent)
    : Tappable(parent), onChoose_(std::move(onChoose))
{
    setObjectName(QStringLiteral("ProjectPicker"));
    setOnTap([this] { openMenu(); });
    setTapKeys(enterAndSpace());
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    AccessibleRole::set(this, QAccessible::ButtonMenu);
    setToolTip(tooltip);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 8, 5);
    row->setSpacing(6);
    row->addWidget(new IconGlyph(icons::folder, 14, ColorRole::muted, this), 0, Qt::AlignVCenter);
    name_ = new ElidedLabel({}, TextTheme::of().titleSmall.font(), this);
    name_->setObjectName(QStringLiteral("ProjectPickerName"));
    name_->setMaxLines(1);
    name_->setTint(ColorRole::muted);
    row->addWidget(name_, 1, Qt::AlignVCenter);
    row->addWidget(new IconGlyph(icons::chevronDown, 12, ColorRole::faint, this), 0, Qt::AlignVCenter);
}

void ProjectPicker::showProjects(const QList<ProjectPtr>& projects, const ProjectPtr& shown)
{
    projects_ = projects;
    shown_ = shown;
    name_->setText(shown ? shown->name() : QString());
    setAccessibleName(name_->text());
    updateGeometry();
}

QString ProjectPicker::label() const { return name_->text(); }

ChoiceMenu* ProjectPicker::menu() const { return menu_.data(); }

ChoiceMenu* ProjectPicker::openMenu()
{
    if (menu_)
        return menu_;
    QList<ChoiceRow> rows;
    const auto choose = onChoose_;
    for (const ProjectPtr& project : projects_) {
        const QString id = project->id();
        rows << ChoiceRow{.icon = icons::folder,
                          .iconTint = ColorRole::muted,
                          .label = project->name(),
                          .checked = shown_ && shown_->id() == id,
                          .onChoose = [choose, id] { if (choose) choose(id); },
                          .value = id};
    }
    menu_ = new ChoiceMenu(std::move(rows), menuIconSize, this);
    menu_->popupBelow(this);
    return menu_;
}

void ProjectPicker::paintEvent(QPaintEvent*)
{
    if (wantsHoverPlate(*this))
        paintHoverPlate(*this, QRectF(rect()), 8);
}

void ProjectPicker::enterEvent(QEnterEvent* event)
{
    update();
    QWidget::enterEvent(event);
}

void ProjectPicker::leaveEvent(QEvent* event)
{
    update();
    Tappable::leaveEvent(event);
}

} // namespace quillory
