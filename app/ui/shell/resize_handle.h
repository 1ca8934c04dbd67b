#pragma once

// The strip between the main area and the side panel that resizes the panel:
// 5 pixels wide, all of it taking the pointer, with the column-resize cursor.
// It draws a 1-pixel line in the border colour that grows over 120 ms to 3
// pixels in the primary colour at 60 % while hovered. Every horizontal drag
// step widens the panel by the movement to the left (narrows it by the
// movement to the right), through the view state.

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillory {

class HoverBuilder;

class ResizeHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripWidth = 5;
    static constexpr int hoverMs = 120;

    // resize: called with each drag step's change of the panel width.
    explicit ResizeHandle(std::function<void(double delta)> resize, QWidget* parent = nullptr);

    bool isHovered() const;
    // The line as drawn now: its width (1 to 3) and how far towards the hover colour (0 to 1).
    double lineWidth() const;
    double hoverProgress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(double)> resize_;
    HoverBuilder* hover_;
    QVariantAnimation* animation_;
    double progress_ = 0;
    std::optional<double> dragX_;
};

} // namespace quillory
