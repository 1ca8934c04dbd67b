#pragma once

// The editor of the block kinds that are only text: heading, paragraph,
// bullet list, quote and callout; one or two borderless fields each.

#include "ui/document/block_editor.h"

namespace quillory {

class SyncedTextField;

class TextBlockEditor : public BlockEditor {
public:
    TextBlockEditor(EditorContext context, BlockKind kind, QWidget* parent = nullptr);

    void showBlock(const BlockPtr& block, OnChanged onChanged) override;
    // Text wraps (or, on one line, scrolls): it gives way to any width.
    int leastWidth() const override { return 0; }

    SyncedTextField* first() const { return first_; }
    // The quote's author or the callout's text; null for the other kinds.
    SyncedTextField* second() const { return second_; }

private:
    EditorContext context_;
    BlockKind kind_;
    SyncedTextField* first_ = nullptr;
    SyncedTextField* second_ = nullptr;
};

} // namespace quillory
