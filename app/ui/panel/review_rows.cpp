/*
 * Narrows a thread's turns to those that changed documents, chooses one of them, compares the
 * stored versions around it page by page and sums the word deltas. The functions keep no state,
 * and a chosen index counts within the filtered list, not within the thread's full list of turns.
 */
#include "ui/panel/review_rows.h"

#include "features/document/export/snapshot_store.h"

namespace quillory {

int ReviewRow::position() const
{
    if (change.afterIndex)
        return int(*change.afterIndex) + 1;
    return change.beforeIndex ? int(*change.beforeIndex) + 1 : 1;
}

QList<TurnRecord> turnsUnderReview(const QList<TurnRecord>& turns)
{
    QList<TurnRecord> out;
    for (const TurnRecord& turn : turns)
        if (!turn.changes.isEmpty())
            out.push_back(turn);
    return out;
}

std::optional<int> chosenTurnIndex(const QList<TurnRecord>& underReview, const std::optional<QString>& chosenId)
{
    if (underReview.isEmpty())
        return std::nullopt;
    if (chosenId) {
        for (int i = 0; i < underReview.size(); ++i)
            if (underReview.at(i).id == *chosenId)
                return i;
    }
    // An id that matches no turn under review also ends here, so a stale choice falls back to the
    // newest turn.
    return int(underReview.size()) - 1;
}

std::vector<ReviewRow> reviewRows(SnapshotStore& store, const TurnRecord& turn)
{
    std::vector<ReviewRow> rows;
    for (const TurnChange& change : turn.changes) {
        const DocumentPtr before = store.get(change.before);
        const DocumentPtr after = store.get(change.after);
        if (!before || !after)
            continue; // a version the store no longer has drops its document silently
        for (PageChange& page : comparePages(*before, *after))
            rows.push_back(ReviewRow{change.documentId, change.before, change.after, std::move(page)});
    }
    return rows;
}

ReviewTotals reviewTotals(const std::vector<ReviewRow>& rows)
{
    ReviewTotals totals;
    for (const ReviewRow& row : rows) {
        // Only a page's net change counts: 40 words before and 50 after add 10, and 50 before and
        // 40 after remove 10.
        const long long d = row.change.wordsAfter() - row.change.wordsBefore();
        if (d > 0)
            totals.added += d;
        else
            totals.removed -= d;
    }
    return totals;
}

} // namespace quillory
