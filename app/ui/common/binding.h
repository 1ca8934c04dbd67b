#pragma once

// A view's binding to one provider: it owns the Watch and a list of
// projections, each the part of the value one child shows and the code that
// puts it on that child. On every change it first compares the value by
// identity (the same object changes nothing), then each projection with its
// last one, and runs only the children whose projection changed. The first
// paint runs through the same code, so first paint and updates cannot drift.
//
//   Binding<WorkspaceStatePtr> workspace_;                 // a member of the view
//   workspace_.bind([](const WorkspaceStatePtr& s) { return s->activeThread(); },
//                   [this](const ChatThreadPtr& t) { title_->setText(t ? t->title() : QString()); });
//   workspace_.watch(container, workspaceProvider);        // first paint happens here
//
// Projections are compared with sameState (core/state/identity.h): shared
// pointers by identity, plain values (texts, numbers, enums, optionals) by
// value. Project to the smallest value the child needs.

#include "core/state/provider_container.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillory {

template<typename V>
class Binding {
public:
    Binding() = default;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    // Adds a child: project(value) gives what the child shows, apply(projection)
    // puts it there. Bound after the first value arrived, it runs at once.
    template<typename Project, typename Apply>
    Binding& bind(Project project, Apply apply)
    {
        using P = std::decay_t<std::invoke_result_t<Project&, const V&>>;
        auto slot = std::make_unique<Slot<P, Project, Apply>>(std::move(project), std::move(apply));
        if (value_)
            slot->run(*value_, false);
        slots_.push_back(std::move(slot));
        return *this;
    }

    // Watches a provider (or a family member, or a select()): the current
    // value is shown now, every later one when it is another object.
    // Watching another provider replaces the previous subscription.
    template<typename P>
    void watch(ProviderContainer& container, const P& provider, std::function<void(std::exception_ptr)> onError = {})
    {
        watch_ = Watch(container, provider, [this](const V& value) { set(value); }, std::move(onError));
    }

    // Feeds a value by hand (a property given by the parent): the same
    // code path as a provider's change.
    void set(const V& value)
    {
        if (value_ && sameState(*value_, value))
            return;
        value_ = value;
        for (auto& slot : slots_)
            slot->run(*value_, false);
    }

    // Re-applies every child with the current value, changed or not (after
    // something outside the value changed what the children show).
    void refresh()
    {
        if (!value_)
            return;
        for (auto& slot : slots_)
            slot->run(*value_, true);
    }

    // Ends the subscription; the children keep what they show.
    void stop() { watch_.reset(); }

    const std::optional<V>& value() const { return value_; }
    bool isWatching() const { return watch_.isActive(); }

private:
    struct SlotBase {
        virtual ~SlotBase() = default;
        virtual void run(const V& value, bool force) = 0;
    };
    template<typename P, typename Project, typename Apply>
    struct Slot final : SlotBase {
        Slot(Project p, Apply a) : project(std::move(p)), apply(std::move(a)) {}
        void run(const V& value, bool force) override
        {
            P next = project(value);
            if (!force && last && sameState(*last, next))
                return;
            last.emplace(std::move(next));
            apply(*last);
        }
        Project project;
        Apply apply;
        std::optional<P> last;
    };

    std::optional<V> value_;
    std::vector<std::unique_ptr<SlotBase>> slots_;
    // Last, so that it ends first when the view goes.
    Watch watch_;
};

} // namespace quillory
