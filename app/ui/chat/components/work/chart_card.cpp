/*
 * Draws a series of labelled numbers as rows with animated horizontal bars. Each showProps call
 * reads the series and finds two maxima: the largest signed value picks the highlighted bar, the
 * largest magnitude sets the scale. It then adds or removes rows at the end and gives every
 * remaining one its new text and target, so bars move on from the length they have. An empty
 * series removes the content and folds the card to zero height, and the next filled one builds it
 * again. The static helpers hold the rules for reading, formatting and scaling and touch no
 * widget.
 */
#include "ui/chat/components/work/chart_card.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/elided_label.h"

#include <nlohmann/json.hpp>

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// One bar, drawn from the left; its fraction animates.
class ChartBar : public QWidget {
public:
    ChartBar()
    {
        setObjectName(QStringLiteral("ChartBar"));
        setFixedHeight(ChartCard::barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(ChartCard::growMs);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        // Each step records the fraction now on screen. That is more than a repaint needs:
        // setTarget starts the next animation from it.
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shown_ = v.toDouble();
            update();
        });
    }

    // A zero minimum width lets the layout squeeze the bar away in a narrow card before the fixed
    // label and value columns give way, which is why barWidthFor has to cope with tiny widths.
    QSize minimumSizeHint() const override { return {0, ChartCard::barHeight}; }

    // Moves from the fraction shown now to the new one.
    void setTarget(double fraction, bool largest)
    {
        largest_ = largest;
        target_ = fraction;
        // Makes the target, not the animated value, readable from outside, as the class itself is
        // local to this file.
        setProperty("fraction", fraction);
        animation_->stop();
        // Starting from the shown value avoids a jump when a change arrives midway: a bar at 0.4
        // on its way to 0.8 that is given 0.2 shrinks from 0.4.
        animation_->setStartValue(shown_);
        animation_->setEndValue(fraction);
        animation_->start();
        update();
    }
    double shownFraction() const { return shown_; }
    int drawnWidth() const { return ChartCard::barWidthFor(shown_, width()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor primary = colorOf(ColorRole::primary);
        p.setBrush(largest_ ? primary : withAlpha(primary, ChartCard::otherAlpha));
        p.drawRoundedRect(QRectF(0, 0, drawnWidth(), height()), 4, 4);
    }

private:
    QVariantAnimation* animation_;
    double shown_ = 0;
    double target_ = 0;
    bool largest_ = false;
};

} // namespace

// Plain pointers to one row's widgets. Destroying a Row does not delete them: they go with the
// frame's body, or are deleted by hand when the series gets shorter.
struct ChartCard::Row {
    QWidget* widget;
    ElidedLabel* label;
    ChartBar* bar;
    ElidedLabel* value;
};

ChartCard::ChartCard(CardContext context, const Json& props, QWidget* parent) : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("ChartCard"));
    // Has to exist before setProps, because showProps adds the content through layout().
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setProps(props);
}

// Defined here, where Row is complete; the header only declares it, and unique_ptr needs the full
// type to delete one.
ChartCard::~ChartCard() = default;

std::vector<ChartCard::Pair> ChartCard::readSeries(const Json& props)
{
    std::vector<Pair> pairs;
    for (const Json& item : propMaps(propAt(props, "series"))) {
        const Json& label = propAt(item, "label");
        const Json& value = propAt(item, "value");
        // A string label is taken as it stands; other kinds of value go through propStr.
        QString text = label.is_string() ? QString::fromStdString(label.get<std::string>()) : propStr(label);
        double number = value.is_number() ? value.get<double>() : 0.0;
        // NaN or infinity would spoil the maxima and the division by them, and with that the other
        // bars. As 0 the row stays in place with the shortest bar.
        if (!std::isfinite(number))
            number = 0.0;
        pairs.emplace_back(std::move(text), number);
    }
    return pairs;
}

QString ChartCard::valueText(double value)
{
    // 12.0 gives "12" and 12.34 gives "12.3". The bound keeps the cast well inside the range of
    // long long; a whole number from 1e15 up takes the decimal form below.
    if (std::trunc(value) == value && std::abs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'f', 1);
}

double ChartCard::fractionOf(double value, double largestMagnitude)
{
    // Written as a negated comparison so that NaN is caught along with zero. A series of zeros has
    // magnitude 0 and would otherwise divide 0 by 0.
    if (!(largestMagnitude > 0))
        return 0.0;
    // The sign is dropped: -30 against a magnitude of 40 gives 0.75, as 30 does.
    return std::clamp(std::abs(value) / largestMagnitude, 0.0, 1.0);
}

int ChartCard::barWidthFor(double fraction, int freeWidth)
{
    // With 200 free, a fraction of 0.001 rounds to 0 and is raised to 2, so even a zero value
    // leaves a visible mark. With 1 free the result is 1, and with a negative width 0.
    const int free = std::max(0, freeWidth);
    // min after max, so a free width under 2 never reverses the bounds.
    return std::min(free, std::max(minBar, int(std::lround(fraction * free))));
}

void ChartCard::showProps(const Json& props, const Json*)
{
    const std::vector<Pair> pairs = readSeries(props);
    const AppLocalizations& l10n = context().texts();
    if (pairs.empty()) {
        // The frame and the row widgets live inside content_ and go with it, so the pointers to
        // them are cleared in the same step. A null frame_ is also what makes the next filled
        // series build the content again.
        delete content_;
        content_ = nullptr;
        frame_ = nullptr;
        rows_.clear();
        setFixedHeight(0);
        return;
    }
    // Undoes setFixedHeight(0) from an empty series, which sets both the minimum and the maximum
    // height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // Starts from the first value and not from 0, so a series of negatives has a largest too. For
    // -5 and -2 the largest is -2 and the magnitude 5: the -5 bar is full length but pale, the -2
    // bar takes 0.4 of the width in full colour.
    double largest = pairs.front().second;
    double magnitude = 0;
    for (const auto& [label, value] : pairs) {
        largest = std::max(largest, value);
        magnitude = std::max(magnitude, std::abs(value));
    }
    const std::optional<QString> titleText = propText(propAt(props, "title"));
    const std::optional<QString> unit = propText(propAt(props, "unit"));
    ComponentFrame::Props frameProps{.icon = icon,
                                     .title = titleText ? *titleText : l10n.chartDefaultTitle(),
                                     .subtitle = unit && !unit->isEmpty() ? unit : std::nullopt,
                                     .bodyInset = QMargins(inset, inset, inset, inset)};
    if (!frame_) {
        frame_ = new ComponentFrame(frameProps);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        frame_->setBody(body);
        content_ = new CardWidth(maxWidth, frame_);
        layout()->addWidget(content_);
    } else {
        frame_->setProps(frameProps);
    }
    auto* column = static_cast<QVBoxLayout*>(frame_->body()->layout());
    // Rows are kept by position, so a replaced message's bars move on from
    // where they are.
    while (rows_.size() > pairs.size()) {
        // The widget is deleted before its Row is dropped, since the Row holds the last pointer to
        // it here. Deleting it also takes it out of the column.
        delete rows_.back()->widget;
        rows_.pop_back();
    }
    while (rows_.size() < pairs.size()) {
        auto row = std::make_unique<Row>();
        row->widget = new QWidget;
        row->widget->setObjectName(QStringLiteral("ChartRow"));
        auto* line = new QHBoxLayout(row->widget);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(0);
        row->label = new ElidedLabel({}, TextTheme::of().labelMedium.font());
        row->label->setObjectName(QStringLiteral("ChartLabel"));
        // The same width in each row, so the bars share one left edge.
        row->label->setFixedWidth(labelWidth);
        row->label->setMaxLines(1);
        row->bar = new ChartBar;
        row->value = new ElidedLabel({}, TextTheme::of().labelMedium.font());
        row->value->setObjectName(QStringLiteral("ChartValue"));
        row->value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(row->label, 0, Qt::AlignVCenter);
        line->addWidget(row->bar, 1, Qt::AlignVCenter);
        line->addWidget(row->value, 0, Qt::AlignVCenter);
        column->addWidget(row->widget);
        rows_.push_back(std::move(row));
    }
    const QFontMetricsF valueMetrics(TextTheme::of().labelMedium.font());
    double widestValue = 0;
    for (const auto& pair : pairs)
        widestValue = std::max(widestValue, valueMetrics.horizontalAdvance(valueText(pair.second)));
    // One width for the whole column, so the bars have equal free width and their lengths can be
    // compared. A widest value of 40.3 needs 41 + 8 = 49 and keeps the default 52; one of 60.2
    // widens the column to 69.
    const int valueColumn = std::max(valueWidth, int(std::ceil(widestValue)) + valueGap);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [label, value] = pairs[i];
        // An exact comparison is right here because largest is a copy of one of these values. Rows
        // that tie for the largest are all highlighted.
        const bool isLargest = value == largest;
        rows_[i]->label->setText(label);
        rows_[i]->value->setFixedWidth(valueColumn);
        rows_[i]->value->setText(valueText(value));
        rows_[i]->value->setTint(isLargest ? ColorRole::text : ColorRole::muted);
        rows_[i]->bar->setTarget(fractionOf(value, magnitude), isLargest);
    }
}

} // namespace quillory
