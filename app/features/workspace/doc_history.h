#pragma once

#include "features/document/model/quill_document.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quillory {

class DocHistory;
using DocHistoryPtr = std::shared_ptr<const DocHistory>;

// The undo and redo steps of one document, in memory only. Immutable: every
// change gives a new history and leaves this one as it was. An undo entry
// holds the document as it was before its step, a redo entry the document
// as it was before its step was undone; the newest entry is last.
//
// Both lists are persistent stacks, so that recording a step costs the same
// whatever the length of the history: a push shares the older entries.
class DocHistory {
public:
    static constexpr int kMaxSteps = 100;

    struct Entry {
        DocumentPtr document;
        QString label;
    };

    // The result of undone and redone: the document that comes back, the
    // step's label and the history after the step.
    struct Step {
        DocumentPtr document;
        QString label;
        DocHistoryPtr history;
    };

    DocHistory() = default;

    // The one shared empty history (the same object every time).
    static const DocHistoryPtr& empty();

    int undoCount() const { return undo_.count; }
    int redoCount() const { return redo_.count; }
    // Newest entry, or null.
    const Entry* lastUndo() const { return undo_.count ? &undo_.top->entry : nullptr; }
    const Entry* lastRedo() const { return redo_.count ? &redo_.top->entry : nullptr; }
    // The entries, oldest first (for inspection; costs their number).
    QList<Entry> undoEntries() const { return undo_.entries(); }
    QList<Entry> redoEntries() const { return redo_.entries(); }

    // Appends (document, label) to undo, dropping the oldest entry beyond
    // kMaxSteps, and empties redo.
    [[nodiscard]] DocHistoryPtr pushed(DocumentPtr document, QString label) const;
    // None when undo is empty; otherwise the last undo entry's document and
    // label, with (current, label) moved onto redo.
    [[nodiscard]] std::optional<Step> undone(const DocumentPtr& current) const;
    // The mirror of undone.
    [[nodiscard]] std::optional<Step> redone(const DocumentPtr& current) const;

private:
    struct Node {
        Entry entry;
        std::shared_ptr<const Node> next;
    };
    // The first `count` nodes from `top` are the entries, newest first. Nodes
    // past `count` are left over from dropped entries until `depth` reaches
    // twice the cap, when the visible ones are copied into a fresh chain:
    // dropping the oldest entry stays constant time on average.
    struct Stack {
        std::shared_ptr<const Node> top;
        int count = 0;
        int depth = 0;

        Stack push(Entry entry, int cap) const;
        Stack pop() const;
        QList<Entry> entries() const;
    };

    DocHistory(Stack undo, Stack redo) : undo_(std::move(undo)), redo_(std::move(redo)) {}

    Stack undo_;
    Stack redo_;
};

} // namespace quillory
