#pragma once

// What the block row of the outline editor shows in its middle: one editor
// per block kind. An editor never changes the document: each commit builds
// the whole new block with the same id and hands it to the change callback.
// The row shows each new version of its block on the same editor, so the
// fields (and the typing in them) stay.

#include "features/document/model/doc_block.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace quillory {

class AppLocalizations;
class Scheduler;

// What every editor needs: the clock of its fields and the texts.
struct EditorContext {
    Scheduler* scheduler = nullptr;
    std::shared_ptr<const AppLocalizations> l10n;
};

class BlockEditor : public QWidget {
public:
    using OnChanged = std::function<void(BlockPtr)>;
    using QWidget::QWidget;

    // The block as the document holds it now and where its changes go.
    virtual void showBlock(const BlockPtr& block, OnChanged onChanged) = 0;

    // The editor of the block's kind.
    static BlockEditor* forBlock(const EditorContext& context, const BlockPtr& block, QWidget* parent = nullptr);
};

} // namespace quillory
