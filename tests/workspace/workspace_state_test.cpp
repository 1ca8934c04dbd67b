/*
 * Checks the lookups and the copy step of an immutable workspace state. Every test starts from one
 * small fixture whose duplicates, ties and dangling ids are chosen so that a wrong rule gives a
 * visibly different result. Lookups are compared by id or by shared pointer, and the copy tests
 * compare the old state with the new one.
 */
#include "features/workspace/workspace_state.h"
#include "storage/workspace_builders.h"

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

ProjectPtr project(const char* id)
{
    return std::make_shared<const Project>(QString::fromLatin1(id), QStringLiteral("P"));
}

WorkspaceStatePtr stateWith(std::optional<QString> activeThreadId)
{
    const std::int64_t t = 1'700'000'000'000'000;
    // The entries are deliberately awkward: p1 appears twice as two separate objects, document c
    // sits between the two documents of p1, t2 points to a document that is not in the map, and t1
    // and t3 tie on their last time.
    return std::make_shared<const WorkspaceState>(
        QList<ProjectPtr>{project("p1"), project("p2"), project("p1")},
        DocumentMap({{"a", makeDocument("a", "p1")}, {"c", makeDocument("c", "p2")}, {"b", makeDocument("b", "p1")}}),
        ThreadMap({{"t1", makeThread("t1", "p1", "uno", QStringLiteral("a"), t, t + 10)},
                   {"t2", makeThread("t2", "p1", "due", QStringLiteral("gone"), t, t + 30)},
                   {"t3", makeThread("t3", "p1", "tre", std::nullopt, t, t + 10)},
                   {"t4", makeThread("t4", "p2", "quattro", std::nullopt, t, t + 90)}}),
        std::move(activeThreadId));
}

TEST(WorkspaceStateLookups, TheActiveDocumentNeedsAThreadBoundToAKnownDocument)
{
    // Each case gives the active id, the expected thread and the expected document, where nullptr
    // means none. An unknown thread id yields neither, while an unbound or dangling thread is
    // still found.
    const std::vector<std::tuple<std::optional<QString>, const char*, const char*>> cases = {
        {std::nullopt, nullptr, nullptr},
        {QStringLiteral("zz"), nullptr, nullptr},
        {QStringLiteral("t3"), "t3", nullptr},
        {QStringLiteral("t2"), "t2", nullptr},
        {QStringLiteral("t1"), "t1", "a"},
    };
    for (const auto& [active, thread, document] : cases) {
        SCOPED_TRACE(active.value_or("none").toStdString());
        const WorkspaceStatePtr s = stateWith(active);
        EXPECT_EQ(s->activeThread() ? s->activeThread()->id() : QString(), thread ? QString::fromLatin1(thread) : QString());
        EXPECT_EQ(s->activeDocument(), document ? s->documents().value(QString::fromLatin1(document)) : DocumentPtr());
    }
}

TEST(WorkspaceStateLookups, ListsByProjectKeepTheirOrders)
{
    const WorkspaceStatePtr s = stateWith(std::nullopt);
    const QList<DocumentPtr> docs = s->documentsIn("p1");
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0]->id(), QStringLiteral("a"));
    EXPECT_EQ(docs[1]->id(), QStringLiteral("b"));

    QStringList threads;
    for (const ChatThreadPtr& t : s->threadsIn("p1"))
        threads.append(t->id());
    // The last times are t + 30 for t2 and t + 10 for both t1 and t3, so the tie needs a stable
    // order. t4 is the newest of all but belongs to p2.
    EXPECT_EQ(threads, (QStringList{"t2", "t1", "t3"})) << "newest first, equal times in map order";

    EXPECT_EQ(s->project("p1"), s->projects()[0]) << "the first of that id";
    EXPECT_EQ(s->projectOf(*s->documents().value("c")), s->projects()[1]);
    EXPECT_EQ(s->project("zz"), nullptr);
    EXPECT_EQ(s->historyOf("a"), DocHistory::empty());
    EXPECT_EQ(s->historyOf("zz"), s->historyOf("a")) << "one shared empty history";
}

TEST(WorkspaceStateLookups, CopyWithSharesEverythingItDoesNotReplace)
{
    const WorkspaceStatePtr s = stateWith(QStringLiteral("t1"));
    const DocumentPtr replacement = makeDocument("c", "p2");
    const WorkspaceStatePtr next = s->copyWith({.documents = s->documents().with("c", replacement)});
    EXPECT_EQ(next->activeThreadId(), QStringLiteral("t1")) << "absent means: keep";
    // The map holds a, c, b, so index 1 is still c after the replacement.
    EXPECT_EQ(next->documents().entries()[1].second, replacement) << "a replaced key keeps its position";
    EXPECT_EQ(next->documents().value("a"), s->documents().value("a"));
    EXPECT_EQ(s->documents().value("c")->id(), QStringLiteral("c"));
    EXPECT_NE(s->documents().value("c"), replacement) << "the old state is untouched";

    // The field takes a callable, so returning an empty optional clears the thread, while leaving
    // the field out keeps it.
    const WorkspaceStatePtr cleared = next->copyWith({.activeThreadId = [] { return std::optional<QString>(); }});
    EXPECT_EQ(cleared->activeThreadId(), std::nullopt);
    EXPECT_EQ(cleared->threads().entries(), next->threads().entries());
    EXPECT_EQ(s->documents().with("z", replacement).entries().back().first, QStringLiteral("z"));
}

} // namespace
} // namespace quillory::testing
