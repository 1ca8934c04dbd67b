#pragma once

#include <QWidget>

namespace quillory {

// A box that scrolls one child sideways (and downwards past a maximum
// height) with thin bars painted in the strong border colour, shown only
// when the child does not fit. QScrollArea is a dozen times dearer to make
// under the application's style sheet, and a message holds many of these.
class ScrollBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int barThickness = 6;

    explicit ScrollBox(QWidget* parent = nullptr);

    // Takes the child; its size is its size hint (at least the box's width
    // when `stretch` is set, so that it can centre itself).
    void setContent(QWidget* content, bool stretch = false);
    QWidget* content() const { return content_; }
    // Beyond this height the child scrolls downwards; 0: no limit.
    void setMaxHeight(int height);

    // The box's height for a width: the child's (up to the maximum) and the
    // sideways bar's when it is needed.
    int heightFor(int width) const;
    bool scrollsSideways(int width) const;
    bool scrollsDownwards() const;
    QPoint offset() const { return offset_; }
    void scrollTo(QPoint offset);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Bar;
    QSize contentSize() const;
    QSize viewport() const;
    void arrange();

    QWidget* content_ = nullptr;
    bool stretch_ = false;
    int maxHeight_ = 0;
    QPoint offset_;
    Bar* across_ = nullptr;
    Bar* down_ = nullptr;
};

} // namespace quillory
