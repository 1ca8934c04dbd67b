#pragma once

// A card limited to a maximum width and aligned to the left of the space it
// is given. Cards use the widths 460, 520, 580, 640 and 760.
//
//   auto* limited = new CardWidth(520, frame);

#include <QWidget>

namespace quillory {

class CardWidth : public QWidget {
    Q_OBJECT
public:
    CardWidth(int maxWidth, QWidget* child, QWidget* parent = nullptr);

    int maxWidth() const { return maxWidth_; }
    QWidget* child() const { return child_; }

private:
    int maxWidth_;
    QWidget* child_;
};

} // namespace quillory
