// The first frame of a window that is still hidden, painted offscreen before
// the runner shows the window: what the application builds while that frame
// lays it out must paint once the window shows, and the frame must already
// have the sizes the shown window keeps.

#include "support/hidden_start.h"
#include "support/paint_log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using quillory::testing::HiddenStart;
using quillory::testing::PaintLog;

// Builds a row for every 40 pixels of its height when it learns its size,
// as a lazy list builds the rows it has room for.
class RowsForHeight : public QWidget {
public:
    QList<QPointer<QWidget>> rows;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        while (rows.size() * 40 < height()) {
            auto* row = new QWidget(this);
            row->setObjectName(QStringLiteral("BuiltRow"));
            auto* layout = new QVBoxLayout(row);
            layout->addWidget(new QLabel(QStringLiteral("row %1").arg(rows.size()), row));
            row->setGeometry(0, int(rows.size()) * 40, width(), 40);
            row->show();
            rows << row;
        }
    }
};

} // namespace

TEST(HiddenFrame, WidgetsBuiltWhileTheFrameLaysOutTheWindowPaintOnceItShows)
{
    QPointer<RowsForHeight> list;
    HiddenStart start(QSize(600, 400));
    // The list sits two layouts down, as a transcript inside its chat view.
    ASSERT_TRUE(start.begin([&list] {
        auto* root = new QWidget;
        auto* outer = new QVBoxLayout(root);
        auto* middle = new QWidget(root);
        auto* inner = new QVBoxLayout(middle);
        list = new RowsForHeight;
        inner->addWidget(list);
        outer->addWidget(middle);
        return root;
    }()));
    ASSERT_TRUE(list);
    ASSERT_GE(list->rows.size(), 5) << "the frame gave the list its height";

    PaintLog paints;
    ASSERT_TRUE(start.show());
    for (const QPointer<QWidget>& row : list->rows) {
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->updatesEnabled()) << row->y();
        EXPECT_TRUE(paints.painted(row)) << "the row at " << row->y() << " never painted";
        for (const QLabel* label : row->findChildren<QLabel*>())
            if (!label->visibleRegion().isEmpty()) {
                EXPECT_TRUE(paints.painted(label)) << label->text().toStdString();
            }
    }
}

TEST(HiddenFrame, TheFrameHasTheLayoutTheShownWindowKeeps)
{
    HiddenStart start(QSize(600, 400));
    // A centred column in a scroll area whose page is taller than the
    // window: the bar and with it the column's place are known at the frame.
    QPointer<QLabel> column;
    QPointer<QScrollArea> scroll;
    PaintLog paints;
    ASSERT_TRUE(start.begin([&] {
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        row->addStretch(1);
        column = new QLabel(QStringLiteral("column"));
        column->setFixedSize(200, 1200);
        row->addWidget(column);
        row->addStretch(1);
        scroll->setWidget(page);
        return scroll;
    }()));
    ASSERT_TRUE(column && scroll);
    ASSERT_TRUE(paints.painted(column)) << "the hidden frame painted the column";
    const QRect first = paints.firstAt(column);

    ASSERT_TRUE(start.show());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(QRect(column->mapTo(column->window(), QPoint(0, 0)), column->size()), first)
        << "the column moved after the first frame";
}
