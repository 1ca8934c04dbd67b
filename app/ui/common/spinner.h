#pragma once

// A small circular progress spinner: an arc that turns while shown.

#include "ui/common/color_role.h"

#include <QWidget>

class QVariantAnimation;

namespace quillory {

// Paints one spinner frame: an arc of the circle inscribed in `rect`, at
// `phase` (0..1 of a turn).
void paintSpinner(QPainter& painter, const QRectF& rect, double stroke, const QColor& color, double phase);

// Drives a repaint of `target` about 60 times a second while it is visible.
class SpinnerClock : public QObject {
    Q_OBJECT
public:
    explicit SpinnerClock(QWidget* target);
    // 0..1 of a turn.
    double phase() const;
    void setRunning(bool running);
    bool isRunning() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* target_;
    QVariantAnimation* animation_;
    bool wanted_ = false;
};

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 16, double stroke = 2, Tint tint = ColorRole::primary, QWidget* parent = nullptr);
    void setTint(Tint tint);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    double stroke_;
    Tint tint_;
    SpinnerClock* clock_;
};

} // namespace quillory
