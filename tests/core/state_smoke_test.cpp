/*
 * Exercises the state library from end to end: it declares sample providers of several kinds,
 * reads them through a container, and lets their delays run out on a fake scheduler. The steps of
 * the test share one container and build on each other, so their order matters. A second container
 * then swaps some providers for overrides.
 */
#include "core/state/state.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

const Provider<int> one([](Ref&) { return 1; });
// Watches one, so it gives 1 + 1 = 2, and 5 + 1 = 6 where one is overridden with 5.
const Provider<int> two([](Ref& ref) { return ref.watch(one) + 1; });

class SmokeCounter : public Notifier<int> {
public:
    int build(Ref&) override { return 0; }
    void increment() { setState(state() + 1); }
};
const NotifierProvider<SmokeCounter> counter;

const AsyncProvider<QString> text([](Ref ref) -> Task<QString> {
    co_await ref.delay(10);
    co_return QStringLiteral("x");
});

const ProviderFamily<QString, QString> echo([](Ref&, const QString& key) { return key; });
const AsyncProviderFamily<int, QString> length([](Ref ref, QString key) -> Task<int> {
    co_await ref.delay(5);
    co_return int(key.size());
});

class Keyed : public Notifier<QString> {
public:
    explicit Keyed(QString key) : key_(std::move(key)) {}
    QString build(Ref&) override { return key_; }

private:
    QString key_;
};
const NotifierProviderFamily<Keyed, QString> keyed;

class Loader : public AsyncNotifier<int> {
public:
    Task<int> build(Ref ref) override
    {
        co_await ref.delay(1);
        co_return 7;
    }
};
const AsyncNotifierProvider<Loader> loader;

} // namespace

TEST(StateSmoke, EveryKindCompilesAndReads)
{
    FakeScheduler fake;
    ProviderContainer c({.overrides = {}, .scheduler = &fake});
    EXPECT_EQ(c.read(two), 2);
    c.notifier(counter)->increment();
    EXPECT_EQ(c.read(counter), 1);
    EXPECT_TRUE(c.read(text).isLoading());
    // The delay in text lasts 10 units of the fake scheduler, so the value is still loading until
    // advance(10) below.
    auto sub = c.listen(text, [](const AsyncValue<QString>*, const AsyncValue<QString>&) {});
    fake.advance(10);
    EXPECT_EQ(c.read(text).value(), QStringLiteral("x"));
    EXPECT_EQ(c.read(echo(QStringLiteral("k"))), QStringLiteral("k"));
    auto sub2 = c.listen(length(QStringLiteral("abc")), [](const AsyncValue<int>*, const AsyncValue<int>&) {});
    fake.advance(5);
    EXPECT_EQ(c.read(length(QStringLiteral("abc"))).value(), 3);
    EXPECT_EQ(c.read(keyed(QStringLiteral("q"))), QStringLiteral("q"));
    Watch w(c, loader, [](const AsyncValue<int>&) {});
    fake.advance(1);
    EXPECT_EQ(c.read(loader).value(), 7);
    // The counter was incremented once above, so the selection gives 1 * 10 = 10.
    EXPECT_EQ(c.read(counter.select([](int v) { return v * 10; })), 10);
    // two is not overridden itself; it must pick up the new value of one through its watch.
    ProviderContainer o({.overrides = {one.overrideWithValue(5), counter.overrideWith([] { return std::make_shared<SmokeCounter>(); }),
                                       echo.overrideWith([](Ref&, const QString&) { return QStringLiteral("o"); }),
                                       length.overrideWith([](Ref, QString) -> Task<int> { co_return 1; })}});
    EXPECT_EQ(o.read(two), 6);
    EXPECT_EQ(o.read(echo(QStringLiteral("k"))), QStringLiteral("o"));
}
