#include "ui/chat/components/work/tool_step.h"

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/chat/components/chrome/selectable_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {

ToolStep::ToolStep(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("ToolStep"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(0);

    iconBox_ = new QVBoxLayout;
    iconBox_->setContentsMargins(0, 3, 0, 0);
    icon_ = new IconGlyph(icons::activity, iconSize, ColorRole::primary, this);
    icon_->setObjectName(QStringLiteral("ToolStepIcon"));
    iconBox_->addWidget(icon_);
    iconBox_->addStretch(1);
    row->addLayout(iconBox_);
    row->addSpacing(10);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFont titleFont = TextTheme::of().bodyMedium.font();
    titleFont.setWeight(QFont::Medium);
    title_ = new ElidedLabel({}, titleFont, this);
    title_->setObjectName(QStringLiteral("ToolStepTitle"));
    column->addWidget(title_);
    statusLabel_ = new ElidedLabel({}, TextTheme::of().labelSmall.font(), this);
    statusLabel_->setObjectName(QStringLiteral("ToolStepStatus"));
    column->addWidget(statusLabel_);
    // The 4 above the detail comes and goes with it.
    detailBox_ = new QWidget(this);
    auto* detailColumn = new QVBoxLayout(detailBox_);
    detailColumn->setContentsMargins(0, 4, 0, 0);
    detail_ = new SelectableText({}, TextTheme::of().bodySmall.font(), ColorRole::muted, detailBox_);
    detail_->setObjectName(QStringLiteral("ToolStepDetail"));
    detailColumn->addWidget(detail_);
    column->addWidget(detailBox_);
    row->addLayout(column, 1);

    setProps(props);
}

ToolStep::Status ToolStep::statusOf(const QString& text)
{
    if (text == u"done")
        return Status::done;
    if (text == u"error")
        return Status::error;
    if (text == u"interrupted")
        return Status::interrupted;
    if (text == u"rejected")
        return Status::rejected;
    return Status::running;
}

char32_t ToolStep::iconOf(Status status)
{
    switch (status) {
    case Status::done: return icons::check;
    case Status::error:
    case Status::interrupted: return icons::alertCircle;
    case Status::rejected: return icons::ban;
    case Status::running: break;
    }
    return icons::activity;
}

ColorRole ToolStep::colorOf(Status status)
{
    switch (status) {
    case Status::done: return ColorRole::success;
    case Status::error: return ColorRole::danger;
    case Status::interrupted:
    case Status::rejected: return ColorRole::muted;
    case Status::running: break;
    }
    return ColorRole::primary;
}

QString ToolStep::labelOf(Status status, const AppLocalizations& l10n)
{
    switch (status) {
    case Status::done: return l10n.toolStepDone();
    case Status::error: return l10n.toolStepError();
    case Status::interrupted: return l10n.toolStepInterrupted();
    case Status::rejected: return l10n.toolStepRejected();
    case Status::running: break;
    }
    return l10n.toolStepRunning();
}

void ToolStep::showProps(const Json& props, const Json*)
{
    const AppLocalizations& l10n = context().texts();
    status_ = statusOf(propStr(propAt(props, "status"), QStringLiteral("running")));
    icon_->setGlyph(iconOf(status_));
    icon_->setTint(colorOf(status_));
    const QString title = propStr(propAt(props, "title"));
    title_->setText(title);
    // Without a title the status is the step's first line, level with its
    // icon (the 3 above the icon match the title's taller line).
    title_->setVisible(!title.isEmpty());
    iconBox_->setContentsMargins(0, title.isEmpty() ? 0 : 3, 0, 0);
    statusLabel_->setText(labelOf(status_, l10n));
    statusLabel_->setTint(colorOf(status_));
    // An interrupted call's outcome is unknown: whatever detail the card
    // kept would mislead, so the fixed advice replaces it.
    const QString detail =
        status_ == Status::interrupted ? l10n.toolStepInterruptedDetail() : propStr(propAt(props, "detail"));
    detail_->setPlainText(detail);
    detailBox_->setVisible(!detail.isEmpty());
}

} // namespace quillory
