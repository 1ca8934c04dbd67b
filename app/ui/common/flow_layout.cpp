#include "ui/common/flow_layout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace quillory {

FlowLayout::FlowLayout(int spacing, int runSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    index = std::clamp(index, 0, int(items_.size()));
    items_.insert(index, new QWidgetItem(widget));
    invalidate();
}

void FlowLayout::setRowAlignment(Qt::Alignment alignment)
{
    rowAlignment_ = alignment & Qt::AlignHorizontal_Mask;
    invalidate();
}

void FlowLayout::setItemAlignment(Qt::Alignment alignment)
{
    itemAlignment_ = alignment & Qt::AlignVertical_Mask;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything: what the layout would like with room enough.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (visible++ ? spacing_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    std::vector<Placed> row;
    int y = area.y();
    int rowWidth = 0;
    int rowHeight = 0;
    auto flush = [&] {
        if (row.empty())
            return;
        int x = area.x();
        if (rowAlignment_ & Qt::AlignHCenter)
            x += std::max(0, (area.width() - rowWidth) / 2);
        else if (rowAlignment_ & Qt::AlignRight)
            x += std::max(0, area.width() - rowWidth);
        for (const Placed& p : row) {
            if (apply) {
                QSize size = p.size;
                int top = y;
                if (itemAlignment_ & Qt::AlignVCenter)
                    top += (rowHeight - size.height()) / 2;
                else if (itemAlignment_ & Qt::AlignBottom)
                    top += rowHeight - size.height();
                else if (!(itemAlignment_ & Qt::AlignTop))
                    size.setHeight(std::min(rowHeight, p.item->maximumSize().height()));
                p.item->setGeometry(QRect(QPoint(x, top), size));
            }
            x += p.size.width() + spacing_;
        }
        y += rowHeight + runSpacing_;
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        size.setWidth(std::min(size.width(), std::max(1, area.width())));
        if (item->hasHeightForWidth())
            size.setHeight(std::clamp(item->heightForWidth(size.width()), item->minimumSize().height(),
                                      std::max(item->minimumSize().height(), item->maximumSize().height())));
        const int needed = row.empty() ? size.width() : rowWidth + spacing_ + size.width();
        if (!row.empty() && needed > area.width())
            flush();
        rowWidth = row.empty() ? size.width() : rowWidth + spacing_ + size.width();
        rowHeight = std::max(rowHeight, size.height());
        row.push_back({item, size});
    }
    flush();
    const int used = y == area.y() ? 0 : y - runSpacing_ - area.y();
    return used + m.top() + m.bottom();
}

} // namespace quillory
