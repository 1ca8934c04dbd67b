#pragma once

// A card limited to a maximum width and aligned to the left of the space it
// is given. Cards use the widths 460, 520, 580, 640 and 760.
//
//   auto* limited = new CardWidth(520, frame);
//   CardWidth::fillCard(this, 520, frame);   // a card that is the frame alone

#include <QWidget>

namespace quillory {

class CardWidth : public QWidget {
    Q_OBJECT
public:
    CardWidth(int maxWidth, QWidget* child, QWidget* parent = nullptr);
    // The child, limited to maxWidth, as all that the card shows, edge to edge
    // in a column of the card's own.
    static CardWidth* fillCard(QWidget* card, int maxWidth, QWidget* child);

    int maxWidth() const { return maxWidth_; }
    QWidget* child() const { return child_; }

private:
    int maxWidth_;
    QWidget* child_;
};

} // namespace quillory
