#include "ui/common/lazy_scroll_area.h"

#include "ui/common/lazy_column.h"

#include <QScrollBar>

namespace quillory {

void LazyScrollArea::setScroll(int value)
{
    whileSettingScroll([&] { verticalScrollBar()->setValue(value); });
}

void LazyScrollArea::setScrollRange(int contentHeight, int viewHeight, int value)
{
    whileSettingScroll([&] {
        verticalScrollBar()->setSingleStep(48);
        LazyColumn::setScrollRange(verticalScrollBar(), contentHeight, viewHeight);
        verticalScrollBar()->setValue(value);
    });
}

void LazyScrollArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LazyScrollArea::scrollContentsBy(int dx, int dy)
{
    if (!settingScroll_)
        userScrolled(dx, dy);
}

void LazyScrollArea::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    relayout();
}

} // namespace quillory
