/*
 * Keeps undo and redo as two linked stacks whose nodes are never altered, so successive histories
 * can share them. Recording a step pushes onto undo and starts a blank redo stack. Undoing or
 * redoing pops one stack and pushes the caller's current document onto the other under the same
 * label, so the caller has to carry on with the history returned in the step.
 */
#include "features/workspace/doc_history.h"

#include <vector>

namespace quillory {

const DocHistoryPtr& DocHistory::empty()
{
    static const DocHistoryPtr instance = std::make_shared<const DocHistory>();
    return instance;
}

DocHistory::Stack DocHistory::Stack::push(Entry entry, int cap) const
{
    Stack next;
    next.top = std::make_shared<const Node>(Node{std::move(entry), top});
    next.count = count < cap ? count + 1 : cap;
    next.depth = depth + 1;
    // With a cap of 100 the 201st node triggers the copy, which leaves depth at 100, so the next
    // one is at least 101 pushes away.
    if (next.depth > 2 * cap) {
        // Copy the visible entries into a chain of their own, so the
        // dropped versions can be freed.
        std::vector<const Node*> visible;
        visible.reserve(std::size_t(next.count));
        const Node* n = next.top.get();
        for (int i = 0; i < next.count; ++i, n = n->next.get())
            visible.push_back(n);
        // Built from the oldest entry up, because a const node must be given its older neighbour
        // when it is made.
        std::shared_ptr<const Node> chain;
        for (auto it = visible.rbegin(); it != visible.rend(); ++it)
            chain = std::make_shared<const Node>(Node{(*it)->entry, chain});
        next.top = std::move(chain);
        next.depth = next.count;
    }
    return next;
}

DocHistory::Stack DocHistory::Stack::pop() const
{
    Stack next;
    if (count == 0)
        return next;
    next.top = top->next;
    next.count = count - 1;
    next.depth = depth - 1;
    // Nodes of dropped entries may still hang below the last one popped; a blank stack lets go of
    // them and resets depth to 0.
    if (next.count == 0)
        next = Stack{};
    return next;
}

QList<DocHistory::Entry> DocHistory::Stack::entries() const
{
    QList<Entry> out;
    out.resize(count);
    const Node* n = top.get();
    for (int i = count - 1; i >= 0; --i, n = n->next.get())
        out[i] = n->entry;
    return out;
}

DocHistoryPtr DocHistory::pushed(DocumentPtr document, QString label) const
{
    return DocHistoryPtr(new DocHistory(undo_.push({std::move(document), std::move(label)}, kMaxSteps), Stack{}));
}

std::optional<DocHistory::Step> DocHistory::undone(const DocumentPtr& current) const
{
    if (undo_.count == 0)
        return std::nullopt;
    const Entry& last = undo_.top->entry;
    // redo never exceeds the cap: entries only move between the two lists.
    auto history = DocHistoryPtr(new DocHistory(undo_.pop(), redo_.push({current, last.label}, kMaxSteps)));
    return Step{last.document, last.label, std::move(history)};
}

std::optional<DocHistory::Step> DocHistory::redone(const DocumentPtr& current) const
{
    if (redo_.count == 0)
        return std::nullopt;
    const Entry& last = redo_.top->entry;
    auto history = DocHistoryPtr(new DocHistory(undo_.push({current, last.label}, kMaxSteps), redo_.pop()));
    return Step{last.document, last.label, std::move(history)};
}

} // namespace quillory
