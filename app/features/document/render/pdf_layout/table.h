#pragma once

#include "features/document/render/pdf_layout/box.h"
#include "features/document/render/pdf_layout/element.h"

#include <QColor>

#include <map>
#include <optional>
#include <vector>

namespace quillory::pdf {

// A column's width: a share of what the intrinsic columns leave (flex), or
// the width of its widest cell (intrinsic).
struct ColumnWidth {
    enum class Kind { flex, intrinsic };
    Kind kind = Kind::intrinsic;
    qreal factor = 1;

    static ColumnWidth flex(qreal factor) { return {Kind::flex, factor}; }
    static ColumnWidth intrinsic() { return {Kind::intrinsic, 1}; }
};

struct TableRow {
    std::vector<ElementPtr> cells;
    std::optional<QColor> fill;
};

// Horizontal rules of a table: under the last row, and between rows.
struct TableBorder {
    BorderSide bottom;
    BorderSide horizontalInside;
};

// Rows of cells in columns, spanning the whole width it is given; cells are
// top-aligned and as wide as their column. Columns without an entry in the
// width map are intrinsic. When the intrinsic widths alone exceed the width,
// the columns narrower than a fair share keep their width and the others
// share the rest in proportion to their widest cells, their texts wrapping,
// so no cell is cut off.
class Table final : public Element {
public:
    Table() = default;

    Table& addRow(TableRow row);
    Table& setColumnWidths(std::map<int, ColumnWidth> widths) { widths_ = std::move(widths); return *this; }
    Table& setBorder(TableBorder border) { border_ = border; return *this; }

    int columnCount() const;
    // The widths of the last layout, left to right.
    const std::vector<qreal>& columnWidths() const { return columnWidthsOut_; }

    void paint(QPainter& painter, QPointF origin) const override;

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    ColumnWidth widthOf(int column) const;

    std::vector<TableRow> rows_;
    std::map<int, ColumnWidth> widths_;
    TableBorder border_;
    std::vector<qreal> columnWidthsOut_;
    std::vector<qreal> rowTops_;
    std::vector<qreal> rowHeights_;
};

} // namespace quillory::pdf
