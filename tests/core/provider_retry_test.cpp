/*
 * Checks when a failed build is tried again, how often, and what readers see meanwhile. The
 * providers are shared constants that look up three globals: the failure to throw, the log of
 * build times and the current fake clock. The fixture sets these before a test, and a test then
 * advances the clock and compares the logged times with one expected schedule. Program errors,
 * disposed members and failures passed on from a watched provider are the cases that must not
 * start retries of their own.
 */
#include "core/json/json.h"
#include "core/state/state.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillory;

namespace {

// An application failure, the kind that is worth another attempt, in contrast to the program
// errors further down.
class NetworkDown : public AppException {
public:
    NetworkDown() : AppException(QStringLiteral("Servizio non raggiungibile")) {}
};

// The failure the next build throws; null: succeed.
std::function<void()> failWith;
std::vector<std::int64_t> buildTimes; // fake time of every build
// The providers exist outside the fixture, so they reach the scheduler through this pointer. It
// must name the scheduler of the container in use.
FakeScheduler* clock = nullptr;

const AsyncProvider<int> flakyProvider([](Ref ref) -> Task<int> {
    // Logged before anything can fail, so failed builds are counted too.
    buildTimes.push_back(clock->nowMs());
    // Suspends even for a delay of 0, so the failure arrives on a scheduler turn and not inside
    // the call that started the build.
    co_await ref.delay(0);
    if (failWith)
        failWith();
    // The value is the number of builds so far, which tells the tests which attempt succeeded.
    co_return int(buildTimes.size());
});

// The plain counterpart: it throws straight out of the build, with no loading state in between.
const Provider<int> flakySyncProvider([](Ref&) -> int {
    buildTimes.push_back(clock->nowMs());
    if (failWith)
        failWith();
    return int(buildTimes.size());
});

class Retry : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildTimes.clear();
        failWith = nullptr;
        clock = &fake;
    }
    // The failure is global, so it is removed here and cannot reach a later test.
    void TearDown() override { failWith = nullptr; }

    // Build times relative to the first.
    std::vector<std::int64_t> offsets() const
    {
        std::vector<std::int64_t> out;
        // With no builds the loop does not run, so front is never asked of an empty list.
        for (auto t : buildTimes)
            out.push_back(t - buildTimes.front());
        return out;
    }

    FakeScheduler fake;
};

// The first build and ten retries. The pause starts at 200 ms and doubles up to 6400, then stays
// there: 200, 400, 800, 1600, 3200 and five times 6400 add up to 38200.
const std::vector<std::int64_t> kFullSchedule = {0, 200, 600, 1400, 3000, 6200, 12600, 19000, 25400, 31800, 38200};

TEST_F(Retry, AnApplicationFailureIsRetriedOnTheExactScheduleAtMostTenTimes)
{
    failWith = [] { throw NetworkDown(); };
    ProviderContainer c({.scheduler = &fake});
    auto sub = c.listen(flakyProvider, [](const AsyncValue<int>*, const AsyncValue<int>&) {});
    // Ten minutes go far beyond the last retry at 38200 ms, so an eleventh would show in the log.
    fake.advance(10 * 60'000);
    EXPECT_EQ(offsets(), kFullSchedule);
    // Spent: an error that no longer reads as loading.
    const AsyncValue<int> v = c.read(flakyProvider);
    EXPECT_FALSE(v.isLoading());
    EXPECT_EQ(v.errorText(), QStringLiteral("Servizio non raggiungibile"));
    EXPECT_EQ(fake.pendingCount(), 0u);
}

TEST_F(Retry, APlainProviderFollowsTheSameSchedule)
{
    // Not an AppException, yet retried as well: it is the program errors that are excluded.
    failWith = [] { throw std::runtime_error("disk"); };
    ProviderContainer c({.scheduler = &fake});
    // Nobody listens here; the failed read alone is enough to start the retries.
    EXPECT_THROW(c.read(flakySyncProvider), std::runtime_error);
    fake.advance(10 * 60'000);
    EXPECT_EQ(offsets(), kFullSchedule);
}

TEST_F(Retry, WhileARetryIsPendingTheValueReadsAsLoadingWithTheErrorAndTheLastValueKept)
{
    ProviderContainer c({.scheduler = &fake});
    auto sub = c.listen(flakyProvider, [](const AsyncValue<int>*, const AsyncValue<int>&) {});
    fake.runDue();
    ASSERT_EQ(c.read(flakyProvider).value(), 1);

    failWith = [] { throw NetworkDown(); };
    c.invalidate(flakyProvider);
    EXPECT_TRUE(c.read(flakyProvider).isLoading());
    // Runs the second build, which fails and leaves its first retry waiting 200 ms ahead.
    fake.runDue();
    AsyncValue<int> v = c.read(flakyProvider);
    EXPECT_TRUE(v.isLoading());
    EXPECT_TRUE(v.hasError());
    ASSERT_NE(v.valueOrNull(), nullptr);
    EXPECT_EQ(*v.valueOrNull(), 1);

    // The next retry succeeds: data, no error, and the count starts again.
    failWith = nullptr;
    fake.advance(200);
    v = c.read(flakyProvider);
    EXPECT_FALSE(v.isLoading());
    EXPECT_FALSE(v.hasError());
    // The builds so far were a success, a failure and this retry, hence 3.
    EXPECT_EQ(v.value(), 3);

    // A later failure gets the whole allowance again.
    failWith = [] { throw NetworkDown(); };
    // Starts a new log, since offsets counts from its first entry.
    buildTimes.clear();
    c.invalidate(flakyProvider);
    fake.advance(10 * 60'000);
    EXPECT_EQ(offsets(), kFullSchedule);
}

TEST_F(Retry, ProgramErrorsAreNotRetried)
{
    struct Case {
        const char* name;
        std::function<void()> thrower;
    };
    // Errors that come from wrong code, where a second attempt would fail the same way. They do
    // not share one standard base class: bad_variant_access is not a logic_error.
    const Case cases[] = {
        {"logic_error", [] { throw std::logic_error("bug"); }},
        {"invalid_argument", [] { throw std::invalid_argument("bad argument"); }},
        {"out_of_range", [] { throw std::out_of_range("index"); }},
        {"state error", [] { throw StateError(QStringLiteral("Unknown snapshot d1@1")); }},
        {"asset read", [] { throw AssetReadError(QStringLiteral("assets/fonts/Inter-Regular.ttf")); }},
        {"json type", [] { (void)json::optString(Json::parse(R"({"revision": 1})"), "revision"); }},
        {"bad_variant_access", [] { (void)std::get<int>(std::variant<int, QString>(QString())); }},
    };
    for (const Case& k : cases) {
        buildTimes.clear();
        failWith = k.thrower;
        FakeScheduler local;
        // Must follow the local scheduler, or the build would log the time of a clock that this
        // container does not use.
        clock = &local;
        ProviderContainer c({.scheduler = &local});
        auto sub = c.listen(flakyProvider, [](const AsyncValue<int>*, const AsyncValue<int>&) {});
        // The first retry would come after 200 ms, so a minute is ample to prove that there is
        // none.
        local.advance(60'000);
        EXPECT_EQ(buildTimes.size(), 1u) << k.name;
        EXPECT_FALSE(c.read(flakyProvider).isLoading()) << k.name;
        EXPECT_TRUE(c.read(flakyProvider).hasError()) << k.name;
    }
    // The local schedulers are gone, so the pointer goes back to the fixture's own.
    clock = &fake;
}

TEST_F(Retry, RetriesStopWhenTheProviderIsDisposed)
{
    static const AsyncProviderFamily<int, int> member([](Ref ref, int) -> Task<int> {
        buildTimes.push_back(clock->nowMs());
        co_await ref.delay(0);
        throw NetworkDown();
    });
    ProviderContainer c({.scheduler = &fake});
    {
        auto sub = c.listen(member(1), [](const AsyncValue<int>*, const AsyncValue<int>&) {});
        fake.advance(700); // builds at 0, 200, 600
    }
    // The subscription has ended with a retry due at 1400 ms. Disposal must drop it, or a fourth
    // time would appear in the log.
    fake.advance(60'000);
    EXPECT_EQ(offsets(), (std::vector<std::int64_t>{0, 200, 600}));
    EXPECT_FALSE(c.exists(member(1)));
}

TEST_F(Retry, AFailureHandedOnFromAWatchedProviderIsRetriedOnlyAtItsSource)
{
    static int dependantBuilds = 0;
    dependantBuilds = 0;
    static const AsyncProvider<int> dependant([](Ref ref) -> Task<int> {
        ++dependantBuilds;
        // A failure of flakyProvider is thrown here and so becomes the dependant's own error.
        const int v = co_await ref.watchFuture(flakyProvider);
        co_return v * 10;
    });
    failWith = [] { throw NetworkDown(); };
    ProviderContainer c({.scheduler = &fake});
    auto sub = c.listen(dependant, [](const AsyncValue<int>*, const AsyncValue<int>&) {});
    fake.runDue();
    EXPECT_TRUE(c.read(dependant).hasError());
    // The source retries; each new build of it restarts the dependant once.
    failWith = nullptr;
    fake.advance(200);
    // The source's second build returns 2, and the dependant makes 20 of it.
    EXPECT_EQ(c.read(dependant).value(), 20);
    EXPECT_EQ(buildTimes.size(), 2u);
    // The first build and one restart. A retry of its own on top of the source's would make it
    // more.
    EXPECT_EQ(dependantBuilds, 2);
}

} // namespace
