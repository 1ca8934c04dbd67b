/*
 * Checks how a container builds, caches, notifies and disposes providers, using a small graph that
 * hangs off one notifier. The providers are constants shared by the tests, while their values live
 * in the container a test creates, so a test starts from fresh state. Builds and some listeners
 * write to one global log, which the fixture empties beforehand and which tests clear again after
 * the first builds to count only what a change causes. Later parts cover overrides, failing
 * builds, clean-up callbacks and a provider that depends on itself.
 */
#include "core/state/state.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace quillory;

namespace {

// What ran, in order: builds ("build:b") and listener calls ("listen:b").
std::vector<std::string> events;
// Matches whole entries, so build:left is counted apart from other builds; an entry that never ran
// gives 0.
int count(const std::string& what)
{
    return int(std::count(events.begin(), events.end(), what));
}

struct Value {
    int n = 0;
};

// The root of the graph. State is an immutable shared object that is replaced, never edited, so
// whether something changed can be told by comparing pointers.
class Source : public Notifier<Ptr<Value>> {
public:
    Ptr<Value> build(Ref&) override
    {
        events.push_back("build:source");
        return std::make_shared<const Value>(Value{0});
    }
    // Makes a new object even when n is unchanged, which therefore counts as a change.
    void set(int n) { setState(std::make_shared<const Value>(Value{n})); }
    // Assigns the very object already held, the one case in which listeners must stay silent.
    void same() { setState(state()); }
};
const NotifierProvider<Source> sourceProvider;

// A diamond: source -> left, right -> bottom; and a chain bottom -> tail.
const Provider<int> leftProvider([](Ref& ref) {
    events.push_back("build:left");
    return ref.watch(sourceProvider)->n + 1;
});
const Provider<int> rightProvider([](Ref& ref) {
    events.push_back("build:right");
    return ref.watch(sourceProvider)->n * 10;
});
const Provider<std::string> bottomProvider([](Ref& ref) {
    events.push_back("build:bottom");
    // Both inputs come from the same n, so a mixed pair shows at once: after n goes from 0 to 2
    // the right answer is 3/20, while 3/0 or 1/20 would mean one side was stale.
    const int l = ref.watch(leftProvider);
    const int r = ref.watch(rightProvider);
    // A glitch would pair a new left with an old right.
    return std::to_string(l) + "/" + std::to_string(r);
});
const Provider<std::string> tailProvider([](Ref& ref) {
    events.push_back("build:tail");
    return "<" + ref.watch(bottomProvider) + ">";
});

// Watches the parity only: odd/even changes are what rebuild it.
const Provider<std::string> parityProvider([](Ref& ref) {
    events.push_back("build:parity");
    // The watch covers only the selected remainder, so going from 2 to 4 leaves this provider
    // alone although the source object is a new one.
    return ref.watch(sourceProvider.select([](const Ptr<Value>& v) { return v->n % 2; })) ? "odd" : "even";
});

// The scheduler is a member, so it outlives the containers that test bodies create and that hold a
// pointer to it.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override { events.clear(); }
    FakeScheduler fake;
};

TEST_F(StateTest, ADiamondRebuildsEachProviderOnceInDependencyOrderWithoutGlitches)
{
    ProviderContainer c({.scheduler = &fake});
    std::vector<std::string> seen;
    auto sub = c.listen(tailProvider, [&](const std::string* previous, const std::string& next) {
        events.push_back("listen:tail");
        seen.push_back((previous ? *previous : "-") + " -> " + next);
    });
    // Registered after the tail listener but expected to run before it: listeners are called in
    // dependency order, not in order of registration.
    auto subSource = c.listen(sourceProvider, [&](const Ptr<Value>*, const Ptr<Value>&) { events.push_back("listen:source"); });
    EXPECT_EQ(c.read(tailProvider), "<1/0>");
    // Drops the first builds, so the counts below belong to the one change.
    events.clear();

    // By hand: n = 2 gives left 3 and right 20, then bottom 3/20 and tail <3/20>.
    c.notifier(sourceProvider)->set(2);

    EXPECT_EQ(c.read(tailProvider), "<3/20>");
    for (const char* name : {"build:left", "build:right", "build:bottom", "build:tail"})
        EXPECT_EQ(count(name), 1) << name;
    // Setting the state replaces the source's value without running its build again.
    EXPECT_EQ(count("build:source"), 0);
    // Rebuilds first, lowest first; then listeners in dependency order.
    const auto pos = [&](const std::string& what) { return std::find(events.begin(), events.end(), what) - events.begin(); };
    // An entry that is missing gets the position behind the last one, which fails as the left side
    // of a comparison. Only listen:tail never stands on the left, and the check of seen covers it.
    EXPECT_LT(pos("build:left"), pos("build:bottom"));
    EXPECT_LT(pos("build:right"), pos("build:bottom"));
    EXPECT_LT(pos("build:bottom"), pos("build:tail"));
    EXPECT_LT(pos("build:tail"), pos("listen:source"));
    EXPECT_LT(pos("listen:source"), pos("listen:tail"));
    // One entry means that listening alone made no call and that the change was reported once,
    // with the old value beside the new.
    EXPECT_EQ(seen, (std::vector<std::string>{"<1/0> -> <3/20>"}));
}

TEST_F(StateTest, ReplacingAStateWithTheSameObjectNotifiesNobody)
{
    ProviderContainer c({.scheduler = &fake});
    // Shared by both listeners, so a single number shows how many calls a change made in total.
    int calls = 0;
    auto sub = c.listen(bottomProvider, [&](const std::string*, const std::string&) { ++calls; });
    auto subSource = c.listen(sourceProvider, [&](const Ptr<Value>*, const Ptr<Value>&) { ++calls; });
    events.clear();

    c.notifier(sourceProvider)->same();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(events.empty());

    // Another object with equal content is a change: identity is the test.
    c.notifier(sourceProvider)->set(0);
    EXPECT_EQ(calls, 1); // the source's listener only
    // left and right rebuild to equal numbers, so bottom has nothing to redo.
    EXPECT_EQ(count("build:left"), 1);
    EXPECT_EQ(count("build:right"), 1);
    EXPECT_EQ(count("build:bottom"), 0);
}

TEST_F(StateTest, SelectRebuildsOnlyWhenTheSelectedPartChanges)
{
    ProviderContainer c({.scheduler = &fake});
    std::vector<int> heard;
    auto sub = c.listen(sourceProvider.select([](const Ptr<Value>& v) { return v->n % 2; }),
                        [&](const int*, const int& next) { heard.push_back(next); });
    // Keeps parityProvider listened to during the steps; what it hears is of no interest.
    auto keep = c.listen(parityProvider, [](const std::string*, const std::string&) {});
    EXPECT_EQ(c.read(parityProvider), "even");
    events.clear();

    struct Step {
        int set;
        int parityBuilds;
    };
    // The build counts add up over the steps because the log is not cleared between them. Starting
    // from 0, the parity turns at 5 and again at 8, while 2, 4 and 7 leave it as it was.
    const Step steps[] = {{2, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}};
    for (const Step& s : steps) {
        c.notifier(sourceProvider)->set(s.set);
        EXPECT_EQ(count("build:parity"), s.parityBuilds) << "after " << s.set;
    }
    // The selecting listener hears the same two turns, as remainders: 1 at 5 and 0 at 8.
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));
    EXPECT_EQ(c.read(parityProvider), "even");
}

TEST_F(StateTest, ListenersRemovedDuringNotificationAreSafe)
{
    ProviderContainer c({.scheduler = &fake});
    std::vector<std::string> calls;
    // Declared ahead of the listeners because the first callback captures two of these variables
    // by reference.
    Subscription first, second, third;
    first = c.listen(sourceProvider, [&](const Ptr<Value>*, const Ptr<Value>&) {
        calls.push_back("first");
        // The callback goes on using its captures after this line, so the container must keep a
        // running callback alive even when its subscription ends.
        first.reset();  // itself
        second.reset(); // one not yet called: it must not run
    });
    second = c.listen(sourceProvider, [&](const Ptr<Value>*, const Ptr<Value>&) { calls.push_back("second"); });
    third = c.listen(sourceProvider, [&](const Ptr<Value>*, const Ptr<Value>&) {
        calls.push_back("third");
        // A listener added while notifying hears only later changes.
        static Subscription late;
        // The third listener runs in both rounds, and this check keeps it from adding a second
        // late listener in the next one.
        if (!late.isActive())
            late = c.listen(sourceProvider, [&](const Ptr<Value>*, const Ptr<Value>&) { calls.push_back("late"); });
    });

    c.notifier(sourceProvider)->set(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    calls.clear();
    // Only the third listener and the late one are left by now, and they run in the order in which
    // they were added.
    c.notifier(sourceProvider)->set(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"third", "late"}));
}

TEST_F(StateTest, AListenerThatChangesStateIsFollowedByOneMoreRound)
{
    ProviderContainer c({.scheduler = &fake});
    std::vector<std::string> bottoms;
    // The test for 1 is what ends the chain: the nested change arrives here with n = 3 and sets
    // nothing more.
    auto sub = c.listen(sourceProvider, [&](const Ptr<Value>*, const Ptr<Value>& next) {
        if (next->n == 1)
            c.notifier(sourceProvider)->set(3); // a follow-up change from inside a listener
    });
    auto subBottom = c.listen(bottomProvider, [&](const std::string*, const std::string& next) { bottoms.push_back(next); });
    c.notifier(sourceProvider)->set(1);
    EXPECT_EQ(c.read(sourceProvider)->n, 3);
    EXPECT_EQ(c.read(bottomProvider), "4/30");
    // Only the last value is fixed, 3 + 1 and 3 * 10. Whether bottom also reported the passing
    // 2/10 is left open.
    EXPECT_EQ(bottoms.back(), "4/30");
}

class SelfListening : public Notifier<Ptr<Value>> {
public:
    std::vector<std::string> log;
    Ptr<Value> build(Ref&) override
    {
        // Registered inside the build, before there is a state, so its first call has no previous
        // value and logs none->1.
        listenSelf([this](const Ptr<Value>* previous, const Ptr<Value>& next) {
            log.push_back((previous ? std::to_string((*previous)->n) : std::string("none")) + "->" + std::to_string(next->n));
        });
        return std::make_shared<const Value>(Value{1});
    }
    void put(Ptr<Value> v) { setState(std::move(v)); }
};
const NotifierProvider<SelfListening> selfListeningProvider;

TEST_F(StateTest, SelfListenerRunsAfterTheBuildAndOnEveryAssignmentEvenTheSameObject)
{
    ProviderContainer c({.scheduler = &fake});
    auto n = c.notifier(selfListeningProvider);
    int outside = 0;
    auto sub = c.listen(selfListeningProvider, [&](const Ptr<Value>*, const Ptr<Value>&) { ++outside; });
    // Puts back the object already held: the self listener logs 1->1, but the outside listener is
    // not called.
    n->put(c.read(selfListeningProvider));
    n->put(std::make_shared<const Value>(Value{2}));
    EXPECT_EQ(n->log, (std::vector<std::string>{"none->1", "1->1", "1->2"}));
    // Of the two assignments only the one with a new object reaches listeners outside the
    // notifier.
    EXPECT_EQ(outside, 1);
}

// --- overrides ---

class FakeSource : public Source {
public:
    // Changes only the starting value and inherits set, so the override can be driven like the
    // real source. Starting at 40 makes left 41 and right 400.
    Ptr<Value> build(Ref&) override { return std::make_shared<const Value>(Value{40}); }
};

const ProviderFamily<int, QString> lengthFamily([](Ref&, const QString& key) { return int(key.size()); });

TEST_F(StateTest, OverridesReplaceProvidersNotifiersAndFamiliesInOneContainerOnly)
{
    struct Case {
        const char* name;
        std::vector<Override> overrides;
        std::string bottom;
        int length;
    };
    // An override replaces one node and the rest of the graph computes from it. In the build row
    // right reads left instead of the source, so left = 1 gives 1/100. The family row doubles the
    // length for a key, 3 to 6.
    const std::vector<Case> cases = {
        {"none", {}, "1/0", 3},
        {"value", {leftProvider.overrideWithValue(7)}, "7/0", 3},
        {"build", {rightProvider.overrideWith([](Ref& ref) { return ref.watch(leftProvider) * 100; })}, "1/100", 3},
        {"notifier", {sourceProvider.overrideWith([] { return std::make_shared<FakeSource>(); })}, "41/400", 3},
        {"family", {lengthFamily.overrideWith([](Ref&, const QString& key) { return int(key.size()) * 2; })}, "1/0", 6},
    };
    for (const Case& k : cases) {
        // The providers are shared constants, so an override that outlived its container would
        // show up in the next row.
        ProviderContainer c({.overrides = k.overrides, .scheduler = &fake});
        EXPECT_EQ(c.read(bottomProvider), k.bottom) << k.name;
        EXPECT_EQ(c.read(lengthFamily(QStringLiteral("abc"))), k.length) << k.name;
    }
    // An overridden notifier still behaves as a notifier.
    ProviderContainer c({.overrides = {sourceProvider.overrideWith([] { return std::make_shared<FakeSource>(); })}, .scheduler = &fake});
    // The replaced source must still pass changes on: 5 gives 6 and 50.
    c.notifier(sourceProvider)->set(5);
    EXPECT_EQ(c.read(bottomProvider), "6/50");
}

// --- failures ---

const Provider<int> programErrorProvider([](Ref&) -> int {
    events.push_back("build:programError");
    throw std::invalid_argument("bad argument");
});
const Provider<int> dependsOnErrorProvider([](Ref& ref) {
    events.push_back("build:dependsOnError");
    // The watch throws the failure of the other provider, so the addition is never reached.
    return ref.watch(programErrorProvider) + 1;
});

TEST_F(StateTest, ABuildThatThrowsFailsItsReadersAndDependants)
{
    ProviderContainer c({.scheduler = &fake});
    EXPECT_THROW(c.read(programErrorProvider), std::invalid_argument);
    // The error keeps its type on the way through the dependant and is not wrapped.
    EXPECT_THROW(c.read(dependsOnErrorProvider), std::invalid_argument);
    std::vector<std::string> errors;
    ListenOptions options;
    options.onError = [&](std::exception_ptr e) { errors.push_back(errorText(e).toStdString()); };
    // Nothing changes after this point, so the stored failure can reach onError only by being
    // delivered at once.
    options.fireImmediately = true;
    auto sub = c.listen(dependsOnErrorProvider, [](const int*, const int&) { FAIL() << "no value expected"; }, options);
    EXPECT_EQ(errors, (std::vector<std::string>{"bad argument"}));
    // A program error is not retried: no timer is left and nothing builds again.
    EXPECT_EQ(fake.pendingCount(), 0u);
    fake.advance(60'000);
    // Two reads and a listener needed just one build, because a failure is kept and handed out
    // again like a value.
    EXPECT_EQ(count("build:programError"), 1);
}

TEST_F(StateTest, DisposingTheContainerRunsOnDisposeDependantsFirst)
{
    static std::vector<std::string> order;
    // A static outlives the test body, so it is emptied here in case the test runs more than once
    // in a process.
    order.clear();
    static const Provider<int> base([](Ref& ref) {
        ref.onDispose([] { order.push_back("base"); });
        return 1;
    });
    static const Provider<int> top([](Ref& ref) {
        // Registered before base is even watched. The expected order therefore follows the
        // dependency, not the order in which values were finished.
        ref.onDispose([] { order.push_back("top"); });
        return ref.watch(base) + 1;
    });
    {
        // The end of this scope destroys the container, which is what triggers the callbacks.
        ProviderContainer c({.scheduler = &fake});
        EXPECT_EQ(c.read(top), 2);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"top", "base"}));
}

TEST_F(StateTest, InvalidateRebuildsAndRunsOnDisposeOfTheOldBuild)
{
    static int disposed = 0;
    static int built = 0;
    disposed = built = 0;
    static const Provider<int> p([](Ref& ref) {
        ref.onDispose([] { ++disposed; });
        // The value is the number of the build, so a read tells which build it came from.
        return ++built;
    });
    ProviderContainer c({.scheduler = &fake});
    EXPECT_EQ(c.read(p), 1);
    c.invalidate(p);
    // Checked before the next read: the old build is cleaned up by invalidate itself and does not
    // wait for the rebuild.
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(c.read(p), 2);
    EXPECT_EQ(built, 2);
}

TEST_F(StateTest, AProviderWatchingItselfIsAProgramError)
{
    // The build reaches its own provider through this pointer, which is filled in before the first
    // read.
    static const Provider<int>* self = nullptr;
    static const Provider<int> loop([](Ref& ref) { return ref.watch(*self) + 1; });
    self = &loop;
    ProviderContainer c({.scheduler = &fake});
    // The cycle must be detected and reported; otherwise the build would call itself until the
    // stack ran out.
    EXPECT_THROW(c.read(loop), StateError);
}

} // namespace
