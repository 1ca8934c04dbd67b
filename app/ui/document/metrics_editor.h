#pragma once

// The editor of a metrics block: one small card per metric (label, value,
// change), in a wrapping row. The number of metrics is the document's. A
// card stays with its metric when the agent adds, removes or edits others,
// so typing in it goes to the metric the user typed in.

#include "ui/document/block_editor.h"

#include <vector>

namespace quillory {

class FlowLayout;
class SyncedTextField;

class MetricsEditor : public BlockEditor {
public:
    static constexpr int cardWidth = 150;
    static constexpr int spacing = 8;

    explicit MetricsEditor(EditorContext context, QWidget* parent = nullptr);

    void showBlock(const BlockPtr& block, OnChanged onChanged) override;
    // One card: the row wraps the others below it.
    int leastWidth() const override { return cardWidth; }

    struct Card {
        QWidget* box = nullptr;
        SyncedTextField* label = nullptr;
        SyncedTextField* value = nullptr;
        SyncedTextField* change = nullptr;
    };
    const std::vector<Card>& cards() const { return cards_; }

private:
    Card makeCard();

    EditorContext context_;
    FlowLayout* flow_;
    std::vector<Card> cards_;
    std::shared_ptr<const MetricsBlock> shown_;
};

} // namespace quillory
