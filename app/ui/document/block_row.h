#pragma once

// One block of a page in the outline editor: the kind's icon, the block's
// own editor and, while the pointer is over the row, move and remove.
//
// The buttons keep a column of their own, so the editor's width does not
// change with the pointer; where that column would squeeze an editor below
// its least width (an image's placeholder, a metric card in a narrow panel)
// they float over the row's top right corner instead.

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
    // Whether the buttons float over the editor rather than keep a column.
    bool actionsFloat() const { return floating_; }
    // The row's change callback: an UpdateBlock with the new block.
    void update(const BlockPtr& block) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Actions;
    void setHovered(bool hovered);
    void placeActions();

    EditorContext context_;
    DocumentEdit edit_;
    BlockPtr block_;
    IconGlyph* icon_;
    BlockEditor* editor_ = nullptr;
    QHBoxLayout* row_;
    Actions* actions_;
    ToolbarButton* up_;
    ToolbarButton* down_;
    ToolbarButton* remove_;
    bool hovered_ = false;
    bool floating_ = false;
};

} // namespace quillory
