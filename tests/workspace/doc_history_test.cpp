/*
 * Checks that a document history is a persistent value: a push, undo or redo gives a new history
 * and leaves the one it was called on as it was. Labels stand in for entries, so a run of numbered
 * pushes can be compared with a plain range to see which steps were kept and in what order.
 */
#include "features/workspace/doc_history.h"
#include "storage/workspace_builders.h"

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

QStringList labelsOf(const QList<DocHistory::Entry>& entries)
{
    QStringList labels;
    for (const auto& e : entries)
        labels.append(e.label);
    return labels;
}

QStringList range(int from, int to)
{
    // Both ends are included, and a start past the end gives an empty list.
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(QString::number(i));
    return out;
}

TEST(DocHistory, LongRunsOfPushesKeepTheNewestHundredInOrder)
{
    // Past twice the cap the stack compacts itself: the entries must survive it.
    const DocumentPtr d = makeDocument("a", "p");
    // The totals sit on both sides of the cap and of twice the cap; 450 goes far beyond both.
    for (int total : {99, 100, 101, 200, 201, 450}) {
        SCOPED_TRACE(total);
        DocHistoryPtr h = DocHistory::empty();
        for (int i = 1; i <= total; ++i)
            h = h->pushed(d, QString::number(i));
        const int kept = std::min(total, DocHistory::kMaxSteps);
        EXPECT_EQ(h->undoCount(), kept);
        // The oldest entries are the ones dropped: 450 pushes with 100 kept leave the labels 351
        // to 450.
        EXPECT_EQ(labelsOf(h->undoEntries()), range(total - kept + 1, total));
        EXPECT_EQ(h->lastUndo()->label, QString::number(total));
    }
}

TEST(DocHistory, StepsMoveEntriesBetweenTheListsAndLeaveTheOldHistory)
{
    // All three are built from the same arguments, so comparing the pointers tells which one an
    // entry holds.
    const DocumentPtr v0 = makeDocument("a", "p"), v1 = makeDocument("a", "p"), v2 = makeDocument("a", "p");
    const DocHistoryPtr h1 = DocHistory::empty()->pushed(v0, "uno")->pushed(v1, "due");

    // The caller hands in its current document, v2, which goes to the redo list under the label of
    // the step taken back, while v1 comes out.
    const auto back = h1->undone(v2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->document, v1);
    EXPECT_EQ(back->label, QStringLiteral("due"));
    EXPECT_EQ(back->history->undoCount(), 1);
    ASSERT_EQ(back->history->redoCount(), 1);
    EXPECT_EQ(back->history->lastRedo()->document, v2);
    EXPECT_EQ(h1->undoCount(), 2) << "the old history is unchanged";
    EXPECT_EQ(h1->redoCount(), 0);

    const auto forward = back->history->redone(v1);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->document, v2);
    EXPECT_EQ(forward->label, QStringLiteral("due"));
    EXPECT_EQ(labelsOf(forward->history->undoEntries()), (QStringList{"uno", "due"}));
    EXPECT_EQ(forward->history->undoEntries().back().document, v1);

    EXPECT_EQ(back->history->pushed(v2, "tre")->redoCount(), 0) << "a new step empties redo";
    EXPECT_FALSE(DocHistory::empty()->undone(v0));
    EXPECT_FALSE(DocHistory::empty()->redone(v0));
}

TEST(DocHistory, UndoAndRedoNeverHoldMoreThanAHundredTogether)
{
    const DocumentPtr d = makeDocument("a", "p");
    DocHistoryPtr h = DocHistory::empty();
    for (int i = 1; i <= 150; ++i)
        h = h->pushed(d, QString::number(i));
    // The 150 pushes left 51 to 150. Sixty undos leave 51 to 90 and move 91 to 150 to redo; thirty
    // redos then bring back 91 to 120, so 70 and 30 still add up to 100.
    for (int i = 0; i < 60; ++i)
        h = h->undone(d)->history;
    for (int i = 0; i < 30; ++i)
        h = h->redone(d)->history;
    EXPECT_EQ(h->undoCount(), 70);
    EXPECT_EQ(h->redoCount(), 30);
    EXPECT_EQ(labelsOf(h->redoEntries()).front(), QStringLiteral("150")) << "the first undone step waits deepest";
    EXPECT_EQ(h->lastRedo()->label, QStringLiteral("121"));
    EXPECT_EQ(labelsOf(h->undoEntries()), range(51, 120));
}

} // namespace
} // namespace quillory::testing
