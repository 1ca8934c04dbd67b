#pragma once

// A column of the shell that slides in and out: a box whose width moves to
// the target, holding its child laid out at the last open width and anchored
// to one edge, so a closing column slides out of view instead of being
// squeezed. Opening and closing animate over 200 ms (ease-out cubic); a
// change while open (dragging the panel's handle, resizing the window)
// follows at once. Below 1 pixel the child is removed, and opening again
// builds a new one. The child is built straight into the column (`build`
// gets the column as its parent): a tree built apart and then moved in is
// re-styled whole by the application style sheet.

#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillory {

class Slide : public QWidget {
    Q_OBJECT
public:
    enum class Anchor { left, right };
    static constexpr int durationMs = 200;

    Slide(Anchor anchor, std::function<QWidget*(QWidget* parent)> build, QWidget* parent = nullptr);

    // One build with the target width (0: closed).
    void setTarget(int width);

    int target() const { return target_; }
    // The width shown now (between the old and the new target while sliding).
    double shownWidth() const { return shown_; }
    // The width the child is laid out at.
    int contentWidth() const { return content_; }
    QWidget* child() const { return child_; }
    bool isSliding() const;

    QSize sizeHint() const override { return {int(shown_), 0}; }

signals:
    // The slide has come to its target and stands still. Its last width
    // shows while it still slides (and may be the width already shown), so
    // what waits for the column to stand waits for this.
    void arrived();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showWidth(double width);
    void place();

    Anchor anchor_;
    std::function<QWidget*(QWidget* parent)> build_;
    QVariantAnimation* animation_;
    QWidget* child_ = nullptr;
    std::optional<bool> open_;
    int content_ = 0;
    int target_ = 0;
    double shown_ = 0;
};

} // namespace quillory
