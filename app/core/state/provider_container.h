#pragma once

// The reactive state container: it owns the state of every provider, builds
// providers on first use, rebuilds dependants when what they watch changes
// and tells listeners, all synchronously on the event-loop thread.
// Declaring providers: see core/state/providers.h. In short:
//
//   ProviderContainer container;                                  // the application's one
//   ProviderContainer test({.overrides = {clockProvider.overrideWithValue(c)},
//                           .scheduler = &fakeScheduler});         // a test's own
//   auto doc = container.read(activeDocumentProvider);
//   Subscription s = container.listen(workspaceProvider, [](const Ptr<WorkspaceState>* previous,
//                                                           const Ptr<WorkspaceState>& next) { ... });
//   Watch w(container, sessionProvider(threadId), [this](const Ptr<SessionState>& s) { show(s); });
//
// Inside a build, Ref: watch (rebuild on change), read, listen, select,
// invalidate, onDispose, keepAlive, mounted, token (cancelled when this build
// is superseded or disposed) and delay on the container's scheduler.
//
// Order: when a state is replaced by another object, every provider that
// watches it rebuilds once, lowest first (a diamond rebuilds its bottom
// once); then listeners run, in dependency order, once per change. A state
// replaced by the same object notifies nobody.
//
// Failures: a build that throws is retried after 200, 400, 800, 1600, 3200 ms
// and then every 6400 ms, at most 10 times, while the provider is alive; an
// asynchronous provider reads as loading with the error kept meanwhile.
// Program errors (isProgramError) are not retried, nor are errors that came
// from a watched provider (that one retries itself).

#include "core/async/async.h"
#include "core/state/app_exception.h"
#include "core/state/async_value.h"
#include "core/state/identity.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <unordered_map>
#include <vector>

namespace quillory {

class ProviderContainer;
class Ref;
class ElementBase;
template<typename V>
class ValueElement;

// What happens to a provider (or a family member) nobody listens to.
struct Lifetime {
    bool autoDispose = false;
    // With autoDispose: how long it stays after its last listener left.
    std::int64_t disposeDelayMs = 0;
    // With a delay, for family members: how many of one family may wait it
    // out at once; one more sends the member that has waited longest at
    // once (0: no bound). What nobody shows then costs a bounded room
    // however many members came and went within the delay.
    std::size_t keepAtMost = 0;

    static Lifetime keepAlive() { return {}; }
    static Lifetime disposeWhenUnused(std::int64_t delayMs = 0, std::size_t keepAtMost = 0)
    {
        return {true, delayMs, keepAtMost};
    }
};

// Replaces a provider or family in one container (tests).
struct Override {
    const void* target = nullptr;
    std::shared_ptr<const void> replacement;
};

struct ContainerOptions {
    std::vector<Override> overrides = {};
    // Timers of retries and delayed disposal; null: the system scheduler.
    Scheduler* scheduler = nullptr;
};

namespace detail {

struct Scope;

// The element's life as seen by handles that may outlive it.
struct ElementLife {
    ElementBase* element = nullptr;
};

// One watch of `dep` by `dependent` (a build scope).
struct Edge {
    virtual ~Edge() = default;
    // Asked when dep changed: does the dependent need to rebuild?
    virtual bool triggered() = 0;
    ElementBase* dep = nullptr;
    ElementBase* dependent = nullptr;
    Edge* prev = nullptr;
    Edge* next = nullptr;
};

struct ListenerNodeBase {
    virtual ~ListenerNodeBase() = default;
    // Calls the listener when it has not seen the element's current version.
    virtual void notify(ElementBase& element) = 0;
    bool active = true;
    bool linked = false;
    std::uint64_t seenVersion = 0;
    std::list<std::shared_ptr<ListenerNodeBase>>::iterator self;
};

// Everything one build registered; ends when the element rebuilds or is disposed.
struct Scope {
    ElementBase* element = nullptr;
    ProviderContainer* container = nullptr;
    bool alive = true;
    std::vector<std::unique_ptr<Edge>> edges;
    std::vector<std::function<void()>> onDispose;
    std::vector<std::shared_ptr<void>> subscriptions; // Subscription objects, type-erased
    std::vector<std::exception_ptr> rethrown;          // errors handed on from watched providers
    int holds = 0;
    CancelSource cancel;
};

} // namespace detail

// Ends a listener when destroyed (or reset()).
class Subscription {
public:
    Subscription() = default;
    Subscription(std::shared_ptr<detail::ElementLife> life, std::shared_ptr<detail::ListenerNodeBase> node)
        : life_(std::move(life)), node_(std::move(node)) {}
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            life_ = std::move(other.life_);
            node_ = std::move(other.node_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset();
    bool isActive() const { return node_ && node_->active && life_ && life_->element; }

private:
    std::shared_ptr<detail::ElementLife> life_;
    std::shared_ptr<detail::ListenerNodeBase> node_;
};

// Keeps an auto-disposed provider alive until released (close() or
// destruction) or until the provider rebuilds, whichever comes first.
class KeepAlive {
public:
    KeepAlive() = default;
    explicit KeepAlive(std::weak_ptr<detail::Scope> scope) : scope_(std::move(scope)) {}
    KeepAlive(KeepAlive&& other) noexcept = default;
    KeepAlive& operator=(KeepAlive&& other) noexcept
    {
        if (this != &other) {
            close();
            scope_ = std::move(other.scope_);
        }
        return *this;
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;
    ~KeepAlive() { close(); }
    void close();

private:
    std::weak_ptr<detail::Scope> scope_;
};

struct ListenOptions {
    // Call the listener at once with the current value (previous: null).
    bool fireImmediately = false;
    // Called when a plain provider's build fails; asynchronous providers
    // report failures inside their AsyncValue instead.
    std::function<void(std::exception_ptr)> onError;
};

class ElementBase {
public:
    explicit ElementBase(ProviderContainer& container);
    virtual ~ElementBase();
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    ProviderContainer& container() const { return container_; }
    bool hasSubscribers() const { return dependentsHead_ != nullptr || !listeners_.empty(); }
    bool hasHolds() const { return scope_ && scope_->holds > 0; }
    bool isDisposed() const { return disposed_; }
    std::uint64_t version() const { return version_; }
    std::uint64_t generation() const { return generation_; }
    int retryCount() const { return retryCount_; }
    const std::shared_ptr<detail::ElementLife>& life() const { return life_; }
    const Lifetime& lifetime() const { return lifetime_; }
    void setLifetime(Lifetime lifetime) { lifetime_ = lifetime; }
    // The members of one family share the bound of Lifetime::keepAtMost.
    void setFamily(const void* family) { family_ = family; }
    // Runs `before` when the element leaves the container, then the usual removal.
    void chainDetach(std::function<void()> before)
    {
        detach_ = [before = std::move(before), after = std::move(detach_)] {
            before();
            if (after)
                after();
        };
    }

protected:
    friend class ProviderContainer;
    friend class Ref;
    friend class Subscription;
    friend class KeepAlive;
    template<typename V>
    friend class ValueElement;

    // Runs the build in a fresh scope (the old one has ended).
    virtual void performBuild(Ref& ref) = 0;
    // Runs listeners that have not seen the current version.
    void notifyListeners();
    virtual void onDisposed() {}

    // The value changed (another object): dependants and listeners are told.
    void markChanged();
    // A build failed with this error; decides about a retry.
    bool shouldRetry(const std::exception_ptr& error) const;
    void scheduleRetry();
    std::int64_t nextRetryDelayMs() const;

    void addEdge(detail::Edge* edge);
    void removeEdge(detail::Edge* edge);
    // Someone uses it again: no longer on its way out.
    void stopWaiting();
    Subscription addListener(std::shared_ptr<detail::ListenerNodeBase> node);
    void removeListener(detail::ListenerNodeBase* node);

    ProviderContainer& container_;
    std::shared_ptr<detail::ElementLife> life_;
    std::shared_ptr<detail::Scope> scope_;
    detail::Edge* dependentsHead_ = nullptr;
    std::list<std::shared_ptr<detail::ListenerNodeBase>> listeners_;
    Lifetime lifetime_;
    int depth_ = 0;
    std::uint64_t version_ = 0;
    std::uint64_t generation_ = 0;
    int retryCount_ = 0;
    bool dirty_ = false;
    bool queued_ = false;
    bool building_ = false;
    bool mounted_ = false;
    bool disposed_ = false;
    bool pendingNotify_ = false;
    bool retrying_ = false;
    TimerHandle retryTimer_;
    TimerHandle disposeTimer_;
    const void* family_ = nullptr;
    // Its place among its family's members waiting to be disposed, while it waits.
    std::optional<std::list<ElementBase*>::iterator> waitingAt_;
    std::function<void()> detach_; // removes the element from its container slot
};

// A handle on the current build of one provider. Cheap to copy; coroutines
// take it by value. After the build was superseded or disposed, mounted() is
// false and watch/read/listen throw Cancelled.
class Ref {
public:
    Ref() = default;
    explicit Ref(std::shared_ptr<detail::Scope> scope) : scope_(std::move(scope)) {}

    template<typename P>
    auto watch(const P& provider) const;
    template<typename P>
    auto read(const P& provider) const;
    // Awaits the data of an asynchronous provider and rebuilds this one when
    // that provider starts a new build (not when its data arrives).
    template<typename P>
    auto watchFuture(const P& provider) const;
    template<typename P>
    auto readFuture(const P& provider) const;
    template<typename P, typename F>
    void listen(const P& provider, F listener, ListenOptions options = {}) const;
    template<typename P>
    auto notifier(const P& provider) const;
    template<typename P>
    void invalidate(const P& provider) const;
    void invalidateSelf() const;

    void onDispose(std::function<void()> fn) const;
    [[nodiscard]] KeepAlive keepAlive() const;

    bool mounted() const { return scope_ && scope_->alive; }
    // Cancelled when this build is superseded or the provider is disposed.
    CancelToken token() const;
    Scheduler& scheduler() const;
    ProviderContainer& container() const;
    // Sleeps on the container's scheduler; Cancelled when this build ends.
    Task<> delay(std::int64_t ms) const;

private:
    friend class ProviderContainer;
    detail::Scope& live() const;
    std::shared_ptr<detail::Scope> scope_;
};

class ProviderContainer {
public:
    explicit ProviderContainer(ContainerOptions options = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template<typename P>
    auto read(const P& provider);
    // listener(const V* previous, const V& next); previous is null on the first call.
    template<typename P, typename F>
    [[nodiscard]] Subscription listen(const P& provider, F listener, ListenOptions options = {});
    // The data of an asynchronous provider, kept alive while awaited.
    template<typename P>
    auto future(const P& provider);
    template<typename P>
    auto notifier(const P& provider);
    template<typename P>
    void invalidate(const P& provider);
    // True when the provider (or family member) currently has state here.
    template<typename P>
    bool exists(const P& provider);

    Scheduler& scheduler() const { return *scheduler_; }
    // True while the container itself is being destroyed: an onDispose then
    // stops the work under way rather than letting it finish, since nobody
    // is left to take its result.
    bool isEnding() const { return tearingDown_; }

    // --- used by provider definitions ---
    const void* overrideFor(const void* target) const;
    ElementBase* findElement(const void* id) const;
    // Takes the element; id null: a family member, found through its family.
    ElementBase& insertElement(const void* id, std::unique_ptr<ElementBase> element);
    template<typename Store>
    Store& familyStore(const void* family);

    void rebuild(ElementBase& element, bool fromRetry = false);
    void ensureFresh(ElementBase& element);
    void invalidateElement(ElementBase& element);
    void scheduleDisposeCheck(ElementBase& element);
    void mount(ElementBase& element);

    // Defers propagation to the end of the outermost batch.
    class Batch {
    public:
        explicit Batch(ProviderContainer& c) : c_(c) { ++c_.batchDepth_; }
        ~Batch()
        {
            if (--c_.batchDepth_ == 0)
                c_.flush(); // never throws: listener failures are logged
        }

    private:
        ProviderContainer& c_;
    };

private:
    friend class ElementBase;
    friend class Ref;
    void enqueue(ElementBase& element);
    void flush();
    void endScope(ElementBase& element);
    void dispose(ElementBase& element);
    void raiseDepth(ElementBase& element, int depth);
    // Lists a member that starts waiting out its delay, and sends the
    // longest waiting ones of its family beyond their bound.
    void startWaiting(ElementBase& element);
    void disposeAfter(ElementBase& element, std::int64_t delayMs);
    void stopWaiting(ElementBase& element);

    struct QueueEntry {
        int depth;
        std::uint64_t seq;
        ElementBase* element;
        bool operator>(const QueueEntry& o) const { return depth != o.depth ? depth > o.depth : seq > o.seq; }
    };

    std::unordered_map<const void*, Override> overrides_;
    Scheduler* scheduler_;
    std::unordered_map<const void*, std::unique_ptr<ElementBase>> elements_;
    std::unordered_map<const void*, std::shared_ptr<void>> families_;
    // Per family with a bound: its members waiting to be disposed, longest waiting first.
    std::unordered_map<const void*, std::list<ElementBase*>> waiting_;
    std::priority_queue<QueueEntry, std::vector<QueueEntry>, std::greater<QueueEntry>> queue_;
    std::vector<ElementBase*> changed_;
    std::vector<std::function<void()>> graveyard_;
    std::uint64_t seq_ = 0;
    int batchDepth_ = 0;
    bool flushing_ = false;
    bool tearingDown_ = false;
};

// --- typed elements ---

namespace detail {

template<typename V>
struct ListenerNode final : ListenerNodeBase {
    std::function<void(const V*, const V&)> fn;
    std::function<void(std::exception_ptr)> onError;
    std::optional<V> last;
    std::exception_ptr lastError;
    void notify(ElementBase& element) override;
};

template<typename V>
struct ValueEdge final : Edge {
    bool triggered() override { return true; }
};

} // namespace detail

template<typename V>
class ValueElement : public ElementBase {
public:
    using ElementBase::ElementBase;
    using Value = V;

    bool hasValue() const { return value_.has_value() && !error_; }
    std::exception_ptr error() const { return error_; }
    // The value; rethrows the build's error.
    const V& get() const
    {
        if (error_)
            std::rethrow_exception(error_);
        if (!value_)
            throw StateError(QStringLiteral("provider read before its build finished"));
        return *value_;
    }
    const std::optional<V>& rawValue() const { return value_; }

    // Replaces the value; notifies only when it is another object.
    void set(V next)
    {
        if (value_ && !error_ && sameState(*value_, next))
            return;
        value_.emplace(std::move(next));
        error_ = nullptr;
        ++version_;
        markChanged();
    }
    void setError(std::exception_ptr error)
    {
        if (error_ == error)
            return;
        error_ = std::move(error);
        ++version_;
        markChanged();
    }

    Subscription listen(std::function<void(const V*, const V&)> fn, ListenOptions options)
    {
        auto node = std::make_shared<detail::ListenerNode<V>>();
        node->fn = std::move(fn);
        node->onError = std::move(options.onError);
        node->seenVersion = version_;
        if (hasValue())
            node->last = *value_;
        else
            node->lastError = error_;
        auto raw = node.get();
        Subscription sub = addListener(std::move(node));
        if (options.fireImmediately) {
            if (hasValue()) {
                const V current = *value_;
                raw->fn(nullptr, current);
            } else if (error_ && raw->onError) {
                raw->onError(error_);
            }
        }
        return sub;
    }

protected:
    std::optional<V> value_;
    std::exception_ptr error_;
};

namespace detail {

template<typename V>
void ListenerNode<V>::notify(ElementBase& base)
{
    auto& element = static_cast<ValueElement<V>&>(base);
    if (!active || seenVersion == element.version())
        return;
    seenVersion = element.version();
    if (element.error()) {
        if (element.error() != lastError) {
            lastError = element.error();
            if (onError)
                onError(lastError);
        }
        return;
    }
    lastError = nullptr;
    const std::optional<V>& now = element.rawValue();
    if (!now || (last && sameState(*last, *now)))
        return;
    std::optional<V> previous = std::exchange(last, *now);
    const V current = *now; // the listener may replace the state while running
    fn(previous ? &*previous : nullptr, current);
}

// A watch through select(): triggers only when the selected part changes.
template<typename V, typename S>
struct SelectEdge final : Edge {
    std::function<S(const V&)> selector;
    std::optional<S> last;
    bool triggered() override
    {
        auto& element = static_cast<ValueElement<V>&>(*dep);
        if (!element.hasValue())
            return true;
        S now = selector(element.get());
        if (last && sameState(*last, now))
            return false;
        last.emplace(std::move(now));
        return true;
    }
};

// A watch of an asynchronous provider's future: triggers on a new build only.
struct GenerationEdge final : Edge {
    std::uint64_t seen = 0;
    bool triggered() override
    {
        if (dep->generation() == seen)
            return false;
        seen = dep->generation();
        return true;
    }
};

} // namespace detail

// --- provider expression plumbing ---

// A provider watched through a selector: ref.watch(p.select(fn)).
template<typename P, typename F>
struct Selected {
    P provider;
    F selector;
    using Source = typename P::Value;
    using Value = std::decay_t<std::invoke_result_t<F, const Source&>>;
};

namespace detail {

template<typename P>
struct IsSelected : std::false_type {};
template<typename P, typename F>
struct IsSelected<Selected<P, F>> : std::true_type {};

template<typename P>
auto& elementOf(ProviderContainer& c, const P& p)
{
    return p.element(c);
}

} // namespace detail

// --- Ref templates ---

template<typename P>
auto Ref::watch(const P& provider) const
{
    detail::Scope& scope = live();
    ProviderContainer& c = *scope.container;
    if constexpr (detail::IsSelected<P>::value) {
        using V = typename P::Source;
        using S = typename P::Value;
        auto& dep = detail::elementOf(c, provider.provider);
        c.ensureFresh(dep);
        if (dep.building_)
            throw StateError(QStringLiteral("provider cycle: a provider watches itself"));
        auto edge = std::make_unique<detail::SelectEdge<V, S>>();
        edge->selector = provider.selector;
        edge->dep = &dep;
        edge->dependent = scope.element;
        try {
            S selected = provider.selector(dep.get());
            edge->last = selected;
            scope.element->addEdge(edge.get());
            scope.edges.push_back(std::move(edge));
            c.raiseDepth(*scope.element, dep.depth_ + 1);
            return selected;
        } catch (...) {
            scope.element->addEdge(edge.get());
            scope.edges.push_back(std::move(edge));
            c.raiseDepth(*scope.element, dep.depth_ + 1);
            scope.rethrown.push_back(std::current_exception());
            throw;
        }
    } else {
        auto& dep = detail::elementOf(c, provider);
        c.ensureFresh(dep);
        if (dep.building_)
            throw StateError(QStringLiteral("provider cycle: a provider watches itself"));
        bool already = false;
        for (const auto& e : scope.edges)
            if (e->dep == &dep && dynamic_cast<detail::ValueEdge<typename std::decay_t<decltype(dep)>::Value>*>(e.get()))
                already = true;
        if (!already) {
            auto edge = std::make_unique<detail::ValueEdge<typename std::decay_t<decltype(dep)>::Value>>();
            edge->dep = &dep;
            edge->dependent = scope.element;
            scope.element->addEdge(edge.get());
            scope.edges.push_back(std::move(edge));
            c.raiseDepth(*scope.element, dep.depth_ + 1);
        }
        if (dep.error())
            scope.rethrown.push_back(dep.error());
        return dep.get();
    }
}

template<typename P>
auto Ref::read(const P& provider) const
{
    detail::Scope& scope = live();
    return scope.container->read(provider);
}

template<typename P, typename F>
void Ref::listen(const P& provider, F listener, ListenOptions options) const
{
    detail::Scope& scope = live();
    auto sub = std::make_shared<Subscription>(scope.container->listen(provider, std::move(listener), std::move(options)));
    scope.subscriptions.push_back(std::move(sub));
}

template<typename P>
auto Ref::notifier(const P& provider) const
{
    return live().container->notifier(provider);
}

template<typename P>
void Ref::invalidate(const P& provider) const
{
    live().container->invalidate(provider);
}

// --- ProviderContainer templates ---

template<typename P>
auto ProviderContainer::read(const P& provider)
{
    if constexpr (detail::IsSelected<P>::value) {
        auto& dep = detail::elementOf(*this, provider.provider);
        ensureFresh(dep);
        auto out = provider.selector(dep.get());
        scheduleDisposeCheck(dep);
        return out;
    } else {
        auto& dep = detail::elementOf(*this, provider);
        ensureFresh(dep);
        auto out = dep.get();
        scheduleDisposeCheck(dep);
        return out;
    }
}

template<typename P, typename F>
Subscription ProviderContainer::listen(const P& provider, F listener, ListenOptions options)
{
    if constexpr (detail::IsSelected<P>::value) {
        using V = typename P::Source;
        using S = typename P::Value;
        auto& dep = detail::elementOf(*this, provider.provider);
        ensureFresh(dep);
        auto last = std::make_shared<std::optional<S>>();
        if (dep.hasValue())
            last->emplace(provider.selector(dep.get()));
        auto selector = provider.selector;
        const bool fire = options.fireImmediately;
        options.fireImmediately = false;
        Subscription sub = dep.listen(
            [selector, last, listener = std::move(listener)](const V*, const V& next) mutable {
                S now = selector(next);
                if (*last && sameState(**last, now))
                    return;
                std::optional<S> previous = std::exchange(*last, now);
                listener(previous ? &*previous : nullptr, now);
            },
            std::move(options));
        if (fire && *last) {
            const S current = **last;
            listener(nullptr, current);
        }
        return sub;
    } else {
        auto& dep = detail::elementOf(*this, provider);
        ensureFresh(dep);
        return dep.listen(std::move(listener), std::move(options));
    }
}

template<typename P>
void ProviderContainer::invalidate(const P& provider)
{
    if constexpr (requires { provider.invalidateIn(*this); }) {
        provider.invalidateIn(*this);
    } else if (auto* e = provider.find(*this)) {
        invalidateElement(*e);
    }
}

template<typename P>
bool ProviderContainer::exists(const P& provider)
{
    return provider.find(*this) != nullptr;
}

template<typename Store>
Store& ProviderContainer::familyStore(const void* family)
{
    auto& slot = families_[family];
    if (!slot)
        slot = std::make_shared<Store>();
    return *static_cast<Store*>(slot.get());
}

// A view's subscription: calls fn with the current value at once (the first
// paint) and on every change, until the Watch is destroyed.
//
//   watch_ = Watch(container, workspaceProvider, [this](const Ptr<WorkspaceState>& s) { rebuild(s); });
class Watch {
public:
    Watch() = default;
    template<typename P, typename F>
    Watch(ProviderContainer& container, const P& provider, F fn, std::function<void(std::exception_ptr)> onError = {})
    {
        ListenOptions options;
        options.fireImmediately = true;
        options.onError = std::move(onError);
        sub_ = container.listen(
            provider, [fn = std::move(fn)](const auto*, const auto& next) mutable { fn(next); }, std::move(options));
    }
    void reset() { sub_.reset(); }
    bool isActive() const { return sub_.isActive(); }

private:
    Subscription sub_;
};

} // namespace quillory
