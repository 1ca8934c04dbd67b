#pragma once

// The editor of a table block: a header row and one row of inputs per row
// of the table, fitted to the number of columns; actions to add a row or a
// column and to remove the last row; the caption.
//
// Every cell is wide enough for six characters; a table wider than the
// editor scrolls sideways inside it. The inputs stay with the row and the
// column they show when the agent adds, removes or edits others (tables
// have no ids: rows and columns are followed by content), so typing in a
// cell goes to the cell the user typed in, or to nothing once it is gone.

#include "ui/document/block_editor.h"

#include <QHash>
#include <QPoint>
#include <QStringList>

#include <vector>

class QGridLayout;
class QPushButton;
class QScrollArea;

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
    // The widest button or the caption: what the two-line arrangement needs.
    int leastWidth() const override;

    // The row, cut or padded with empty cells to n.
    static QStringList fitted(QStringList row, int n);
    // Where the columns and rows of one version of a table went in another
    // (old index to new index, -1 when gone).
    static std::vector<int> followColumns(const TableBlock& from, const TableBlock& to);
    static std::vector<int> followRows(const TableBlock& from, const TableBlock& to, const std::vector<int>& columns);

    // The narrowest a body column gets: six characters and the input's
    // padding. The first column gets one and a half times that.
    static int minimumColumnWidth();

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
    // The sideways scrolling box around the table.
    QScrollArea* tableScroller() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Grid;
    class Scroller;
    void reshape(const std::shared_ptr<const TableBlock>& table);
    SyncedTextField* makeField();
    void place(SyncedTextField* field, int row, int column);
    void drop(SyncedTextField* field);
    void placeActions(bool oneLine);

    EditorContext context_;
    Scroller* scroller_;
    Grid* grid_;
    QGridLayout* gridLayout_;
    std::shared_ptr<const TableBlock> shown_;
    // Where each input stands in the grid (row 0: the header).
    QHash<SyncedTextField*, QPoint> placed_;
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
