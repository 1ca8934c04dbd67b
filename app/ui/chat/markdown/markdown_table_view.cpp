#include "ui/chat/markdown/markdown_table_view.h"

#include "ui/chat/markdown/markdown_text.h"

#include <QPainter>

#include <cmath>

namespace quillory {

// The cells and their grid lines at the table's own size.
class MarkdownTableView::Grid : public QWidget {
public:
    explicit Grid(MarkdownTableView* owner) : QWidget(nullptr), owner_(owner) {}

    void arrange(const MarkdownContext& context)
    {
        context_ = context;
        const auto& cells = owner_->cells_;
        std::size_t columns = 0;
        for (const auto& row : cells)
            columns = std::max(columns, row.size());
        const int padX = int(context.style.cellPaddingX);
        const int padY = int(context.style.cellPaddingY);
        widths_.assign(columns, 0);
        heights_.assign(cells.size(), 0);
        for (std::size_t r = 0; r < cells.size(); ++r) {
            for (std::size_t c = 0; c < cells[r].size(); ++c) {
                const QSize s = cells[r][c]->sizeHint();
                widths_[c] = std::max(widths_[c], s.width() + 2 * padX);
                heights_[r] = std::max(heights_[r], s.height() + 2 * padY);
            }
        }
        // Grid lines are 1 wide and shared between neighbours.
        int y = 1;
        for (std::size_t r = 0; r < cells.size(); ++r) {
            int x = 1;
            for (std::size_t c = 0; c < columns; ++c) {
                if (c < cells[r].size()) {
                    MarkdownText* cell = cells[r][c];
                    const int h = cell->sizeHint().height();
                    cell->setGeometry(x + padX, y + padY, widths_[c] - 2 * padX, h);
                }
                x += widths_[c] + 1;
            }
            y += heights_[r] + 1;
        }
        size_ = QSize(columnsWidth(), y);
        setFixedSize(size_);
        update();
    }

    QSize sizeHint() const override { return size_; }
    int columnsWidth() const
    {
        int x = 1;
        for (const int w : widths_)
            x += w + 1;
        return x;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor line = context_.style.tableBorder;
        int y = 0;
        p.fillRect(0, 0, size_.width(), 1, line);
        for (const int h : heights_) {
            y += h + 1;
            p.fillRect(0, y, size_.width(), 1, line);
        }
        int x = 0;
        p.fillRect(0, 0, 1, size_.height(), line);
        for (const int w : widths_) {
            x += w + 1;
            p.fillRect(x, 0, 1, size_.height(), line);
        }
    }

private:
    MarkdownTableView* owner_;
    MarkdownContext context_;
    std::vector<int> widths_;
    std::vector<int> heights_;
    QSize size_;
};

MarkdownTableView::MarkdownTableView(QWidget* parent)
    : ScrollBox(parent), grid_(new Grid(this))
{
    setObjectName(QStringLiteral("MarkdownTable"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContent(grid_);
}

void MarkdownTableView::setTable(const MarkdownBlock& table, const MarkdownContext& context)
{
    for (auto& row : cells_) {
        for (MarkdownText* cell : row)
            delete cell;
    }
    cells_.clear();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::vector<MarkdownText*> row;
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            auto* cell = new MarkdownText(grid_);
            MarkdownText::Content content;
            content.inlines = table.rows[r][c];
            content.wrap = false;
            const bool header = r == 0;
            content.style = header ? context.style.tableHead : context.style.tableBody;
            if (context.textColor)
                content.style.color = *context.textColor;
            const MarkdownBlock::Align align = c < table.align.size() ? table.align[c] : MarkdownBlock::Align::none;
            content.align = header || align == MarkdownBlock::Align::none || align == MarkdownBlock::Align::left ? Qt::AlignLeft
                            : align == MarkdownBlock::Align::center ? Qt::AlignHCenter
                                                                      : Qt::AlignRight;
            cell->setContent(std::move(content), context);
            cell->setSelectable(context.selectable);
            cell->show();
            row.push_back(cell);
        }
        cells_.push_back(std::move(row));
    }
    grid_->arrange(context);
    updateGeometry();
}

void MarkdownTableView::setSelectable(bool selectable)
{
    for (auto& row : cells_) {
        for (MarkdownText* cell : row)
            cell->setSelectable(selectable);
    }
}

MarkdownText* MarkdownTableView::cell(int row, int column) const
{
    if (row < 0 || std::size_t(row) >= cells_.size() || column < 0 || std::size_t(column) >= cells_[std::size_t(row)].size())
        return nullptr;
    return cells_[std::size_t(row)][std::size_t(column)];
}

int MarkdownTableView::firstBaseline() const
{
    MarkdownText* first = cell(0, 0);
    return first ? first->y() + first->firstBaseline() : 0;
}

int MarkdownTableView::tableWidth() const
{
    return grid_->sizeHint().width();
}

} // namespace quillory
