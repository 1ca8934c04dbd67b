#pragma once

// A loading placeholder: a box in the border colour whose opacity pulses
// from 0.45 to 1.0 and back, 1100 ms each way, ease-in-out, without end.

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace quillory {

class Skeleton : public QWidget {
    Q_OBJECT
public:
    static constexpr int pulseMs = 1100;
    static constexpr double minOpacity = 0.45;
    static constexpr double maxOpacity = 1.0;

    // width: none takes the width the parent gives.
    Skeleton(std::optional<int> width, int height, double radius, QWidget* parent = nullptr);

    double opacity() const;
    // The pulse, made when first shown (tests).
    QVariantAnimation* animation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double radius_;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace quillory
