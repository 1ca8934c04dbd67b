#pragma once

// What the review tab compares: the turns of a thread that changed
// documents, the turn it shows, and one row per changed page of that turn,
// read from the stored versions before and after it.

#include "features/agent/session/turn_record.h"
#include "features/document/service/page_change.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quillory {

class SnapshotStore;

struct ReviewRow {
    QString documentId;
    QString before; // version key before the turn
    QString after;  // version key after it
    PageChange change;

    // The page's position from 1: after the turn, else before it.
    int position() const;
};

// The turns with changes, oldest first.
QList<TurnRecord> turnsUnderReview(const QList<TurnRecord>& turns);
// The turn with the chosen id among them, else the last; none when there are none.
std::optional<int> chosenTurnIndex(const QList<TurnRecord>& underReview, const std::optional<QString>& chosenId);
// The changed pages of every document of the turn whose two versions the
// store still has, in the turn's order and then page order.
std::vector<ReviewRow> reviewRows(SnapshotStore& store, const TurnRecord& turn);

// Words added and removed over the rows.
struct ReviewTotals {
    long long added = 0;
    long long removed = 0;
};
ReviewTotals reviewTotals(const std::vector<ReviewRow>& rows);

} // namespace quillory
