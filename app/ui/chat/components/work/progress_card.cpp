#include "ui/chat/components/work/progress_card.h"

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/card_text_button.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/elapsed_time.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/live_region.h"
#include "ui/common/time_texts.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <vector>

namespace quillory {

namespace {

struct Step {
    QString label;
    QString detail;
    std::int64_t at = 0;
};

std::vector<Step> stepsOf(const Json& props)
{
    std::vector<Step> out;
    for (const Json& step : propMaps(propAt(props, "steps")))
        out.push_back({propStr(propAt(step, "label")), propStr(propAt(step, "detail")), propInt(propAt(step, "at"))});
    return out;
}

// A 16-high strip with a hairline across its middle.
class StepsDivider : public QWidget {
public:
    explicit StepsDivider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(16);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() / 2, width(), 1), colorOf(ColorRole::border));
    }
};

// One step: in finished form a dot before and the time after; the current
// step has neither.
QWidget* stepRow(const Step& step, bool finished, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(finished ? QStringLiteral("ProgressStep") : QStringLiteral("ProgressCurrentStep"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(0);
    if (finished) {
        auto* dotColumn = new QVBoxLayout;
        dotColumn->setContentsMargins(0, 4, 0, 0);
        auto* dot = new IconGlyph(icons::circle, 8, ColorRole::muted, row);
        dot->setObjectName(QStringLiteral("ProgressStepDot"));
        dotColumn->addWidget(dot);
        dotColumn->addStretch(1);
        layout->addLayout(dotColumn);
        layout->addSpacing(10);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    auto* label = new ElidedLabel(step.label, TextTheme::of().bodyMedium.font(), row);
    label->setObjectName(QStringLiteral("ProgressStepLabel"));
    texts->addWidget(label);
    if (!step.detail.isEmpty()) {
        texts->addSpacing(3);
        auto* detail = new ElidedLabel(step.detail, TextTheme::of().bodySmall.font(), row);
        detail->setObjectName(QStringLiteral("ProgressStepDetail"));
        detail->setTint(ColorRole::muted);
        detail->setLineHeight(1.45);
        texts->addWidget(detail);
    }
    layout->addLayout(texts, 1);
    if (finished) {
        layout->addSpacing(8);
        auto* at = new ElidedLabel(elapsedLabel(step.at), TextTheme::of().labelSmall.font(), row);
        at->setObjectName(QStringLiteral("ProgressStepTime"));
        at->setMaxLines(1);
        at->setTint(ColorRole::muted);
        layout->addWidget(at, 0, Qt::AlignTop);
    }
    row->setAccessibleName(step.detail.isEmpty() ? step.label : step.label + QStringLiteral(". ") + step.detail);
    return row;
}

void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

ProgressCard::ProgressCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("ProgressCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(marginX, marginY, marginX, marginY);
    outer->setSpacing(0);
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("ProgressBox"));
    outer->addWidget(box_);
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 3, 0, 0);
    icon_ = new IconGlyph(icons::activity, iconSize, ColorRole::primary, box_);
    icon_->setObjectName(QStringLiteral("ProgressIcon"));
    iconColumn->addWidget(icon_);
    iconColumn->addStretch(1);
    header->addLayout(iconColumn);
    header->addSpacing(10);
    QFont statusFont = TextTheme::of().labelLarge.font();
    statusFont.setWeight(QFont::DemiBold);
    statusLabel_ = new ElidedLabel({}, statusFont, box_);
    statusLabel_->setObjectName(QStringLiteral("ProgressStatus"));
    statusLabel_->setMaxLines(1);
    header->addWidget(statusLabel_, 1, Qt::AlignVCenter);
    header->addSpacing(8);
    elapsed_ = new ElapsedTime({.font = TextTheme::of().labelMedium.font(), .tint = Tint(ColorRole::muted)}, box_);
    header->addWidget(elapsed_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    current_ = new QWidget(box_);
    current_->setObjectName(QStringLiteral("ProgressCurrent"));
    live_ = new LiveRegion(LiveRegion::Politeness::polite, this);
    live_->setObjectName(QStringLiteral("ProgressAnnouncer"));
    currentLayout_ = new QVBoxLayout(current_);
    currentLayout_->setContentsMargins(0, 10, 0, 0);
    column->addWidget(current_);

    auto* toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(0, 6, 0, 0);
    toggle_ = new CardTextButton({.label = {}, .icon = icons::chevronDown, .iconSize = 14,
                                  .onPressed = [this] { setStepsShown(!stepsShown_); }},
                                 box_);
    toggle_->setObjectName(QStringLiteral("ProgressToggle"));
    toggleRow->addWidget(toggle_);
    toggleRow->addStretch(1);
    auto* toggleBox = new QWidget(box_);
    toggleBox->setObjectName(QStringLiteral("ProgressToggleRow"));
    toggleBox->setLayout(toggleRow);
    column->addWidget(toggleBox);

    finished_ = new QWidget(box_);
    finished_->setObjectName(QStringLiteral("ProgressSteps"));
    finishedLayout_ = new QVBoxLayout(finished_);
    finishedLayout_->setContentsMargins(0, 0, 0, 0);
    finishedLayout_->setSpacing(0);
    column->addWidget(finished_);

    setProps(props);
}

ProgressCard::~ProgressCard() = default;

ProgressCard::Status ProgressCard::statusOf(const QString& text)
{
    if (text == u"error")
        return Status::error;
    if (text == u"rejected")
        return Status::rejected;
    if (text == u"done")
        return Status::done;
    return Status::running;
}

QString ProgressCard::labelOf(Status status, const AppLocalizations& l10n)
{
    switch (status) {
    case Status::error: return l10n.progressError();
    case Status::rejected: return l10n.progressRejected();
    case Status::done: return l10n.progressDone();
    case Status::running: break;
    }
    return l10n.progressWorking();
}

void ProgressCard::showProps(const Json& props, const Json*)
{
    running_ = propTrue(propAt(props, "running"));
    status_ = statusOf(propStr(propAt(props, "status"), running_ ? QStringLiteral("running") : QStringLiteral("done")));
    const AppLocalizations& l10n = context().texts();
    statusLabel_->setText(labelOf(status_, l10n));
    switch (status_) {
    case Status::error:
        icon_->setGlyph(icons::alertCircle);
        icon_->setTint(ColorRole::danger);
        break;
    case Status::rejected:
        icon_->setGlyph(icons::square);
        icon_->setTint(ColorRole::primary);
        break;
    case Status::done:
        icon_->setGlyph(icons::check);
        icon_->setTint(ColorRole::primary);
        break;
    case Status::running:
        icon_->setGlyph(icons::activity);
        icon_->setTint(ColorRole::primary);
        break;
    }
    std::optional<DateTime> start;
    if (const std::optional<QString> text = propText(propAt(props, "startedAt")))
        start = DateTime::parseIso8601(*text);
    elapsed_->setProps({.start = start,
                        .running = running_,
                        .seconds = propInt(propAt(props, "seconds")),
                        .font = TextTheme::of().labelMedium.font(),
                        .tint = Tint(ColorRole::muted)});
    applySteps();
}

void ProgressCard::setStepsShown(bool shown)
{
    if (shown == stepsShown_)
        return;
    stepsShown_ = shown;
    applySteps();
}

void ProgressCard::applySteps()
{
    const std::vector<Step> steps = stepsOf(props());
    steps_ = steps.size();
    const bool empty = steps.empty();
    box_->setVisible(!empty);
    layout()->setContentsMargins(empty ? QMargins() : QMargins(marginX, marginY, marginX, marginY));
    if (empty)
        return;
    const AppLocalizations& l10n = context().texts();

    // The current step, announced as it changes.
    clear(currentLayout_);
    current_->setVisible(running_);
    if (running_) {
        QWidget* row = stepRow(steps.back(), false, current_);
        currentLayout_->addWidget(row);
        current_->setAccessibleName(row->accessibleName());
        if (row->accessibleName() != live_->announcement())
            live_->announce(row->accessibleName());
    }

    const bool hasToggle = steps.size() > 1 || !running_;
    toggle_->parentWidget()->setVisible(hasToggle);
    toggle_->setProps({.label = stepsShown_ ? l10n.progressHideSteps() : l10n.progressShowSteps(qint64(steps.size())),
                       .icon = stepsShown_ ? icons::chevronUp : icons::chevronDown,
                       .iconSize = 14,
                       .onPressed = [this] { setStepsShown(!stepsShown_); }});

    clear(finishedLayout_);
    const bool showFinished = hasToggle && stepsShown_;
    finished_->setVisible(showFinished);
    if (!showFinished)
        return;
    finishedLayout_->addWidget(new StepsDivider(finished_));
    // While running the last step already shows as the current one.
    const std::size_t count = running_ ? steps.size() - 1 : steps.size();
    for (std::size_t i = 0; i < count; ++i)
        finishedLayout_->addWidget(stepRow(steps[i], true, finished_));
}

void ProgressCard::paintEvent(QPaintEvent*)
{
    if (!box_->isVisible())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(ColorRole::panel));
    p.drawRoundedRect(QRectF(box_->geometry()), radius, radius);
}

} // namespace quillory
