#pragma once

// Declaring providers. Definitions are global constants; their address is
// their identity, so they cannot be copied.
//
//   // plain: computed from other providers, lives for the whole process
//   inline const Provider<Ptr<DocumentService>> documentServiceProvider(
//       [](Ref&) { return std::make_shared<const DocumentService>(); });
//
//   // notifier: state replaced whole with setState(next)
//   class CounterNotifier : public Notifier<int> {
//   public:
//       int build(Ref&) override { return 0; }
//       void increment() { setState(state() + 1); }
//   };
//   inline const NotifierProvider<CounterNotifier> counterProvider;
//   container.notifier(counterProvider)->increment();
//
//   // asynchronous: AsyncValue<T> (loading / data / error); Ref by value
//   inline const AsyncProvider<QByteArray> fontsProvider(
//       [](Ref ref) -> Task<QByteArray> { co_return co_await loadFonts(ref.token()); });
//
//   // families: one member per key (QString, pairs, shared pointers by identity)
//   inline const AsyncProviderFamily<QByteArray, Ptr<QuillDocument>> pdfBytesProvider(
//       [](Ref ref, Ptr<QuillDocument> doc) -> Task<QByteArray> { ... },
//       Lifetime::disposeWhenUnused());                   // the default for async families
//   ref.watch(pdfBytesProvider(doc));                    // AsyncValue<QByteArray>
//   co_await ref.watchFuture(pdfBytesProvider(doc));     // the bytes, or the failure
//   ref.watch(agentProvider.select([id](const Ptr<AgentState>& s) { return s->of(id); }));
//
//   // tests
//   ProviderContainer c({.overrides = {documentServiceProvider.overrideWithValue(fake),
//                                      counterProvider.overrideWith([] { return std::make_shared<FakeCounter>(); }),
//                                      pdfBytesProvider.overrideWith([](Ref, Ptr<QuillDocument>) -> Task<QByteArray> { co_return "x"; })},
//                        .scheduler = &fakeScheduler});

#include "core/state/provider_container.h"

#include <map>

namespace quillory {

namespace detail {

// Handle on a plain provider definition, for select().
template<typename Def>
struct DefHandle {
    const Def* def;
    using Value = typename Def::Value;
    auto& element(ProviderContainer& c) const { return def->element(c); }
    auto* find(ProviderContainer& c) const { return def->find(c); }
};

template<typename Def, typename ElementT>
ElementT& plainElement(const Def* self, ProviderContainer& c)
{
    if (auto* existing = c.findElement(self))
        return static_cast<ElementT&>(*existing);
    const Def* def = static_cast<const Def*>(c.overrideFor(self));
    if (!def)
        def = self;
    auto& e = static_cast<ElementT&>(c.insertElement(self, def->createElement(c)));
    e.setLifetime(self->lifetime());
    c.mount(e);
    return e;
}

template<typename K>
struct FamilyStore {
    std::map<K, ElementBase*> members;
};

template<typename Fam, typename ElementT>
ElementT& familyElement(const Fam* self, ProviderContainer& c, const typename Fam::Key& key)
{
    auto& store = c.familyStore<FamilyStore<typename Fam::Key>>(self);
    if (auto it = store.members.find(key); it != store.members.end())
        return static_cast<ElementT&>(*it->second);
    const Fam* def = static_cast<const Fam*>(c.overrideFor(self));
    if (!def)
        def = self;
    auto& e = static_cast<ElementT&>(c.insertElement(nullptr, def->createElement(c, key)));
    e.setLifetime(self->lifetime());
    e.setFamily(self);
    auto pos = store.members.emplace(key, &e).first;
    e.chainDetach([&store, pos] { store.members.erase(pos); });
    c.mount(e);
    return e;
}

template<typename Fam, typename ElementT>
ElementT* familyFind(const Fam* self, ProviderContainer& c, const typename Fam::Key& key)
{
    auto& store = c.familyStore<FamilyStore<typename Fam::Key>>(self);
    auto it = store.members.find(key);
    return it == store.members.end() ? nullptr : static_cast<ElementT*>(it->second);
}

template<typename Fam>
void familyInvalidate(const Fam* self, ProviderContainer& c)
{
    auto& store = c.familyStore<FamilyStore<typename Fam::Key>>(self);
    std::vector<ElementBase*> members;
    for (auto& [key, e] : store.members)
        members.push_back(e);
    ProviderContainer::Batch batch(c);
    for (ElementBase* e : members)
        c.invalidateElement(*e);
}

template<typename Fam>
std::size_t familySize(const Fam* self, ProviderContainer& c)
{
    return c.familyStore<FamilyStore<typename Fam::Key>>(self).members.size();
}

// One member of a family: family(key).
template<typename Fam>
struct FamilyMember {
    const Fam* family;
    typename Fam::Key key;
    using Value = typename Fam::Value;
    auto& element(ProviderContainer& c) const { return family->elementFor(c, key); }
    auto* find(ProviderContainer& c) const { return family->findFor(c, key); }
    template<typename F>
    Selected<FamilyMember, F> select(F selector) const
    {
        return {*this, std::move(selector)};
    }
};

// A definition's lifetime and what it makes its elements with (a build or a
// factory); an override is a definition of the same kind made with another.
template<typename Def, typename Maker>
class DefinitionBase {
public:
    DefinitionBase(const DefinitionBase&) = delete;
    DefinitionBase& operator=(const DefinitionBase&) = delete;
    const Lifetime& lifetime() const { return lifetime_; }

    Override overrideWith(Maker maker) const { return {self(), std::make_shared<const Def>(std::move(maker), lifetime_)}; }

protected:
    DefinitionBase(Maker maker, Lifetime lifetime) : lifetime_(lifetime), maker_(std::move(maker)) {}
    const Maker& maker() const { return maker_; }
    const Def* self() const { return static_cast<const Def*>(this); }

private:
    Lifetime lifetime_;
    Maker maker_;
};

// What every plain definition does alike: its element, made on first use by
// the definition in force (an override, else itself), and a selection of its
// value. Def makes its element in createElement(c); Shown is the element type
// its callers see.
template<typename Def, typename Made, typename Shown, typename Maker>
class PlainDefinition : public DefinitionBase<Def, Maker> {
public:
    Shown& element(ProviderContainer& c) const { return plainElement<Def, Made>(this->self(), c); }
    Shown* find(ProviderContainer& c) const { return static_cast<Made*>(c.findElement(this->self())); }

    template<typename F>
    Selected<DefHandle<Def>, F> select(F selector) const
    {
        return {{this->self()}, std::move(selector)};
    }

protected:
    using DefinitionBase<Def, Maker>::DefinitionBase;
};

// What every family does alike: one member per key, made on first use by the
// family in force, found, and invalidated and counted together. Fam makes a
// member's element in createElement(c, key); Shown is the element type its
// callers see.
template<typename Fam, typename K, typename Made, typename Shown, typename Maker>
class FamilyDefinition : public DefinitionBase<Fam, Maker> {
public:
    using Key = K;

    FamilyMember<Fam> operator()(K key) const { return {this->self(), std::move(key)}; }

    Shown& elementFor(ProviderContainer& c, const K& key) const { return familyElement<Fam, Made>(this->self(), c, key); }
    Shown* findFor(ProviderContainer& c, const K& key) const { return familyFind<Fam, Made>(this->self(), c, key); }
    void invalidateIn(ProviderContainer& c) const { familyInvalidate(this->self(), c); }
    std::size_t sizeIn(ProviderContainer& c) const { return familySize(this->self(), c); }

protected:
    using DefinitionBase<Fam, Maker>::DefinitionBase;
};

template<typename T>
Task<T> awaitShot(OneShot<T> shot)
{
    co_return co_await shot;
}

template<typename T>
Task<T> holdWhileAwaiting(Subscription hold, Task<T> task)
{
    (void)hold;
    co_return co_await task;
}

template<typename T>
Task<T> noteHandedOn(std::weak_ptr<Scope> scope, Task<T> task)
{
    try {
        co_return co_await task;
    } catch (...) {
        if (auto s = scope.lock())
            s->rethrown.push_back(std::current_exception());
        throw;
    }
}

} // namespace detail

// --- plain providers ---

template<typename T>
class SyncElement final : public ValueElement<T> {
public:
    SyncElement(ProviderContainer& c, std::function<T(Ref&)> build) : ValueElement<T>(c), build_(std::move(build)) {}

protected:
    void performBuild(Ref& ref) override
    {
        try {
            this->set(build_(ref));
        } catch (...) {
            auto error = std::current_exception();
            if (!ref.mounted())
                return;
            this->setError(error);
            if (this->shouldRetry(error))
                this->scheduleRetry();
        }
    }

private:
    std::function<T(Ref&)> build_;
};

template<typename T>
class Provider : public detail::PlainDefinition<Provider<T>, SyncElement<T>, ValueElement<T>, std::function<T(Ref&)>> {
public:
    using Value = T;
    using Build = std::function<T(Ref&)>;

    explicit Provider(Build build, Lifetime lifetime = Lifetime::keepAlive())
        : detail::PlainDefinition<Provider, SyncElement<T>, ValueElement<T>, Build>(std::move(build), lifetime) {}

    std::unique_ptr<SyncElement<T>> createElement(ProviderContainer& c) const { return std::make_unique<SyncElement<T>>(c, this->maker()); }

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value](Ref&) { return value; });
    }
};

template<typename T, typename K>
class ProviderFamily
    : public detail::FamilyDefinition<ProviderFamily<T, K>, K, SyncElement<T>, ValueElement<T>, std::function<T(Ref&, const K&)>> {
public:
    using Value = T;
    using Build = std::function<T(Ref&, const K&)>;

    explicit ProviderFamily(Build build, Lifetime lifetime = Lifetime::keepAlive())
        : detail::FamilyDefinition<ProviderFamily, K, SyncElement<T>, ValueElement<T>, Build>(std::move(build), lifetime) {}

    std::unique_ptr<SyncElement<T>> createElement(ProviderContainer& c, const K& key) const
    {
        return std::make_unique<SyncElement<T>>(c, [build = this->maker(), key](Ref& ref) { return build(ref, key); });
    }
};

// --- notifiers ---

template<typename N>
class NotifierElement;

// A state owner with operations; the state is replaced whole.
template<typename S>
class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;

    // Runs on first use and whenever something it watches changes; the notifier object stays.
    virtual S build(Ref& ref) = 0;

    // The current state; rethrows a failed build's error.
    const S& state() const
    {
        if (!element_)
            throw StateError(QStringLiteral("notifier used after its provider was disposed"));
        return element_->get();
    }
    // Replaces the state. Listeners and dependants hear of it only when
    // `next` is another object; self-listeners (listenSelf) hear every call.
    // Does nothing once the provider is disposed.
    void setState(S next)
    {
        if (!element_)
            return;
        ProviderContainer::Batch batch(element_->container());
        std::optional<S> previous;
        if (element_->hasValue())
            previous = element_->get();
        element_->set(next);
        auto listeners = selfListeners_;
        for (auto& l : listeners)
            l(previous ? &*previous : nullptr, next);
    }
    // Called after each build (previous: the state before it, null the first
    // time) and on every setState. Registered from build(); a rebuild clears them.
    void listenSelf(std::function<void(const S* previous, const S& next)> listener)
    {
        selfListeners_.push_back(std::move(listener));
    }

    const Ref& ref() const { return ref_; }
    bool mounted() const { return element_ != nullptr; }

private:
    template<typename N>
    friend class NotifierElement;
    ValueElement<S>* element_ = nullptr;
    Ref ref_;
    std::vector<std::function<void(const S*, const S&)>> selfListeners_;
};

template<typename N>
class NotifierElement final : public ValueElement<typename N::State> {
    using S = typename N::State;

public:
    NotifierElement(ProviderContainer& c, std::shared_ptr<N> notifier) : ValueElement<S>(c), notifier_(std::move(notifier)) {}
    const std::shared_ptr<N>& notifier() const { return notifier_; }

protected:
    void performBuild(Ref& ref) override
    {
        Notifier<S>& n = *notifier_;
        n.element_ = this;
        n.ref_ = ref;
        n.selfListeners_.clear();
        std::optional<S> previous;
        if (this->hasValue())
            previous = this->get();
        try {
            S initial = n.build(ref);
            this->set(initial);
            auto listeners = n.selfListeners_;
            for (auto& l : listeners)
                l(previous ? &*previous : nullptr, initial);
        } catch (...) {
            auto error = std::current_exception();
            if (!ref.mounted())
                return;
            this->setError(error);
            if (this->shouldRetry(error))
                this->scheduleRetry();
        }
    }
    void onDisposed() override
    {
        Notifier<S>& n = *notifier_;
        n.element_ = nullptr;
        n.selfListeners_.clear();
    }

private:
    std::shared_ptr<N> notifier_;
};

template<typename N, typename... A>
std::shared_ptr<N> makeNotifier(const A&... args)
{
    if constexpr (std::is_constructible_v<N, const A&...>)
        return std::make_shared<N>(args...);
    else
        return std::make_shared<N>();
}

// overrideWith's factory may return a subclass of N (a test double).
template<typename N>
class NotifierProvider
    : public detail::PlainDefinition<NotifierProvider<N>, NotifierElement<N>, NotifierElement<N>, std::function<std::shared_ptr<N>()>> {
public:
    using Value = typename N::State;
    using Factory = std::function<std::shared_ptr<N>()>;

    explicit NotifierProvider(Factory factory = [] { return std::make_shared<N>(); }, Lifetime lifetime = Lifetime::keepAlive())
        : detail::PlainDefinition<NotifierProvider, NotifierElement<N>, NotifierElement<N>, Factory>(std::move(factory), lifetime) {}

    std::unique_ptr<NotifierElement<N>> createElement(ProviderContainer& c) const
    {
        return std::make_unique<NotifierElement<N>>(c, this->maker()());
    }
};

template<typename N, typename K>
class NotifierProviderFamily : public detail::FamilyDefinition<NotifierProviderFamily<N, K>, K, NotifierElement<N>, NotifierElement<N>,
                                                               std::function<std::shared_ptr<N>(const K&)>> {
public:
    using Value = typename N::State;
    using Factory = std::function<std::shared_ptr<N>(const K&)>;

    // By default the notifier is made with the key when N(key) exists, else N().
    explicit NotifierProviderFamily(Factory factory = [](const K& key) { return makeNotifier<N>(key); },
                                    Lifetime lifetime = Lifetime::keepAlive())
        : detail::FamilyDefinition<NotifierProviderFamily, K, NotifierElement<N>, NotifierElement<N>, Factory>(std::move(factory),
                                                                                                             lifetime) {}

    std::unique_ptr<NotifierElement<N>> createElement(ProviderContainer& c, const K& key) const
    {
        return std::make_unique<NotifierElement<N>>(c, this->maker()(key));
    }
};

// --- asynchronous providers ---

template<typename T>
class AsyncElement : public ValueElement<AsyncValue<T>> {
public:
    using Build = std::function<Task<T>(Ref)>;
    AsyncElement(ProviderContainer& c, Build build) : ValueElement<AsyncValue<T>>(c), build_(std::move(build)) {}

    const AsyncValue<T>& current() const { return *this->value_; }

    // The next settled outcome: data, or the failure (also one that will be retried).
    Task<T> future()
    {
        const AsyncValue<T>& now = current();
        if (!now.isLoading()) {
            if (now.hasError())
                return failedTask(now.error());
            return readyTask(*now.valueOrNull());
        }
        OneShot<T> shot;
        waiters_.push_back(shot);
        return detail::awaitShot(shot);
    }

    // Replaces the state from outside a build (async notifiers).
    void replace(AsyncValue<T> next)
    {
        ProviderContainer::Batch batch(this->container());
        this->set(next);
        if (!next.isLoading())
            settleWaiters(next);
    }

protected:
    void performBuild(Ref& ref) override
    {
        const AsyncValue<T> previous = this->value_ ? *this->value_ : AsyncValue<T>::loading();
        this->set(previous.withLoading(true));
        Task<T> task;
        try {
            task = build_(ref);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        drive(std::move(task), std::weak_ptr<detail::Scope>(this->scope_));
    }

    void onDisposed() override
    {
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto& w : waiters)
            w.reject(std::make_exception_ptr(Cancelled()));
    }

private:
    static Task<T> readyTask(T value)
    {
        OneShot<T> shot;
        shot.resolve(std::move(value));
        return detail::awaitShot(shot);
    }
    static Task<T> failedTask(std::exception_ptr error)
    {
        OneShot<T> shot;
        shot.reject(std::move(error));
        return detail::awaitShot(shot);
    }

    static Task<> drive(Task<T> task, std::weak_ptr<detail::Scope> weak)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        auto scope = weak.lock();
        if (!scope || !scope->alive)
            co_return; // superseded or disposed: the late result never lands
        auto* self = static_cast<AsyncElement*>(scope->element);
        if (error)
            self->fail(error);
        else
            self->succeed(std::move(*value));
    }

    void succeed(T value)
    {
        ProviderContainer::Batch batch(this->container());
        this->retryCount_ = 0;
        auto next = AsyncValue<T>::data(std::move(value));
        this->set(next);
        settleWaiters(next);
    }

    void fail(std::exception_ptr error)
    {
        ProviderContainer::Batch batch(this->container());
        const bool retry = this->shouldRetry(error);
        auto next = current().failed(error, retry);
        this->set(next);
        if (retry)
            this->scheduleRetry();
        settleWaiters(AsyncValue<T>::error(error));
    }

    void settleWaiters(const AsyncValue<T>& outcome)
    {
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto& w : waiters) {
            if (outcome.hasError())
                w.reject(outcome.error());
            else
                w.resolve(*outcome.valueOrNull());
        }
    }

    Build build_;
    std::vector<OneShot<T>> waiters_;
};

template<typename T>
class AsyncProvider : public detail::PlainDefinition<AsyncProvider<T>, AsyncElement<T>, AsyncElement<T>, std::function<Task<T>(Ref)>> {
public:
    using Value = AsyncValue<T>;
    using Data = T;
    using Build = std::function<Task<T>(Ref)>;

    explicit AsyncProvider(Build build, Lifetime lifetime = Lifetime::keepAlive())
        : detail::PlainDefinition<AsyncProvider, AsyncElement<T>, AsyncElement<T>, Build>(std::move(build), lifetime) {}

    std::unique_ptr<AsyncElement<T>> createElement(ProviderContainer& c) const { return std::make_unique<AsyncElement<T>>(c, this->maker()); }

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value](Ref) -> Task<T> { co_return value; });
    }
};

template<typename T, typename K>
class AsyncProviderFamily
    : public detail::FamilyDefinition<AsyncProviderFamily<T, K>, K, AsyncElement<T>, AsyncElement<T>, std::function<Task<T>(Ref, K)>> {
public:
    using Value = AsyncValue<T>;
    using Data = T;
    using Build = std::function<Task<T>(Ref, K)>;

    // Members are disposed when nobody listens or holds them, unless told otherwise.
    explicit AsyncProviderFamily(Build build, Lifetime lifetime = Lifetime::disposeWhenUnused())
        : detail::FamilyDefinition<AsyncProviderFamily, K, AsyncElement<T>, AsyncElement<T>, Build>(std::move(build), lifetime) {}

    std::unique_ptr<AsyncElement<T>> createElement(ProviderContainer& c, const K& key) const
    {
        return std::make_unique<AsyncElement<T>>(c, [build = this->maker(), key](Ref ref) { return build(std::move(ref), key); });
    }
};

template<typename N>
class AsyncNotifierElement;

// An asynchronous state owner: build() is a coroutine; operations replace
// the state with setState / setData.
template<typename T>
class AsyncNotifier {
public:
    using Data = T;
    using State = AsyncValue<T>;
    virtual ~AsyncNotifier() = default;

    // Takes Ref by value: it is a coroutine.
    virtual Task<T> build(Ref ref) = 0;

    // The current state; during a build it still holds the last value. A
    // reference into the container: copy it to keep it across a setState.
    const AsyncValue<T>& state() const
    {
        if (!element_)
            throw StateError(QStringLiteral("notifier used after its provider was disposed"));
        return element_->current();
    }
    void setState(AsyncValue<T> next)
    {
        if (element_)
            element_->replace(std::move(next));
    }
    void setData(T value) { setState(AsyncValue<T>::data(std::move(value))); }

    const Ref& ref() const { return ref_; }
    bool mounted() const { return element_ != nullptr; }

private:
    template<typename N>
    friend class AsyncNotifierElement;
    AsyncElement<T>* element_ = nullptr;
    Ref ref_;
};

template<typename N>
class AsyncNotifierElement final : public AsyncElement<typename N::Data> {
    using T = typename N::Data;

public:
    AsyncNotifierElement(ProviderContainer& c, std::shared_ptr<N> notifier)
        : AsyncElement<T>(c,
                          [raw = notifier.get()](Ref ref) {
                              AsyncNotifier<T>& n = *raw;
                              n.ref_ = ref;
                              return raw->build(std::move(ref));
                          }),
          notifier_(std::move(notifier))
    {
        static_cast<AsyncNotifier<T>&>(*notifier_).element_ = this;
    }
    const std::shared_ptr<N>& notifier() const { return notifier_; }

protected:
    void onDisposed() override
    {
        static_cast<AsyncNotifier<T>&>(*notifier_).element_ = nullptr;
        AsyncElement<T>::onDisposed();
    }

private:
    std::shared_ptr<N> notifier_;
};

template<typename N>
class AsyncNotifierProvider : public detail::PlainDefinition<AsyncNotifierProvider<N>, AsyncNotifierElement<N>, AsyncNotifierElement<N>,
                                                             std::function<std::shared_ptr<N>()>> {
public:
    using Value = AsyncValue<typename N::Data>;
    using Data = typename N::Data;
    using Factory = std::function<std::shared_ptr<N>()>;

    explicit AsyncNotifierProvider(Factory factory = [] { return std::make_shared<N>(); }, Lifetime lifetime = Lifetime::keepAlive())
        : detail::PlainDefinition<AsyncNotifierProvider, AsyncNotifierElement<N>, AsyncNotifierElement<N>, Factory>(std::move(factory),
                                                                                                                  lifetime) {}

    std::unique_ptr<AsyncNotifierElement<N>> createElement(ProviderContainer& c) const
    {
        return std::make_unique<AsyncNotifierElement<N>>(c, this->maker()());
    }
};

template<typename N, typename K>
class AsyncNotifierProviderFamily
    : public detail::FamilyDefinition<AsyncNotifierProviderFamily<N, K>, K, AsyncNotifierElement<N>, AsyncNotifierElement<N>,
                                      std::function<std::shared_ptr<N>(const K&)>> {
public:
    using Value = AsyncValue<typename N::Data>;
    using Data = typename N::Data;
    using Factory = std::function<std::shared_ptr<N>(const K&)>;

    explicit AsyncNotifierProviderFamily(Factory factory = [](const K& key) { return makeNotifier<N>(key); },
                                         Lifetime lifetime = Lifetime::disposeWhenUnused())
        : detail::FamilyDefinition<AsyncNotifierProviderFamily, K, AsyncNotifierElement<N>, AsyncNotifierElement<N>, Factory>(
              std::move(factory), lifetime) {}

    std::unique_ptr<AsyncNotifierElement<N>> createElement(ProviderContainer& c, const K& key) const
    {
        return std::make_unique<AsyncNotifierElement<N>>(c, this->maker()(key));
    }
};

// --- templates that need the element types ---

template<typename P>
auto Ref::watchFuture(const P& provider) const
{
    detail::Scope& scope = live();
    ProviderContainer& c = *scope.container;
    auto& dep = detail::elementOf(c, provider);
    c.ensureFresh(dep);
    if (dep.building_)
        throw StateError(QStringLiteral("provider cycle: a provider watches itself"));
    auto edge = std::make_unique<detail::GenerationEdge>();
    edge->dep = &dep;
    edge->dependent = scope.element;
    scope.element->addEdge(edge.get());
    scope.edges.push_back(std::move(edge));
    c.raiseDepth(*scope.element, dep.depth_ + 1);
    return detail::noteHandedOn(std::weak_ptr<detail::Scope>(scope_), dep.future());
}

template<typename P>
auto Ref::readFuture(const P& provider) const
{
    return live().container->future(provider);
}

template<typename P>
auto ProviderContainer::future(const P& provider)
{
    auto& dep = detail::elementOf(*this, provider);
    ensureFresh(dep);
    using V = typename std::decay_t<decltype(dep)>::Value;
    Subscription hold = dep.listen([](const V*, const V&) {}, {});
    return detail::holdWhileAwaiting(std::move(hold), dep.future());
}

template<typename P>
auto ProviderContainer::notifier(const P& provider)
{
    auto& e = detail::elementOf(*this, provider);
    ensureFresh(e);
    return e.notifier();
}

} // namespace quillory
