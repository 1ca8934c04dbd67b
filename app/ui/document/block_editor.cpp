/*
 * Maps a block's kind to a new editor widget under the given parent; kinds without a case of their
 * own share the text editor, which is told the kind it stands for.
 */
#include "ui/document/block_editor.h"

#include "ui/document/image_editor.h"
#include "ui/document/metrics_editor.h"
#include "ui/document/table_editor.h"
#include "ui/document/text_block_editor.h"

namespace quillory {

BlockEditor* BlockEditor::forBlock(const EditorContext& context, const BlockPtr& block, QWidget* parent)
{
    switch (block->kind()) {
    case BlockKind::metrics: return new MetricsEditor(context, parent);
    case BlockKind::table: return new TableEditor(context, parent);
    case BlockKind::image: return new ImageEditor(context, parent);
    default: return new TextBlockEditor(context, block->kind(), parent);
    }
}

} // namespace quillory
