/*
 * Checks provider families, where a key picks a member that is built, notified and disposed on its
 * own. The first part keeps several sessions in one state object and shows that a write to one key
 * leaves the members of other keys alone. The rest covers members that go away when nobody
 * listens: at once, after a delay, with a bound on how many may wait, or held by their own running
 * work. Disposal runs on the fake scheduler, so a test has to run due work or advance the time
 * before it looks whether a member still exists.
 */
#include "core/state/state.h"

#include <gtest/gtest.h>

#include <map>

using namespace quillory;

namespace {

struct Session {
    QString text;
};

struct AgentState {
    std::map<QString, Ptr<Session>> byThread;
    Ptr<Session> of(const QString& id) const
    {
        // One shared object stands for any id without an entry. A new empty session per call would
        // differ by pointer each time, and members without text would rebuild on every write.
        static const Ptr<Session> empty = std::make_shared<const Session>();
        auto it = byThread.find(id);
        return it == byThread.end() ? empty : it->second;
    }
};

class Agent : public Notifier<Ptr<AgentState>> {
public:
    Ptr<AgentState> build(Ref&) override { return std::make_shared<const AgentState>(); }
    // Copies the map, replaces one entry; the others stay the same objects.
    void write(const QString& id, const QString& text)
    {
        // Copies the map of pointers, not the sessions, so an entry that is not replaced below
        // still points to the same object as before.
        auto next = std::make_shared<AgentState>(*state());
        // The new state may be edited only here, before setState hands it out; after that,
        // listeners share it.
        next->byThread[id] = std::make_shared<const Session>(Session{text});
        setState(std::move(next));
    }
};
const NotifierProvider<Agent> agentProvider;

int sessionBuilds = 0;
const ProviderFamily<Ptr<Session>, QString> sessionProvider([](Ref& ref, const QString& id) {
    ++sessionBuilds;
    // The selector holds its own copy of id because it is run again on later changes, after this
    // build has returned. A write to b gives the same pointer for a and c, so those members are
    // not rebuilt.
    return ref.watch(agentProvider.select([id](const Ptr<AgentState>& s) { return s->of(id); }));
});

TEST(ProviderFamily, OnlyTheChangedMembersListenersAreNotified)
{
    FakeScheduler fake;
    ProviderContainer c({.scheduler = &fake});
    std::map<QString, int> heard;
    std::vector<Watch> views;
    const QStringList ids = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (const QString& id : ids)
        views.emplace_back(c, sessionProvider(id), [&heard, id](const Ptr<Session>&) { ++heard[id]; });
    // Watch paints once at once.
    for (const QString& id : ids)
        EXPECT_EQ(heard[id], 1);
    // Leaves out the three first builds.
    sessionBuilds = 0;

    c.notifier(agentProvider)->write(QStringLiteral("b"), QStringLiteral("streaming"));
    c.notifier(agentProvider)->write(QStringLiteral("b"), QStringLiteral("streaming more"));

    EXPECT_EQ(heard[QStringLiteral("a")], 1);
    // One call when the watch was set up and one for each of the two writes.
    EXPECT_EQ(heard[QStringLiteral("b")], 3);
    EXPECT_EQ(heard[QStringLiteral("c")], 1);
    EXPECT_EQ(sessionBuilds, 2); // b twice; a and c never rebuilt
    EXPECT_EQ(c.read(sessionProvider(QStringLiteral("b")))->text, QStringLiteral("streaming more"));
}

// --- auto-dispose ---

int pdfBuilds = 0;
int pdfDisposals = 0;
// The function is a coroutine and takes its parameters by value, so they live in its frame. It
// never suspends, which is why a first read already finds the data.
const AsyncProviderFamily<QByteArray, QString> pdfProvider(
    [](Ref ref, QString key) -> Task<QByteArray> {
        ++pdfBuilds;
        ref.onDispose([] { ++pdfDisposals; });
        co_return key.toUtf8();
    },
    Lifetime::disposeWhenUnused());

// Counts into the same two variables as pdfProvider; the tests reset them before use.
const AsyncProviderFamily<QByteArray, QString> thumbnailProvider(
    [](Ref ref, QString key) -> Task<QByteArray> {
        ++pdfBuilds;
        ref.onDispose([] { ++pdfDisposals; });
        co_return key.toUtf8();
    },
    Lifetime::disposeWhenUnused(60'000));

class FamilyDisposal : public ::testing::Test {
protected:
    void SetUp() override { pdfBuilds = pdfDisposals = 0; }
    FakeScheduler fake;
    // Declared after the scheduler it points to, so it is built later and destroyed earlier.
    ProviderContainer c{{.scheduler = &fake}};
};

TEST_F(FamilyDisposal, AMemberIsDisposedWhenItsLastListenerLeaves)
{
    const auto member = pdfProvider(QStringLiteral("d1"));
    auto first = c.listen(member, [](const AsyncValue<QByteArray>*, const AsyncValue<QByteArray>&) {});
    auto second = c.listen(member, [](const AsyncValue<QByteArray>*, const AsyncValue<QByteArray>&) {});
    first.reset();
    fake.runDue();
    // Another listener is left, so running the due work must not remove the member.
    EXPECT_TRUE(c.exists(member));
    second.reset();
    EXPECT_TRUE(c.exists(member)); // disposal happens on the next turn, not inside the call
    fake.runDue();
    EXPECT_FALSE(c.exists(member));
    EXPECT_EQ(pdfDisposals, 1);
    // The family keeps no entry for the gone member either.
    EXPECT_EQ(pdfProvider.sizeIn(c), 0u);
    // Asked again later, it builds again.
    auto again = c.listen(member, [](const AsyncValue<QByteArray>*, const AsyncValue<QByteArray>&) {});
    EXPECT_EQ(pdfBuilds, 2);
}

TEST_F(FamilyDisposal, AReadWithoutListenersKeepsTheMemberUntilTheNextTurn)
{
    const auto member = pdfProvider(QStringLiteral("d1"));
    // A read alone builds the member but does not hold it; it lasts only until the scheduler's
    // next turn.
    EXPECT_EQ(c.read(member).value(), QByteArray("d1"));
    EXPECT_TRUE(c.exists(member));
    fake.runDue();
    EXPECT_FALSE(c.exists(member));
}

TEST_F(FamilyDisposal, ADelayedMemberStaysItsDelayAndAReturningListenerKeepsIt)
{
    struct Case {
        const char* name;
        std::int64_t leaveFor;  // ms without a listener before coming back (-1: never)
        bool disposed;
    };
    const Case cases[] = {
        {"gone after the full delay", -1, true},
        {"back just before the delay", 59'999, false},
    };
    // A fresh clock and container per case, so no timer or member carries over from the one
    // before.
    for (const Case& k : cases) {
        FakeScheduler clock;
        ProviderContainer cc({.scheduler = &clock});
        pdfBuilds = pdfDisposals = 0;
        const auto member = thumbnailProvider(QStringLiteral("v@1"));
        auto sub = cc.listen(member, [](const AsyncValue<QByteArray>*, const AsyncValue<QByteArray>&) {});
        sub.reset();
        if (k.leaveFor >= 0) {
            clock.advance(k.leaveFor);
            // Coming back one millisecond before the end must cancel the wait, not just postpone
            // it: another 60,000 ms pass below and the member is still there.
            sub = cc.listen(member, [](const AsyncValue<QByteArray>*, const AsyncValue<QByteArray>&) {});
        }
        clock.advance(60'000);
        EXPECT_EQ(!cc.exists(member), k.disposed) << k.name;
        // One build in both cases, so the returning listener was given the existing member.
        EXPECT_EQ(pdfBuilds, 1) << k.name;
    }
    // Exactly 60 s: still there one millisecond before, gone at 60 s.
    const auto member = thumbnailProvider(QStringLiteral("v@2"));
    auto sub = c.listen(member, [](const AsyncValue<QByteArray>*, const AsyncValue<QByteArray>&) {});
    sub.reset();
    fake.advance(59'999);
    EXPECT_TRUE(c.exists(member));
    fake.advance(1);
    EXPECT_FALSE(c.exists(member));
}

// Three at most wait out their minute; each family counts its own.
std::map<QString, int> boundedBuilds;
// The first number is the delay in milliseconds, the second how many unlistened members of this
// family may wait at the same time.
const AsyncProviderFamily<QByteArray, QString> boundedProvider(
    [](Ref, QString key) -> Task<QByteArray> {
        ++boundedBuilds[key];
        co_return key.toUtf8();
    },
    Lifetime::disposeWhenUnused(60'000, 3));
const AsyncProviderFamily<QByteArray, QString> otherBoundedProvider(
    [](Ref, QString key) -> Task<QByteArray> { co_return key.toUtf8(); }, Lifetime::disposeWhenUnused(60'000, 3));

TEST_F(FamilyDisposal, AtMostTheBoundOfAFamilyWaitsOutItsDelayTheLongestWaitingGoingFirst)
{
    boundedBuilds.clear();
    using Sub = std::optional<Subscription>;
    std::map<QString, Sub> shown;
    const auto show = [&](const QString& k) {
        shown[k] = c.listen(boundedProvider(k), [](const AsyncValue<QByteArray>*, const AsyncValue<QByteArray>&) {});
    };
    // Emptying the optional destroys the subscription, which starts the member's wait.
    const auto leave = [&](const QString& k) { shown[k].reset(); };
    // Lists the members that exist in a fixed order, so that a step can be compared with one line
    // of text.
    const auto kept = [&] {
        QStringList out;
        for (const char* k : {"a", "b", "c", "d", "e", "f", "held"})
            if (c.exists(boundedProvider(QString::fromLatin1(k))))
                out << QString::fromLatin1(k);
        return out.join(u' ');
    };
    for (const char* k : {"a", "b", "c", "d", "e", "f", "held"})
        show(QString::fromLatin1(k));
    // Another family's members waiting do not count against this one.
    for (int i = 0; i < 5; ++i) {
        // The subscription ends with each pass of the loop, so five members are left behind, more
        // than the bound of three.
        auto other = c.listen(otherBoundedProvider(QString::number(i)),
                              [](const AsyncValue<QByteArray>*, const AsyncValue<QByteArray>&) {});
    }

    // The steps build on each other. With a, b and c waiting, d pushes out a. Showing b again
    // takes it off the list, so e finds room beside c and d, and f then pushes out c. When b
    // leaves a second time it counts as the newest, so d goes first; e, f and b then run out their
    // delay.
    const struct Step {
        const char* what;
        std::function<void()> act;
        const char* left;
    } steps[] = {
        {"three leave: all three wait", [&] { leave("a"); leave("b"); leave("c"); fake.advance(1000); },
         "a b c d e f held"},
        {"a fourth sends the longest waiting", [&] { leave("d"); fake.runDue(); }, "b c d e f held"},
        {"one shown again waits no more", [&] { show("b"); leave("e"); fake.runDue(); }, "b c d e f held"},
        {"and the next to leave sends the next longest waiting",
         [&] { leave("f"); fake.runDue(); }, "b d e f held"},
        {"the kept ones go when their delay ends", [&] { leave("b"); fake.advance(60'000); }, "held"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(kept(), QString::fromLatin1(step.left)) << step.what;
    }
    // The other family's delays have ended as well, after 61,000 ms in total.
    EXPECT_EQ(otherBoundedProvider.sizeIn(c), 0u);
    // One sent early builds anew when it is asked for again; one kept does not.
    show("a");
    EXPECT_EQ(boundedBuilds[QStringLiteral("a")], 2);
    EXPECT_EQ(boundedBuilds[QStringLiteral("held")], 1);
}

// A review-like member: holds itself while its work runs.
Completer<int> reviewAnswer;
const AsyncProviderFamily<int, QString> reviewFamily([](Ref ref, QString) -> Task<int> {
    // Lives in the coroutine's frame, so it holds the member while the build is suspended and lets
    // go when the build finishes.
    KeepAlive hold = ref.keepAlive();
    const int result = co_await reviewAnswer.future(ref.token());
    co_return result; // the hold ends with the build
});

TEST_F(FamilyDisposal, AKeepAliveHoldKeepsAnUnlistenedMemberUntilReleased)
{
    // The completer is shared by the file, so a test that needs it unanswered puts in a new one.
    reviewAnswer = Completer<int>();
    const auto member = reviewFamily(QStringLiteral("doc"));
    EXPECT_TRUE(c.read(member).isLoading()); // started by a read, nobody listens
    // Far beyond the next turn, at which an unlistened member without a hold would be gone.
    fake.advance(10'000);
    EXPECT_TRUE(c.exists(member));
    reviewAnswer.complete(5);
    // The answer is there without a scheduler turn in between. The member still exists too,
    // because its release takes effect only on the next turn.
    EXPECT_EQ(c.read(member).value(), 5);
    fake.runDue();
    EXPECT_FALSE(c.exists(member));
}

TEST_F(FamilyDisposal, DisposingAMemberCancelsItsRunningBuild)
{
    reviewAnswer = Completer<int>();
    static bool resumed = false;
    resumed = false;
    static const AsyncProviderFamily<int, QString> slow([](Ref ref, QString) -> Task<int> {
        // The wait on which the build is cut off; the line after it must never run.
        co_await ref.delay(1000);
        resumed = true;
        co_return 1;
    });
    const auto member = slow(QStringLiteral("x"));
    {
        auto sub = c.listen(member, [](const AsyncValue<int>*, const AsyncValue<int>&) {});
    }
    // Disposes the member while its build is still waiting, long before the 1000 ms are over.
    fake.runDue();
    EXPECT_FALSE(c.exists(member));
    fake.advance(5000);
    EXPECT_FALSE(resumed);
    // Cancelling must also take the delay's timer away, not merely ignore it when it fires.
    EXPECT_EQ(fake.pendingCount(), 0u);
}

} // namespace
