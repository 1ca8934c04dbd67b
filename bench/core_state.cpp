// links: q_core
#include "core/state/state.h"
#include "bench_main.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace quillory;

namespace {

// One member of a keyed family changes; every member has one listener.
class Cell : public Notifier<int> {
public:
    int build(Ref&) override { return 0; }
    // The new value differs from the last one, so every bump is a real change for the listener.
    void bump() { setState(state() + 1); }
};
const NotifierProviderFamily<Cell, int> cellProvider;

void BM_FamilyOneMemberChanges(benchmark::State& state)
{
    const int members = int(state.range(0));
    FakeScheduler fake;
    ProviderContainer c({.scheduler = &fake});
    // Declared after the container and the scheduler, so the subscriptions are destroyed first,
    // then the container, then the scheduler it points to.
    std::vector<Subscription> subs;
    subs.reserve(std::size_t(members));
    long heard = 0;
    for (int i = 0; i < members; ++i)
        subs.push_back(c.listen(cellProvider(i), [&heard](const int*, const int&) { ++heard; }));
    auto changing = c.notifier(cellProvider(members / 2));
    for (auto _ : state)
        changing->bump();
    // One bump a round with one listener on that member must give exactly one call a round; a
    // missed call trips this as well as an extra one.
    if (heard != long(state.iterations()))
        state.SkipWithError("a listener of another member was told");
    state.counters["members"] = members;
}
// The sizes lie a hundredfold apart to show whether one bump costs more as unchanged members are
// added.
BENCHMARK(BM_FamilyOneMemberChanges)->Arg(10)->Arg(1000)->Arg(100000);

// The same through a derived family (sessionProvider-like): each member
// selects its entry from one shared map state, so one change runs every
// member's selector once (cheap) but rebuilds and notifies only one.
struct Board {
    std::map<int, Ptr<int>> byKey;
};
class BoardNotifier : public Notifier<Ptr<Board>> {
public:
    Ptr<Board> build(Ref&) override { return std::make_shared<const Board>(); }
    void write(int key, int value)
    {
        // Copies the map but not the values: untouched keys keep their pointers, so their
        // selections compare equal before and after.
        auto next = std::make_shared<Board>(*state());
        next->byKey[key] = std::make_shared<const int>(value);
        setState(std::move(next));
    }
};
const NotifierProvider<BoardNotifier> boardProvider;
const ProviderFamily<Ptr<int>, int> entryProvider([](Ref& ref, const int& key) {
    // The key is captured by value because the selector runs again on later writes, after this
    // call has returned.
    return ref.watch(boardProvider.select([key](const Ptr<Board>& b) {
        auto it = b->byKey.find(key);
        // A key never written selects null each time. Here only members / 2 is written (500 of
        // 1000), so the map holds one entry at most and the other members stay at null.
        return it == b->byKey.end() ? Ptr<int>() : it->second;
    }));
});

void BM_SelectedFamilyOneEntryChanges(benchmark::State& state)
{
    const int members = int(state.range(0));
    FakeScheduler fake;
    ProviderContainer c({.scheduler = &fake});
    std::vector<Subscription> subs;
    long heard = 0;
    for (int i = 0; i < members; ++i)
        subs.push_back(c.listen(entryProvider(i), [&heard](const Ptr<int>*, const Ptr<int>&) { ++heard; }));
    auto board = c.notifier(boardProvider);
    int v = 0;
    for (auto _ : state)
        board->write(members / 2, ++v);
    state.counters["members"] = members;
}
BENCHMARK(BM_SelectedFamilyOneEntryChanges)->Arg(10)->Arg(1000)->Arg(100000);

} // namespace

QUILLORY_CORE_BENCHMARK_MAIN()
