#include "features/document/render/pdf_layout/table.h"

#include <QPainter>

#include <algorithm>
#include <numeric>

namespace quillory::pdf {

Table& Table::addRow(TableRow row)
{
    rows_.push_back(std::move(row));
    return *this;
}

int Table::columnCount() const
{
    std::size_t n = 0;
    for (const TableRow& row : rows_)
        n = std::max(n, row.cells.size());
    return int(n);
}

ColumnWidth Table::widthOf(int column) const
{
    const auto it = widths_.find(column);
    return it == widths_.end() ? ColumnWidth::intrinsic() : it->second;
}

QSizeF Table::performLayout(const Constraints& constraints, const LayoutContext& context)
{
    const int n = columnCount();
    std::vector<qreal> intrinsic(std::size_t(n), 0);
    for (TableRow& row : rows_) {
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            const QSizeF s = row.cells[i]->layout(Constraints::unbounded(), context);
            intrinsic[i] = std::max(intrinsic[i], s.width());
        }
    }

    std::vector<qreal> widths(std::size_t(n), 0);
    qreal fixed = 0;
    qreal flexTotal = 0;
    for (int i = 0; i < n; ++i) {
        const ColumnWidth w = widthOf(i);
        if (w.kind == ColumnWidth::Kind::flex) {
            flexTotal += std::max<qreal>(0, w.factor);
        } else {
            widths[std::size_t(i)] = intrinsic[std::size_t(i)];
            fixed += intrinsic[std::size_t(i)];
        }
    }
    const qreal available = constraints.hasBoundedWidth() ? constraints.maxWidth : kUnbounded;
    if (available == kUnbounded) {
        for (int i = 0; i < n; ++i)
            widths[std::size_t(i)] = intrinsic[std::size_t(i)];
    } else if (fixed <= available) {
        const qreal free = available - fixed;
        for (int i = 0; i < n; ++i) {
            const ColumnWidth w = widthOf(i);
            if (w.kind == ColumnWidth::Kind::flex && flexTotal > 0)
                widths[std::size_t(i)] = free * std::max<qreal>(0, w.factor) / flexTotal;
        }
    } else {
        // Too wide: columns narrower than a fair share keep their width, the
        // others share what is left in proportion to their widest cells.
        std::vector<bool> settled(std::size_t(n), false);
        qreal remaining = available;
        int open = n;
        for (bool changed = true; changed && open > 0;) {
            changed = false;
            const qreal fair = remaining / open;
            for (int i = 0; i < n; ++i) {
                if (!settled[std::size_t(i)] && intrinsic[std::size_t(i)] <= fair) {
                    settled[std::size_t(i)] = true;
                    widths[std::size_t(i)] = intrinsic[std::size_t(i)];
                    remaining -= intrinsic[std::size_t(i)];
                    --open;
                    changed = true;
                }
            }
        }
        qreal wide = 0;
        for (int i = 0; i < n; ++i)
            wide += settled[std::size_t(i)] ? 0 : intrinsic[std::size_t(i)];
        for (int i = 0; i < n; ++i) {
            if (!settled[std::size_t(i)])
                widths[std::size_t(i)] = wide > 0 ? remaining * intrinsic[std::size_t(i)] / wide : 0;
        }
    }

    rowTops_.assign(rows_.size(), 0);
    rowHeights_.assign(rows_.size(), 0);
    qreal y = 0;
    qreal tableWidth = std::accumulate(widths.begin(), widths.end(), qreal(0));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        qreal height = 0;
        qreal rowWidth = 0;
        for (std::size_t i = 0; i < rows_[r].cells.size(); ++i) {
            const QSizeF s = rows_[r].cells[i]->layout(Constraints{widths[i], widths[i], 0, kUnbounded}, context);
            height = std::max(height, s.height());
            rowWidth += s.width();
        }
        tableWidth = std::max(tableWidth, rowWidth);
        rowTops_[r] = y;
        rowHeights_[r] = height;
        y += height;
    }
    columnWidthsOut_ = widths;
    if (constraints.hasBoundedWidth())
        tableWidth = std::max(tableWidth, constraints.maxWidth);
    return constraints.atLeastMinimum(QSizeF(tableWidth, y));
}

void Table::paint(QPainter& painter, QPointF origin) const
{
    const qreal width = size().width();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const QPointF rowOrigin = origin + QPointF(0, rowTops_[r]);
        if (rows_[r].fill)
            painter.fillRect(QRectF(rowOrigin, QSizeF(width, rowHeights_[r])), *rows_[r].fill);
        qreal x = 0;
        for (std::size_t i = 0; i < rows_[r].cells.size(); ++i) {
            rows_[r].cells[i]->paint(painter, rowOrigin + QPointF(x, 0));
            x += columnWidthsOut_[i];
        }
    }
    // Rules are drawn over the row edges; they take no room of their own.
    const BorderSide& inside = border_.horizontalInside;
    if (!inside.isNone()) {
        for (std::size_t r = 1; r < rows_.size(); ++r)
            painter.fillRect(QRectF(origin.x(), origin.y() + rowTops_[r] - inside.width / 2, width, inside.width),
                             inside.color);
    }
    const BorderSide& bottom = border_.bottom;
    if (!bottom.isNone() && !rows_.empty())
        painter.fillRect(QRectF(origin.x(), origin.y() + size().height() - bottom.width, width, bottom.width),
                         bottom.color);
}

} // namespace quillory::pdf
