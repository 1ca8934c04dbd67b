/*
 * Checks how asynchronous providers behave when what they watch changes during or after a build.
 * Opening a document changes the notifier's state, which rebuilds the render provider and, through
 * its future, the review provider. Time comes from a fake scheduler, so a build stays suspended at
 * its delay until the test advances it. Global counters record how many builds began and how many
 * finished, which tells a cancelled build from one whose result was merely dropped.
 */
#include "core/state/state.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

class ActiveDoc : public Notifier<QString> {
public:
    QString build(Ref&) override { return QStringLiteral("a"); }
    void open(QString id) { setState(std::move(id)); }
};
const NotifierProvider<ActiveDoc> activeDocProvider;

// Renders the active document after a delay that depends on its name length.
int renders = 0;
// Raised after the delay, so it stays behind renders by the number of builds that are waiting or
// were cancelled there.
int rendersFinished = 0;
const AsyncProvider<QString> renderProvider([](Ref ref) -> Task<QString> {
    const QString doc = ref.watch(activeDocProvider);
    ++renders;
    // The delay is 100 per character: 100 for "a", 200 for "bb" and 900 for "long-name". A newer
    // build can thus be due before an older one.
    co_await ref.delay(100 * doc.size());
    ++rendersFinished;
    co_return QStringLiteral("pdf:") + doc;
});

class AsyncProviders : public ::testing::Test {
protected:
    // The counters are globals shared by the tests, so they have to start from zero each time.
    void SetUp() override { renders = rendersFinished = 0; }
    // Declared before the container, which is given its address, so that it is destroyed after it.
    FakeScheduler fake;
    ProviderContainer c{{.scheduler = &fake}};
};

TEST_F(AsyncProviders, GoesFromLoadingToDataAndKeepsThePreviousValueWhileReloading)
{
    QStringList seen;
    auto describe = [](const AsyncValue<QString>& v) {
        QString out = v.isLoading() ? QStringLiteral("loading") : QStringLiteral("data");
        if (const QString* value = v.valueOrNull())
            out += QStringLiteral("(") + *value + QStringLiteral(")");
        return out;
    };
    ListenOptions options;
    // Without this the first loading state would be missing from the recorded list.
    options.fireImmediately = true;
    auto sub = c.listen(renderProvider, [&](const AsyncValue<QString>*, const AsyncValue<QString>& v) { seen.push_back(describe(v)); }, options);
    fake.advance(100);
    c.notifier(activeDocProvider)->open(QStringLiteral("bb"));
    fake.advance(200);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("loading"), QStringLiteral("data(pdf:a)"), QStringLiteral("loading(pdf:a)"),
                                 QStringLiteral("data(pdf:bb)")}));
}

TEST_F(AsyncProviders, ASupersededBuildsLateResultNeverLands)
{
    auto sub = c.listen(renderProvider, [](const AsyncValue<QString>*, const AsyncValue<QString>&) {});
    c.notifier(activeDocProvider)->open(QStringLiteral("long-name")); // slow build replaces the first
    c.notifier(activeDocProvider)->open(QStringLiteral("b"));         // fast build replaces that
    // Far beyond the 900 that the slowest build needs, so a late result would have shown up by
    // now.
    fake.advance(10'000);
    EXPECT_EQ(renders, 3);
    EXPECT_EQ(rendersFinished, 1); // the superseded builds were cancelled at their await
    EXPECT_EQ(c.read(renderProvider).value(), QStringLiteral("pdf:b"));
}

// A consumer awaits the render's future: it must build once per render, not
// again when the render's data arrives.
int reviews = 0;
const AsyncProvider<QString> reviewProvider([](Ref ref) -> Task<QString> {
    ++reviews;
    const QString pdf = co_await ref.watchFuture(renderProvider);
    co_return QStringLiteral("review of ") + pdf;
});

TEST_F(AsyncProviders, AwaitingAWatchedFutureBuildsOncePerSourceBuild)
{
    reviews = 0;
    auto sub = c.listen(reviewProvider, [](const AsyncValue<QString>*, const AsyncValue<QString>&) {});
    fake.advance(1000);
    EXPECT_EQ(c.read(reviewProvider).value(), QStringLiteral("review of pdf:a"));
    EXPECT_EQ(reviews, 1);
    c.notifier(activeDocProvider)->open(QStringLiteral("cc"));
    fake.advance(1000);
    EXPECT_EQ(c.read(reviewProvider).value(), QStringLiteral("review of pdf:cc"));
    EXPECT_EQ(reviews, 2);
    EXPECT_EQ(renders, 2);
}

TEST_F(AsyncProviders, TheContainersFutureKeepsAnAutoDisposedMemberWhileAwaited)
{
    static const AsyncProviderFamily<int, int> square([](Ref ref, int k) -> Task<int> {
        co_await ref.delay(50);
        co_return k * k;
    });
    std::optional<int> got;
    // The lambda takes pointers as parameters instead of capturing. Parameters are kept in the
    // coroutine's frame, while captures live in the lambda object, a temporary that is gone while
    // the task still waits.
    spawn([](ProviderContainer* c, std::optional<int>* out) -> Task<> { *out = co_await c->future(square(7)); }(&c, &got),
          [](std::exception_ptr e) { ADD_FAILURE() << errorText(e).toStdString(); });
    fake.runDue(); // a disposal check would run here if nothing held the member
    EXPECT_TRUE(c.exists(square(7)));
    fake.advance(50);
    EXPECT_EQ(got, 49);
}

class Counter : public AsyncNotifier<int> {
public:
    Task<int> build(Ref ref) override
    {
        co_await ref.delay(10);
        co_return 1;
    }
    void add(int n)
    {
        // There is no value until the first build delivers one, so an earlier add has no effect.
        if (const int* v = state().valueOrNull())
            setData(*v + n);
    }
};
const AsyncNotifierProvider<Counter> counterProvider;

TEST_F(AsyncProviders, AnAsyncNotifiersOperationsReplaceItsState)
{
    auto sub = c.listen(counterProvider, [](const AsyncValue<int>*, const AsyncValue<int>&) {});
    auto n = c.notifier(counterProvider);
    n->add(5); // still loading: nothing to add to
    fake.advance(10);
    n->add(5);
    // The built 1 plus the second add of 5. Had the early add been kept, this would be 11.
    EXPECT_EQ(c.read(counterProvider).value(), 6);
}

TEST_F(AsyncProviders, TheBuildsTokenIsCancelledWhenItIsSuperseded)
{
    static std::vector<bool> cancelledSeen;
    static CancelToken firstToken;
    cancelledSeen.clear();
    static const Provider<int> p([](Ref& ref) {
        ref.watch(activeDocProvider);
        // An empty list marks the first build; later builds must not overwrite the token under
        // test.
        if (cancelledSeen.empty())
            firstToken = ref.token();
        cancelledSeen.push_back(ref.token().isCancelled());
        return 0;
    });
    auto sub = c.listen(p, [](const int*, const int&) {});
    EXPECT_FALSE(firstToken.isCancelled());
    c.notifier(activeDocProvider)->open(QStringLiteral("z"));
    EXPECT_TRUE(firstToken.isCancelled());
    // Two builds ran, the second as soon as the document changed, and neither saw its own token
    // cancelled: a rebuild gets a fresh one.
    EXPECT_EQ(cancelledSeen, (std::vector<bool>{false, false}));
}

} // namespace
