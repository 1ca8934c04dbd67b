#pragma once

// The editor of a table block: a header row and one row of inputs per row
// of the table, fitted to the number of columns; actions to add a row or a
// column and to remove the last row; the caption.

#include "ui/document/block_editor.h"

#include <QStringList>

#include <vector>

class QGridLayout;
class QPushButton;

namespace quillory {

class SyncedTextField;

class TableEditor : public BlockEditor {
public:
    static constexpr int radius = 8;
    static constexpr int captionWidth = 220;
    static constexpr int captionMinWidth = 96;
    static constexpr char32_t addIcon = 57661;

    explicit TableEditor(EditorContext context, QWidget* parent = nullptr);

    void showBlock(const BlockPtr& block, OnChanged onChanged) override;

    // The row, cut or padded with empty cells to n.
    static QStringList fitted(QStringList row, int n);

    SyncedTextField* header(int column) const;
    SyncedTextField* cell(int row, int column) const;
    int shownRows() const { return int(cells_.size()); }
    int shownColumns() const { return int(headers_.size()); }
    QPushButton* addRowButton() const { return addRow_; }
    QPushButton* addColumnButton() const { return addColumn_; }
    QPushButton* removeRowButton() const { return removeRow_; }
    SyncedTextField* caption() const { return caption_; }
    // Buttons and caption side by side; false once the caption sits below.
    bool actionsOnOneLine() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Grid;
    void shape(int rows, int columns);
    SyncedTextField* makeField(const QString& name);
    void placeActions(bool oneLine);

    EditorContext context_;
    Grid* grid_;
    QGridLayout* gridLayout_;
    std::vector<SyncedTextField*> headers_;
    std::vector<std::vector<SyncedTextField*>> cells_;
    QPushButton* addRow_;
    QPushButton* addColumn_;
    QPushButton* removeRow_;
    SyncedTextField* caption_;
    QWidget* buttons_;
    QGridLayout* actions_;
    std::function<void()> onAddRow_, onAddColumn_, onRemoveRow_;
};

} // namespace quillory
