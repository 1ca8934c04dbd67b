#pragma once

// The card types the agent may send in its replies, one row each, in the
// order the user sees them listed. Every list of card types is read from
// this table: the types a transcript accepts, the ones pinned to a stored
// document version, their labels; the card registry holds one builder for
// each row, and a test fails when the two disagree.
//
//   if (const CardType* card = findCardType(type); card && card->pinsVersion)
//       ...store the document's version with the card

#include <QStringView>

#include <span>

namespace quillory {

struct CardType {
    // The type as the agent writes it, compared exactly.
    QStringView name;
    // Whether the card shows a document as it was when the card came: its
    // props gain the stored version ("snapshot") unless they name one.
    bool pinsVersion = false;
    // The display label, Italian in both string sets.
    QStringView label;
};

// Every row, in the listed order.
std::span<const CardType> cardTypeTable();
// The row of the type, compared exactly; null for any other type.
const CardType* findCardType(QStringView name);

} // namespace quillory
