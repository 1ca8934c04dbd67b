#pragma once

// A horizontal bar chart of labelled values with a unit. A bar's length is
// its value's share of the largest absolute value (so negative values draw
// bars as long as their size, never reversed bounds), at least 2 wide; the
// largest value is drawn in the full primary colour, the others at 35 %.
// Bars grow from nothing when first shown and move from their length to the
// new one when a replaced message changes a value.
//
// Props: "title" (a text; default "Chart"), "unit" (the subtitle when not
// empty), "series" (a list of maps with "label" and a numeric "value").

#include "ui/chat/components/chrome/component_card.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace quillory {

class ComponentFrame;

class ChartCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 580;
    static constexpr int inset = 12;
    static constexpr int labelWidth = 170;
    static constexpr int valueWidth = 52;
    // At least this much between a full bar and its value: a value wider
    // than its column widens the column of every row.
    static constexpr int valueGap = 8;
    static constexpr int barHeight = 14;
    static constexpr int minBar = 2;
    static constexpr int growMs = 200;
    static constexpr double otherAlpha = 0.35;
    static constexpr char32_t icon = 58018;

    ChartCard(CardContext context, const Json& props, QWidget* parent = nullptr);
    ~ChartCard() override;

    using Pair = std::pair<QString, double>;
    // The series as (label, value) pairs: non-map items skipped, a missing
    // label empty, a value that is not a number 0.
    static std::vector<Pair> readSeries(const Json& props);
    // The value as shown: an integer when it has no fractional part, else one decimal.
    static QString valueText(double value);
    // The share of the bar's free width a value takes, 0 … 1.
    static double fractionOf(double value, double largestMagnitude);
    // A bar's drawn width: the fraction of the free width, at least 2 and at
    // most the free width (which may itself be under 2).
    static int barWidthFor(double fraction, int freeWidth);

    bool isShown() const { return frame_ != nullptr; }

protected:
    void showProps(const Json& props, const Json* previous) override;

private:
    struct Row;
    ComponentFrame* frame_ = nullptr;
    QWidget* content_ = nullptr;
    // The rows' bookkeeping, owned here; their widgets belong to the frame's body.
    std::vector<std::unique_ptr<Row>> rows_;
};

} // namespace quillory
