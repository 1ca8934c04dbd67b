#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quillory {

// A card block of an agent message: the card type, the body between the
// fences and whether the closing fence came.
struct CardFence {
    QString type;
    QString body;
    bool closed = false;

    friend bool operator==(const CardFence&, const CardFence&) = default;
};

// Makes the widget of a card fence. The card registry sets it once at start:
//
//   setCardFenceBuilder([](const CardFence& fence, QWidget* parent) { return new CardFenceView(fence, parent); });
using CardFenceBuilder = std::function<QWidget*(const CardFence& fence, QWidget* parent)>;

void setCardFenceBuilder(CardFenceBuilder builder);

// The registry's widget for the fence; until a builder is set, a plain text:
// the card's pending line while the fence is open, and the card fallback
// sentence once it is closed.
QWidget* buildCardFence(const CardFence& fence, QWidget* parent);

} // namespace quillory
