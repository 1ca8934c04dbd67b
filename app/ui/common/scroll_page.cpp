#include "ui/common/scroll_page.h"

#include <QScrollArea>

namespace quillory {

void setUpScrollPage(QScrollArea& area)
{
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setFocusPolicy(Qt::NoFocus);
}

QScrollArea* newScrollPage(const QString& objectName, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(objectName);
    setUpScrollPage(*area);
    return area;
}

} // namespace quillory
