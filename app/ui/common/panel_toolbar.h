#pragma once

// The strip at the top of a side-panel tab: 44 px high, filled with the given
// colour (none: transparent), its children in one row from the left.
//
//   auto* bar = new PanelToolbar(ColorRole::panel);
//   bar->addWidget(new DocStatusPill(...));
//   bar->addStretch();
//   bar->addWidget(new ToolbarButton(...));
//
// A bar given a wrap point keeps its controls at their own size on a narrow
// panel by taking a second row: while one row cannot hold every item at its
// least width (a flexible item's least is its minimum width), the items after
// the wrap point go to a second row, at its right end, and the bar is
// 44 + 38 px high (more for taller controls). Which form it takes depends on
// its width alone (its height for that width), so it never flips back and
// forth at one width.
//
//   bar->addWidget(modes);
//   bar->addWidget(title, 1);        // title->setMinimumWidth(96)
//   bar->addWrapPoint();
//   bar->addWidget(undo);
//   bar->addWidget(exportButton);

#include "ui/common/color_role.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLayoutItem;
class QSpacerItem;
class QVBoxLayout;

namespace quillory {

class PanelToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 44;
    // The second row of a wrapped bar: at least this high, its controls on
    // their middle line and 4 px clear of the bar's lower edge.
    static constexpr int secondRowHeight = 38;
    static constexpr int secondRowBottom = 4;

    explicit PanelToolbar(std::optional<Tint> background = std::nullopt, QWidget* parent = nullptr);

    void setBackground(std::optional<Tint> background);
    const std::optional<Tint>& background() const { return background_; }
    void addWidget(QWidget* child, int stretch = 0);
    void addStretch();
    void addSpacing(int pixels);
    // Where the row breaks when it cannot hold everything; in one row a gap
    // of `pixels` stands here. One per bar.
    void addWrapPoint(int pixels = 0);

    // The first row (the only one unless the bar wraps).
    QHBoxLayout* row() const { return row_; }
    bool isWrapped() const { return wrapped_; }
    // The least width at which everything fits on one row.
    int oneRowWidth() const;
    // The bar's height on two rows.
    int wrappedHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Rows;
    enum class Measure { least, natural };
    // The items as one row would hold them, in order.
    QList<QLayoutItem*> oneRow() const;
    // The width items take side by side, with the row's spacing between
    // those that show, as the row lays them out.
    int widthOf(const QList<QLayoutItem*>& items, Measure measure) const;
    bool wrapsAt(int width) const;
    // Puts the items after the wrap point on the row this width asks for.
    void arrange();
    QHBoxLayout* currentRow() const;

    std::optional<Tint> background_;
    QVBoxLayout* rows_;
    QHBoxLayout* row_;
    QHBoxLayout* second_ = nullptr;
    QSpacerItem* wrapGap_ = nullptr;
    int wrapGapWidth_ = 0;
    // Where the items after the wrap point start on the first row.
    int wrapIndex_ = -1;
    bool wrapped_ = false;
    bool arranging_ = false;
};

} // namespace quillory
