#pragma once

// One block of a page in the outline editor: the kind's icon, the block's
// own editor and, while the pointer is over the row, move and remove.

#include "ui/document/block_editor.h"
#include "ui/document/document_edit.h"

#include <QWidget>

class QHBoxLayout;

namespace quillory {

class IconGlyph;
class ToolbarButton;

class BlockRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconColumn = 32;
    static constexpr int radius = 8;

    BlockRow(EditorContext context, DocumentEdit edit, const BlockPtr& block, QWidget* parent = nullptr);

    // The block as the document holds it now (another kind replaces the editor).
    void showBlock(const BlockPtr& block);
    // Where it stands on its page.
    void setPosition(bool first, bool last);

    BlockEditor* editor() const { return editor_; }
    ToolbarButton* moveUpButton() const { return up_; }
    ToolbarButton* moveDownButton() const { return down_; }
    ToolbarButton* removeButton() const { return remove_; }
    bool isHovered() const { return hovered_; }
    // The row's change callback: an UpdateBlock with the new block.
    void update(const BlockPtr& block) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    EditorContext context_;
    DocumentEdit edit_;
    BlockPtr block_;
    IconGlyph* icon_;
    BlockEditor* editor_ = nullptr;
    QHBoxLayout* row_;
    QWidget* actions_;
    ToolbarButton* up_;
    ToolbarButton* down_;
    ToolbarButton* remove_;
    bool hovered_ = false;
};

} // namespace quillory
