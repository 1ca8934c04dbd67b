#pragma once

// What the block row of the outline editor shows in its middle: one editor
// per block kind. An editor never changes the document: each commit builds
// the whole new block with the same id and hands it to the change callback.
// The row shows each new version of its block on the same editor, so the
// fields (and the typing in them) stay.
//
// A commit is a change of the block, made when the edit runs from the block
// the document holds then: the agent may have changed it since the field
// last showed it. A change gives none when the part the user edited (the
// block of that kind, a row, a metric) is gone.

#include "features/document/model/doc_block.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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
    using Change = std::function<std::optional<BlockPtr>(const BlockPtr& current)>;
    using OnChanged = std::function<void(Change)>;
    using QWidget::QWidget;

    // The block as the document holds it now and where its changes go.
    virtual void showBlock(const BlockPtr& block, OnChanged onChanged) = 0;
    // The narrowest the editor can be at any arrangement of its own.
    virtual int leastWidth() const { return minimumSizeHint().width(); }

    // The editor of the block's kind.
    static BlockEditor* forBlock(const EditorContext& context, const BlockPtr& block, QWidget* parent = nullptr);

    // A change of a block of kind B: `make` builds the new block from the
    // current one; a block of another kind under the same id is not the
    // one the user edited.
    template<typename B, typename Make>
    static Change changeOf(Make make)
    {
        return [make = std::move(make)](const BlockPtr& current) -> std::optional<BlockPtr> {
            const auto block = std::dynamic_pointer_cast<const B>(current);
            if (!block)
                return std::nullopt;
            return make(block);
        };
    }
};

} // namespace quillory
