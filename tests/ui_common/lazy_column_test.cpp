#include "ui/common/lazy_column.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillory {
namespace {

QString rowKey(int i) { return QStringLiteral("r%1").arg(i); }

// A column of rows with these heights, keyed r0, r1, ..., its tops known.
LazyColumn columnOf(const std::vector<int>& heights, int origin = 0, int gap = 0)
{
    LazyColumn column;
    column.setOrigin(origin);
    column.setGap(gap);
    for (int i = 0; i < int(heights.size()); ++i)
        column.append(rowKey(i), heights[std::size_t(i)]);
    column.updateTops();
    return column;
}

// A view over a column: rows built as the window reaches them, each taking
// the height `real` gives it once built (the estimate until then), the view
// kept still under the row it starts in.
struct ColumnView {
    LazyColumn column;
    std::function<int(int row)> real;
    std::unique_ptr<QWidget> viewport = std::make_unique<QWidget>();
    int viewHeight = 400;
    int margin = 100;
    int scroll = 0;
    int built = 0;

    ColumnView(int rows, int estimate, std::function<int(int)> realHeight) : real(std::move(realHeight))
    {
        for (int i = 0; i < rows; ++i)
            column.append(rowKey(i), estimate);
        column.updateTops();
    }

    int bottom() const { return column.origin() + column.rowsHeight(); }

    // Lays the window out around `to`, kept on the row at that height.
    void scrollTo(int to)
    {
        const std::optional<LazyColumn::Anchor> anchor = column.anchorAt(to);
        scroll = to;
        LazyColumn::Settle settle{
            .viewHeight = viewHeight,
            .margin = margin,
            .passes = 8,
            .visit =
                [this](int row, const LazyColumn::Window&) {
                    if (!column.widget(column.key(row))) {
                        column.addWidget(column.key(row), new QWidget(viewport.get()));
                        ++built;
                    }
                    column.setHeight(row, real(row));
                    column.setMeasured(row, true);
                },
            .target =
                [&] {
                    const int most = std::max(0, bottom() - viewHeight);
                    return std::clamp(anchor ? column.positionOf(*anchor, LazyColumn::Reflow::keepOffset).value_or(scroll)
                                             : scroll,
                                      0, most);
                }};
        const LazyColumn::Window window = column.settle(scroll, settle);
        column.dropOutside(window, [](QWidget* w) { delete w; });
    }
};

TEST(LazyColumnRows, RowAtAHeightIsTheRowWhoseRoomHoldsIt)
{
    // Rows of 10, 20 and 30 below an origin of 5, with a gap of 2 above each:
    // rooms [5, 17), [17, 39), [39, 71).
    const LazyColumn column = columnOf({10, 20, 30}, 5, 2);
    struct Case {
        int y;
        int row;
    };
    const Case cases[] = {
        {-100, 0}, {4, 0}, {5, 0}, {16, 0}, {17, 1}, {18, 1}, {38, 1}, {39, 2}, {70, 2}, {71, 2}, {10000, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(column.rowAtY(c.y), c.row) << "at " << c.y;
    EXPECT_EQ(column.rowTop(0), 7);
    EXPECT_EQ(column.rowTop(1), 19);
    EXPECT_EQ(column.rowTop(2), 41);
    EXPECT_EQ(column.rowsHeight(), 66);
    EXPECT_EQ(LazyColumn().rowAtY(0), -1);
    EXPECT_TRUE(LazyColumn().windowAt(0, 100, 10).empty());
}

TEST(LazyColumnRows, TopsMoveOnlyWhenUpdated)
{
    LazyColumn column = columnOf({10, 10, 10});
    EXPECT_TRUE(column.setHeight(0, 50));
    EXPECT_FALSE(column.setHeight(1, 10));
    // Until the tops are computed again the rows stand where they stood.
    EXPECT_EQ(column.rowTop(2), 20);
    EXPECT_EQ(column.rowAtY(30), 2);
    column.updateTops();
    EXPECT_EQ(column.rowTop(2), 60);
    EXPECT_EQ(column.rowAtY(30), 0);

    column.append(QStringLiteral("late"), 5);
    EXPECT_EQ(column.rowsHeight(), 70) << "an appended row counts once the tops are updated";
    column.updateTops();
    EXPECT_EQ(column.rowsHeight(), 75);
    EXPECT_EQ(column.rowOf(QStringLiteral("late")), 3);
    EXPECT_EQ(column.rowOf(QStringLiteral("none")), -1);
}

TEST(LazyColumnRows, RowFromTopCountsTheGapWithTheRowAbove)
{
    // As above: rows at 7, 19 and 41, the gap of 2 above each now read as
    // the end of the row before it (a grid line, the space between items).
    const LazyColumn column = columnOf({10, 20, 30}, 5, 2);
    struct Case {
        int y;
        int row;
    };
    const Case cases[] = {
        {-100, 0}, {6, 0}, {7, 0}, {17, 0}, {18, 0}, {19, 1}, {40, 1}, {41, 2}, {71, 2}, {10000, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(column.rowFromTop(c.y), c.row) << "at " << c.y;
    EXPECT_EQ(LazyColumn().rowFromTop(0), -1);
}

TEST(LazyColumnRows, TruncatedRowsGoWithTheirKeysAndTops)
{
    LazyColumn column = columnOf({10, 20, 30, 40});
    column.setHeight(0, 15);
    column.truncate(2);
    EXPECT_EQ(column.rowCount(), 2);
    EXPECT_FALSE(column.contains(rowKey(2)));
    EXPECT_EQ(column.rowOf(rowKey(1)), 1);
    column.append(rowKey(9), 5, true);
    column.updateTops();
    // The change above the cut is not lost with the rows below it.
    EXPECT_EQ(column.rowTop(1), 15);
    EXPECT_EQ(column.rowTop(2), 35);
    EXPECT_EQ(column.rowsHeight(), 40);
    EXPECT_EQ(column.rowOf(rowKey(9)), 2);
    EXPECT_TRUE(column.measured(2));
    column.truncate(10);
    EXPECT_EQ(column.rowCount(), 3) << "a longer count keeps every row";
    column.truncate(0);
    EXPECT_TRUE(column.empty());
    column.updateTops();
    EXPECT_EQ(column.rowsHeight(), 0);
}

TEST(LazyColumnRows, WindowAndTheOrderItIsBuiltIn)
{
    // Rows of 100: a view of 250 at 420 shows rows 4 to 6, and a margin of
    // 200 reaches rows 2 to 8.
    const LazyColumn column = columnOf(std::vector<int>(20, 100));
    const LazyColumn::Window window = column.windowAt(420, 250, 200);
    EXPECT_EQ(window.first, 2);
    EXPECT_EQ(window.last, 8);
    EXPECT_EQ(window.firstShown, 4);
    EXPECT_EQ(window.lastShown, 6);
    EXPECT_EQ(LazyColumn::visitOrder(window, LazyColumn::Order::topDown), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(LazyColumn::visitOrder(window, LazyColumn::Order::onScreenFirst),
              (std::vector<int>{4, 5, 6, 7, 3, 8, 2}));
    // At the top nothing lies above: the rows below follow one another.
    EXPECT_EQ(LazyColumn::visitOrder(column.windowAt(0, 150, 200), LazyColumn::Order::onScreenFirst),
              (std::vector<int>{0, 1, 2, 3}));
}

// An anchor taken at a height, the heights then changed, and where the
// anchor puts the view now.
TEST(LazyColumnAnchor, KeptThroughWidthChangesAndRowsAboveIt)
{
    struct Case {
        const char* name;
        std::vector<int> before;
        int y;
        std::vector<int> after;
        LazyColumn::Reflow reflow;
        int expected;
    };
    using R = LazyColumn::Reflow;
    const Case cases[] = {
        // A narrower column: every row taller, the view as far into its row.
        {"narrower, offset kept", {100, 100, 100}, 150, {200, 200, 200}, R::keepOffset, 250},
        {"narrower, share kept", {100, 100, 100}, 150, {200, 200, 200}, R::keepShare, 300},
        {"wider, share kept", {100, 100, 100}, 175, {40, 60, 40}, R::keepShare, 85},
        {"wider, within the row", {100, 100, 100}, 190, {50, 50, 50}, R::withinRow, 100},
        {"row above replaced by a taller one", {100, 100, 100}, 230, {400, 100, 100}, R::keepShare, 530},
        {"row above replaced by a shorter one", {100, 100, 100}, 230, {10, 100, 100}, R::keepOffset, 140},
        {"rows below removed", {100, 100, 100, 100}, 130, {100, 100}, R::keepOffset, 130},
        {"above the first row", {100, 100}, -8, {300, 100}, R::keepOffset, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LazyColumn column = columnOf(c.before);
        const std::optional<LazyColumn::Anchor> anchor = column.anchorAt(c.y);
        ASSERT_TRUE(anchor);
        column = columnOf(c.after);
        EXPECT_EQ(column.positionOf(*anchor, c.reflow), c.expected);
    }
}

TEST(LazyColumnAnchor, RowThatWentKeepsNoPlace)
{
    LazyColumn column = columnOf({100, 100, 100});
    const std::optional<LazyColumn::Anchor> anchor = column.anchorAt(250);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->key, rowKey(2));
    EXPECT_EQ(anchor->offset, 50);
    EXPECT_EQ(anchor->height, 100);
    column = columnOf({100, 100});
    EXPECT_EQ(column.positionOf(*anchor, LazyColumn::Reflow::keepOffset), std::nullopt);
    EXPECT_EQ(LazyColumn().anchorAt(0), std::nullopt);
}

TEST(LazyColumnSettle, MeasuredRowsMoveTheWindowUntilItStands)
{
    // Rows estimated at 10 and 100 high once built: the first pass builds
    // the 51 rows that 500 px of estimates hold, the next the 6 that are
    // left in the window once measured, and the rest go.
    ColumnView view(100, 10, [](int) { return 100; });
    view.scrollTo(0);
    EXPECT_EQ(view.built, 51);
    EXPECT_EQ(view.column.liveCount(), 6) << "the screen (400) and the margin below (100)";
    EXPECT_TRUE(view.column.measured(50));
    EXPECT_FALSE(view.column.measured(51));
    EXPECT_EQ(view.column.rowsHeight(), 51 * 100 + 49 * 10);
    EXPECT_EQ(view.scroll, 0);
}

TEST(LazyColumnSettle, PassesStopAtTheirNumber)
{
    // A row that grows each time it is measured never settles.
    LazyColumn column = columnOf({10, 10});
    int visits = 0;
    int targets = 0;
    int scroll = 0;
    column.settle(scroll, {.viewHeight = 100,
                           .margin = 0,
                           .passes = 3,
                           .visit = [&](int row, const LazyColumn::Window&) {
                               ++visits;
                               column.setHeight(row, column.height(row) + 1);
                           },
                           .target = [&] { return ++targets; }});
    EXPECT_EQ(visits, 6);
    EXPECT_EQ(targets, 3);
    EXPECT_EQ(scroll, 3);

    // Heights that stay as they are end the settle at its first pass, the
    // scroll position as it was.
    visits = 0;
    targets = 0;
    column.settle(scroll, {.viewHeight = 100,
                           .margin = 0,
                           .passes = 3,
                           .visit = [&](int, const LazyColumn::Window&) { ++visits; },
                           .target = [&] { return ++targets; }});
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(targets, 0);
    EXPECT_EQ(scroll, 3);
}

TEST(LazyColumnSettle, HundredThousandRowsBuildOnlyWhatIsOnScreen)
{
    constexpr int rows = 100000;
    ColumnView view(rows, 30, [](int row) { return 20 + row % 7 * 10; });
    view.scrollTo(0);
    const int window = view.column.liveCount();
    EXPECT_LT(window, 40);
    EXPECT_LT(view.built, 60);

    // To the end: the rows there are built, those at the top went.
    for (int pass = 0; pass < 3; ++pass)
        view.scrollTo(view.bottom() - view.viewHeight);
    EXPECT_TRUE(view.column.widget(rowKey(rows - 1)));
    EXPECT_FALSE(view.column.widget(rowKey(0)));
    EXPECT_LT(view.column.liveCount(), 40);
    EXPECT_LT(view.column.measuredCount(), 200);
    EXPECT_EQ(view.scroll + view.viewHeight, view.bottom());

    // And back: the first rows come back at their measured heights.
    view.scrollTo(0);
    EXPECT_EQ(view.scroll, 0);
    EXPECT_EQ(view.column.liveCount(), window);
    EXPECT_TRUE(view.column.widget(rowKey(0)));
    EXPECT_FALSE(view.column.widget(rowKey(rows - 1)));
    EXPECT_EQ(view.column.rowTop(3), 20 + 30 + 40);
}

TEST(LazyColumnSettle, ReadingStaysStillWhileRowsAboveAreMeasured)
{
    // Estimated at 50 and 80 once built: scrolling up into rows not built
    // yet grows them, and the row being read stays where it is on screen.
    ColumnView view(200, 50, [](int) { return 80; });
    view.scrollTo(5000);
    const QString read = view.column.key(view.column.rowAtY(view.scroll));
    const int into = view.scroll - view.column.rowTop(view.column.rowAtY(view.scroll));
    view.scrollTo(view.scroll - 150);
    view.scrollTo(view.scroll + 150);
    EXPECT_EQ(view.column.key(view.column.rowAtY(view.scroll)), read);
    EXPECT_EQ(view.scroll - view.column.rowTop(view.column.rowOf(read)), into);
}

TEST(LazyColumnWidgets, DroppedOutsideTheWindowAndWithTheirRows)
{
    QWidget viewport;
    LazyColumn column = columnOf(std::vector<int>(10, 100));
    std::vector<QPointer<QWidget>> widgets;
    for (int i = 0; i < 10; ++i) {
        widgets.emplace_back(new QWidget(&viewport));
        column.addWidget(rowKey(i), widgets.back());
    }
    column.addWidget(QStringLiteral("gone"), new QWidget(&viewport));
    delete widgets[5];

    std::vector<QWidget*> disposed;
    column.dropOutside(column.windowAt(300, 200, 100), [&](QWidget* w) { disposed.push_back(w); });
    // Rows 2 to 6 have widgets there; row 5's went, and so did the row of "gone".
    EXPECT_EQ(column.liveCount(), 4);
    EXPECT_EQ(disposed.size(), 6u);
    for (const int row : {2, 3, 4, 6}) {
        EXPECT_EQ(column.widget(rowKey(row)), widgets[std::size_t(row)]);
    }
    EXPECT_FALSE(column.isLive(rowKey(5)));
    EXPECT_TRUE(widgets[0]->isHidden());
    std::vector<int> order;
    for (const auto& [row, w] : column.liveInOrder())
        order.push_back(row);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 6}));

    // Without a disposer, a dropped widget goes at the next turn.
    QPointer<QWidget> later = column.widget(rowKey(2));
    column.dropOutside({});
    EXPECT_EQ(column.liveCount(), 0);
    EXPECT_TRUE(later);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(later);
}

TEST(LazyColumnScroll, RangeIsWhatTheContentLeavesBelowTheView)
{
    QScrollBar bar;
    struct Case {
        int content;
        int view;
        int maximum;
        int page;
    };
    const Case cases[] = {{1000, 300, 700, 300}, {200, 300, 0, 300}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        LazyColumn::setScrollRange(&bar, c.content, c.view);
        EXPECT_EQ(bar.minimum(), 0);
        EXPECT_EQ(bar.maximum(), c.maximum) << c.content << " in " << c.view;
        EXPECT_EQ(bar.pageStep(), c.page);
    }
}

} // namespace
} // namespace quillory
