#pragma once

#include <QWidget>

class QVariantAnimation;

namespace quillory {

// The caret after a reply that is still streaming: a block 7 wide and 15
// high, 4 below the line above, in the surface's text colour at 70 %,
// fading in over 530 ms and out over 530 ms while it is on screen.
class TypingCaret : public QWidget {
    Q_OBJECT
public:
    static constexpr int blockWidth = 7;
    static constexpr int blockHeight = 15;
    static constexpr int top = 4;
    static constexpr int fadeMs = 530;

    explicit TypingCaret(QWidget* parent = nullptr);

    bool isAnimating() const { return animation_ != nullptr; }
    double opacity() const { return opacity_; }

    QSize sizeHint() const override { return {blockWidth, top + blockHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* animation_ = nullptr;
    double opacity_ = 0;
};

} // namespace quillory
