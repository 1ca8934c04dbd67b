/*
 * Carries changes through the provider graph. A changed element marks its dependants dirty and
 * queues them by depth; when the outermost Batch ends, flush rebuilds from that queue until it is
 * empty, then calls listeners, and repeats if they caused more changes. Edges, subscriptions,
 * holds and the cancel token belong to the Scope of one build, and rebuild ends the old Scope
 * before it starts the next. Elements that lose their last user go through scheduleDisposeCheck,
 * which leaves the removal to a timer.
 */
#include "core/state/provider_container.h"

#include <QDebug>

#include <algorithm>

namespace quillory {

namespace {

// Retry schedule: 200, 400, 800, 1600, 3200 ms, then every 6400 ms.
constexpr int kMaxRetries = 10;
constexpr std::int64_t kFirstRetryMs = 200;
constexpr std::int64_t kLongestRetryMs = 6400;

} // namespace

// --- Subscription / KeepAlive ---

void Subscription::reset()
{
    if (node_) {
        // The flag is what silences the listener: a snapshot in notifyListeners may still hold
        // this node after it is unlinked.
        node_->active = false;
        if (life_ && life_->element)
            life_->element->removeListener(node_.get());
    }
    node_.reset();
    life_.reset();
}

void KeepAlive::close()
{
    if (auto scope = scope_.lock()) {
        // endScope clears alive and holds, so a handle left over from an earlier build changes
        // nothing in the current one.
        if (scope->alive && scope->holds > 0) {
            --scope->holds;
            if (scope->holds == 0 && scope->element)
                scope->container->scheduleDisposeCheck(*scope->element);
        }
    }
    scope_.reset();
}

// --- ElementBase ---

ElementBase::ElementBase(ProviderContainer& container)
    : container_(container), life_(std::make_shared<detail::ElementLife>())
{
    life_->element = this;
}

ElementBase::~ElementBase() { life_->element = nullptr; }

void ElementBase::markChanged()
{
    if (disposed_)
        return;
    // Outside another batch this destructor runs the flush, so everything below has to be queued
    // while it lives.
    ProviderContainer::Batch batch(container_);
    if (!pendingNotify_) {
        pendingNotify_ = true;
        container_.changed_.push_back(this);
    }
    // triggered() is asked once per change, as select and generation edges record what they have
    // just seen and would answer false a second time.
    for (detail::Edge* e = dependentsHead_; e; e = e->next)
        if (e->triggered())
            container_.enqueue(*e->dependent);
}

void ElementBase::notifyListeners()
{
    if (listeners_.empty())
        return;
    // A snapshot: listeners may end themselves or others, or add new ones.
    std::vector<std::shared_ptr<detail::ListenerNodeBase>> snapshot(listeners_.begin(), listeners_.end());
    // A copy of the shared pointer, since a listener may destroy this element and life_ with it;
    // keep->element is null from then on.
    const auto keep = life_;
    for (auto& node : snapshot) {
        if (!keep->element)
            return;
        if (!node->active)
            continue;
        try {
            node->notify(*this);
        } catch (...) {
            qWarning("Quillory: a state listener failed: %s", qPrintable(errorText(std::current_exception())));
        }
    }
}

bool ElementBase::shouldRetry(const std::exception_ptr& error) const
{
    if (!error || disposed_ || retryCount_ >= kMaxRetries)
        return false;
    if (isProgramError(error) || isCancellation(error))
        return false;
    // exception_ptr compares by exception object, so this matches the very error a watched
    // provider handed on, not a new one with the same text.
    if (scope_) {
        for (const auto& handedOn : scope_->rethrown)
            if (handedOn == error)
                return false;
    }
    return true;
}

std::int64_t ElementBase::nextRetryDelayMs() const
{
    // With retryCount_ 3 the delay doubles three times, 200 to 1600. From 5 on the loop stops at
    // 6400, so a high count cannot overflow it.
    std::int64_t delay = kFirstRetryMs;
    for (int i = 0; i < retryCount_ && delay < kLongestRetryMs; ++i)
        delay *= 2;
    return std::min(delay, kLongestRetryMs);
}

void ElementBase::scheduleRetry()
{
    const std::int64_t delay = nextRetryDelayMs();
    // The count rises when the timer fires, and fromRetry makes rebuild keep it. A rebuild for
    // another reason sets it back to 0 and cancels this timer.
    retryTimer_ = container_.scheduler().start(delay, [this] {
        ++retryCount_;
        container_.rebuild(*this, /*fromRetry=*/true);
    });
}

void ElementBase::addEdge(detail::Edge* edge)
{
    // `this` is the dependent; the edge hangs on its dependency's list.
    ElementBase* dep = edge->dep;
    edge->next = dep->dependentsHead_;
    edge->prev = nullptr;
    if (dep->dependentsHead_)
        dep->dependentsHead_->prev = edge;
    dep->dependentsHead_ = edge;
    // A new dependant counts as use, so a disposal already timed for the dependency is called off.
    dep->stopWaiting();
    // Starts from the present generation, so only a later build of the dependency triggers this
    // edge.
    if (auto* g = dynamic_cast<detail::GenerationEdge*>(edge))
        g->seen = dep->generation_;
}

void ElementBase::stopWaiting() { container_.stopWaiting(*this); }

void ElementBase::removeEdge(detail::Edge* edge)
{
    ElementBase* dep = edge->dep;
    if (edge->prev)
        edge->prev->next = edge->next;
    else if (dep->dependentsHead_ == edge)
        dep->dependentsHead_ = edge->next;
    if (edge->next)
        edge->next->prev = edge->prev;
    edge->prev = edge->next = nullptr;
}

Subscription ElementBase::addListener(std::shared_ptr<detail::ListenerNodeBase> node)
{
    listeners_.push_back(node);
    // List iterators stay valid while other nodes come and go, so removal needs no search.
    node->self = std::prev(listeners_.end());
    node->linked = true;
    stopWaiting();
    return Subscription(life_, std::move(node));
}

void ElementBase::removeListener(detail::ListenerNodeBase* node)
{
    if (node->linked) {
        node->linked = false;
        listeners_.erase(node->self);
    }
    container_.scheduleDisposeCheck(*this);
}

// --- Ref ---

detail::Scope& Ref::live() const
{
    // A coroutine that resumes after its build was superseded unwinds from here through Cancelled.
    if (!scope_ || !scope_->alive)
        throw Cancelled();
    return *scope_;
}

void Ref::invalidateSelf() const
{
    detail::Scope& scope = live();
    scope.container->invalidateElement(*scope.element);
}

void Ref::onDispose(std::function<void()> fn) const { live().onDispose.push_back(std::move(fn)); }

KeepAlive Ref::keepAlive() const
{
    detail::Scope& scope = live();
    ++scope.holds;
    scope.element->stopWaiting();
    return KeepAlive(scope_);
}

CancelToken Ref::token() const
{
    // A Ref without a scope gets a token from a source that is not cancelled here. A Ref whose
    // build has ended does not throw as live() would, but returns a token that is already
    // cancelled.
    if (!scope_) {
        static CancelSource never;
        return never.token();
    }
    return scope_->cancel.token();
}

Scheduler& Ref::scheduler() const
{
    if (!scope_)
        return Scheduler::system();
    return scope_->container->scheduler();
}

ProviderContainer& Ref::container() const { return *live().container; }

Task<> Ref::delay(std::int64_t ms) const { return quillory::delay(ms, token(), scheduler()); }

// --- ProviderContainer ---

ProviderContainer::ProviderContainer(ContainerOptions options)
    : scheduler_(options.scheduler ? options.scheduler : &Scheduler::system())
{
    for (auto& o : options.overrides)
        overrides_[o.target] = std::move(o);
}

ProviderContainer::~ProviderContainer()
{
    // Set first: from here on rebuild, flush and dispose checks return at once, so ending the
    // scopes below starts no new work.
    tearingDown_ = true;
    // Dependants first, so that an onDispose still finds what it depends on.
    std::vector<ElementBase*> all;
    for (auto& [id, e] : elements_)
        all.push_back(e.get());
    // Family members are in elements_ too (see insertElement).
    std::sort(all.begin(), all.end(), [](ElementBase* a, ElementBase* b) { return a->depth_ > b->depth_; });
    for (ElementBase* e : all)
        endScope(*e);
    for (ElementBase* e : all) {
        e->disposed_ = true;
        e->onDisposed();
    }
    elements_.clear();
    families_.clear();
}

const void* ProviderContainer::overrideFor(const void* target) const
{
    const auto it = overrides_.find(target);
    return it == overrides_.end() ? nullptr : it->second.replacement.get();
}

ElementBase* ProviderContainer::findElement(const void* id) const
{
    const auto it = elements_.find(id);
    return it == elements_.end() ? nullptr : it->second.get();
}

ElementBase& ProviderContainer::insertElement(const void* id, std::unique_ptr<ElementBase> element)
{
    ElementBase& e = *element;
    // A family member has no id of its own, so its address serves as the key, unique while it
    // lives.
    if (!id)
        id = &e;
    auto [it, inserted] = elements_.emplace(id, std::move(element));
    Q_ASSERT(inserted);
    (void)inserted;
    e.detach_ = [this, id] { elements_.erase(id); };
    return e;
}

void ProviderContainer::mount(ElementBase& element)
{
    if (element.mounted_)
        return;
    // Set before the build, so mounting the same element again from inside that build returns at
    // once.
    element.mounted_ = true;
    Batch batch(*this);
    rebuild(element);
    scheduleDisposeCheck(element);
}

void ProviderContainer::enqueue(ElementBase& element)
{
    // dirty_ asks for the rebuild, while queued_ keeps the element to one queue entry. Among equal
    // depths, seq_ keeps the order of arrival.
    element.dirty_ = true;
    if (element.queued_)
        return;
    element.queued_ = true;
    queue_.push({element.depth_, seq_++, &element});
}

// Keeps each dependant deeper than what it watches. If B (1) is watched by C (2) and starts to
// watch D (3), B becomes 4 and C 5. The recursion relies on the edges forming no cycle.
void ProviderContainer::raiseDepth(ElementBase& element, int depth)
{
    if (element.depth_ >= depth)
        return;
    element.depth_ = depth;
    for (detail::Edge* e = element.dependentsHead_; e; e = e->next)
        raiseDepth(*e->dependent, depth + 1);
}

void ProviderContainer::endScope(ElementBase& element)
{
    // Moved out first, so a nested call finds no scope and returns, and the holds of this build
    // stop counting.
    auto scope = std::move(element.scope_);
    if (!scope)
        return;
    scope->alive = false;
    scope->holds = 0;
    for (auto& edge : scope->edges) {
        ElementBase* dep = edge->dep;
        element.removeEdge(edge.get());
        // On a rebuild this may start the dependency's disposal timer; watching it again in the
        // new build cancels that through addEdge.
        if (!tearingDown_)
            scheduleDisposeCheck(*dep);
    }
    scope->edges.clear();
    scope->subscriptions.clear();
    scope->cancel.cancel();
    // Callbacks run after the token is cancelled and with alive false, so a Ref of this build
    // throws Cancelled if they watch or read through it. One that throws does not stop the rest.
    auto callbacks = std::move(scope->onDispose);
    for (auto& fn : callbacks) {
        try {
            fn();
        } catch (...) {
            qWarning("Quillory: an onDispose callback failed: %s", qPrintable(errorText(std::current_exception())));
        }
    }
    scope->element = nullptr;
}

void ProviderContainer::rebuild(ElementBase& element, bool fromRetry)
{
    if (element.disposed_ || tearingDown_)
        return;
    // Declared before done, so it is destroyed after it: building_ is false again by the time a
    // flush starts from here.
    Batch batch(*this);
    // Cleared before the build, so an invalidation raised during it stays set and leads to another
    // rebuild.
    element.dirty_ = false;
    if (!fromRetry) {
        element.retryCount_ = 0;
        element.retryTimer_.cancel();
    }
    element.retrying_ = fromRetry;
    endScope(element);
    auto scope = std::make_shared<detail::Scope>();
    scope->element = &element;
    scope->container = this;
    element.scope_ = scope;
    ++element.generation_;
    Ref ref(scope);
    element.building_ = true;
    // Resets building_ even when performBuild throws; left set, it would make watchers report a
    // cycle and ensureFresh skip the element.
    struct Done {
        ElementBase& e;
        ~Done() { e.building_ = false; }
    } done{element};
    element.performBuild(ref);
}

void ProviderContainer::ensureFresh(ElementBase& element)
{
    if (element.dirty_ && !element.building_)
        rebuild(element);
}

void ProviderContainer::invalidateElement(ElementBase& element)
{
    Batch batch(*this);
    enqueue(element);
}

void ProviderContainer::scheduleDisposeCheck(ElementBase& element)
{
    if (tearingDown_ || element.disposed_ || !element.lifetime_.autoDispose)
        return;
    if (element.hasSubscribers() || element.hasHolds()) {
        stopWaiting(element);
        return;
    }
    // A running timer is not restarted, so reads in between do not prolong the stay.
    if (element.disposeTimer_.isActive())
        return;
    disposeAfter(element, element.lifetime_.disposeDelayMs);
    startWaiting(element);
}

void ProviderContainer::disposeAfter(ElementBase& element, std::int64_t delayMs)
{
    element.disposeTimer_ = scheduler_->start(delayMs, [this, &element] {
        if (!element.hasSubscribers() && !element.hasHolds())
            dispose(element);
    });
}

void ProviderContainer::startWaiting(ElementBase& element)
{
    if (element.lifetime_.keepAtMost == 0 || !element.family_ || element.waitingAt_)
        return;
    std::list<ElementBase*>& members = waiting_[element.family_];
    element.waitingAt_ = members.insert(members.end(), &element);
    // With keepAtMost 2, the third member to wait makes the size 3, and the one at the front
    // leaves.
    if (members.size() <= element.lifetime_.keepAtMost)
        return;
    // Its time is up now; it goes from a clean stack, as when its delay
    // ends, since whatever called here may still be using it.
    ElementBase* oldest = members.front();
    // This cancels the member's old timer, so it must come before disposeAfter sets the new one.
    stopWaiting(*oldest);
    disposeAfter(*oldest, 0);
}

void ProviderContainer::stopWaiting(ElementBase& element)
{
    element.disposeTimer_.cancel();
    if (!element.waitingAt_)
        return;
    // The list is found by family_, which must not change while the element waits.
    const auto members = waiting_.find(element.family_);
    members->second.erase(*element.waitingAt_);
    element.waitingAt_.reset();
    if (members->second.empty())
        waiting_.erase(members);
}

void ProviderContainer::dispose(ElementBase& element)
{
    if (element.disposed_)
        return;
    // Set before endScope, so changes or rebuilds of this element requested by its callbacks are
    // ignored.
    element.disposed_ = true;
    element.retryTimer_.cancel();
    stopWaiting(element);
    endScope(element);
    element.onDisposed();
    auto it = std::find(changed_.begin(), changed_.end(), &element);
    if (it != changed_.end())
        changed_.erase(it);
    // Running detach destroys the element, so the function must not still be stored inside it.
    auto detach = std::move(element.detach_);
    if (flushing_) {
        // Never free an element while the queue may still point at it.
        graveyard_.push_back(std::move(detach));
        return;
    }
    detach();
}

void ProviderContainer::flush()
{
    if (flushing_ || tearingDown_)
        return;
    flushing_ = true;
    // Keeps batches opened by rebuilds and listeners above zero; their changes are picked up by
    // the loop below.
    ++batchDepth_;
    while (!queue_.empty() || !changed_.empty()) {
        while (!queue_.empty()) {
            QueueEntry entry = queue_.top();
            queue_.pop();
            ElementBase& e = *entry.element;
            // An entry queued at depth 2 whose element has since risen to 5 goes back, so a dirty
            // element at 4 is rebuilt before it.
            if (entry.depth < e.depth_ && e.dirty_) {
                // Its depth grew after it was queued: take it in its new place.
                queue_.push({e.depth_, seq_++, &e});
                continue;
            }
            e.queued_ = false;
            // A read may have rebuilt it through ensureFresh before its turn came.
            if (e.disposed_ || !e.dirty_)
                continue;
            // Without listeners a dirty provider waits for its next read.
            if (e.hasSubscribers() || !e.lifetime_.autoDispose)
                rebuild(e);
        }
        std::vector<ElementBase*> changed = std::move(changed_);
        changed_.clear();
        std::stable_sort(changed.begin(), changed.end(), [](ElementBase* a, ElementBase* b) { return a->depth_ < b->depth_; });
        for (ElementBase* e : changed) {
            // Disposal during a flush only parks the element in graveyard_, so the pointer can
            // still be tested here.
            if (e->disposed_)
                continue;
            // Cleared before the listeners run, so a change made by one of them lists the element
            // again for the next pass.
            e->pendingNotify_ = false;
            e->notifyListeners();
        }
    }
    --batchDepth_;
    flushing_ = false;
    auto graves = std::move(graveyard_);
    graveyard_.clear();
    for (auto& detach : graves)
        detach();
}

} // namespace quillory
