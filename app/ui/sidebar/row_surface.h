#pragma once

// The surface every sidebar row sits on: at least 32 high, corners of 8; its
// background turns to the hover colour over 200 ms while selected, a hovered
// row shows the hover colour at 60 % over it, and a selected one a 2-pixel
// bar in the primary colour along its left edge, 9 short of the top and the
// bottom. A tap (or Enter or Space with the focus) runs the tap action; a row
// without one does not react.

#include "ui/common/tappable.h"

#include <functional>

class QHBoxLayout;
class QVariantAnimation;

namespace quillory {

class RowSurface : public Tappable {
    Q_OBJECT
public:
    static constexpr int minHeight = 32;
    static constexpr int radius = 8;
    static constexpr int colorMs = 200;
    static constexpr int barWidth = 2;
    static constexpr int barInset = 9;
    static constexpr int defaultIndent = 10;

    // The surface lays its content out in `row` with `indent` before it.
    explicit RowSurface(int indent = defaultIndent, QWidget* parent = nullptr);

    QHBoxLayout* row() const { return row_; }
    // Also makes the row reachable by Tab and gives it the pointing hand.
    void setOnTap(std::function<void()> onTap);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }
    // How far the background is towards the selected colour (0 to 1).
    double selection() const { return selection_; }

signals:
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QHBoxLayout* row_;
    QVariantAnimation* animation_;
    bool selected_ = false;
    bool hovered_ = false;
    double selection_ = 0;
};

} // namespace quillory
