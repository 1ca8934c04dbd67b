// A finished reply of many segments built over the turns of the loop: it
// must end exactly as the same reply built at once, whatever happened while
// it was building, and the part on screen must not move meanwhile.

#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/gap_column.h"

#include "long_answers.h"
#include "markdown_widget_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace quillory;
using namespace quillory::testing;

namespace {

class LongMarkdownFillTest : public ::testing::Test {
protected:
    void SetUp() override { useMarkdownTheme(Brightness::light); }
};

// The renderer as tall as its content in a viewport of the transcript's
// size, scrolled by moving the renderer up.
struct FillScreen {
    explicit FillScreen(int width = 760) : width(width)
    {
        viewport.resize(width, 900);
        markdown = new AgentMarkdown(&viewport);
        viewport.show();
    }
    void layOut(int scroll = 0)
    {
        QCoreApplication::sendPostedEvents();
        viewport.resize(width, 900);
        markdown->setGeometry(0, -scroll, width, markdown->heightForWidth(width));
        QCoreApplication::sendPostedEvents();
    }
    int bottomScroll() const { return std::max(0, markdown->heightForWidth(width) - 900); }
    // One turn of the loop, as the idle loop gives them.
    static void turn() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }
    void fillAll()
    {
        QElapsedTimer waited;
        waited.start();
        while ((markdown->pendingSegments() > 0 || markdown->heldSegments() > 0) && waited.elapsed() < 120'000)
            turn();
        layOut(bottomScroll());
    }
    // Each segment's widget with where it stands in the renderer, then each
    // widget inside it with where it stands in the segment, in the order
    // they were made: two builds that look the same give the same list.
    QStringList geometry() const
    {
        auto where = [](const QWidget* w, const QWidget* in) {
            const QRect r(w->mapTo(in, QPoint(0, 0)), w->size());
            return QStringLiteral("%1 %2,%3 %4x%5")
                .arg(QString::fromLatin1(w->metaObject()->className()))
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
        };
        QStringList out;
        out << QStringLiteral("height %1").arg(markdown->height());
        for (int i = 0; i < markdown->segmentCount(); ++i) {
            const QWidget* segment = markdown->segmentWidget(i);
            if (!segment) {
                out << QStringLiteral("%1 not built").arg(i);
                continue;
            }
            out << QStringLiteral("%1 ").arg(i) + where(segment, markdown);
            for (const QWidget* w : segment->findChildren<QWidget*>()) {
                if (w->isVisibleTo(segment))
                    out << QStringLiteral("  ") + where(w, segment);
            }
        }
        return out;
    }
    int width;
    QWidget viewport;
    AgentMarkdown* markdown;
};

// The segments that meet the viewport.
std::vector<int> segmentsOnScreen(const FillScreen& screen, int scroll)
{
    std::vector<int> out;
    const QRect shown(0, scroll, screen.width, 900);
    for (int i = 0; i < screen.markdown->segmentCount(); ++i) {
        if (QWidget* w = screen.markdown->segmentWidget(i); w && w->geometry().intersects(shown))
            out.push_back(i);
    }
    return out;
}

QString reply()
{
    static const QString text = megabyteReply(90'000);
    return text;
}

struct Transition {
    const char* name;
    int finalWidth;
    // What happens to the screen after the first turns of the build.
    std::function<void(FillScreen&)> meanwhile;
};

const Transition kTransitions[] = {
    {"idleTurnsOnly", 760, [](FillScreen&) {}},
    {"scrolledIntoTheHalfBuiltMiddle", 760,
     [](FillScreen& s) {
         const int middle = s.markdown->heightForWidth(760) / 2;
         s.layOut(middle);
         s.viewport.repaint();
         // What came on screen was built before it painted, with nothing
         // still waiting between.
         const std::vector<int> on = segmentsOnScreen(s, middle);
         ASSERT_FALSE(on.empty());
         for (int i = on.front(); i <= on.back(); ++i)
             EXPECT_NE(s.markdown->segmentWidget(i), nullptr) << i;
         EXPECT_GT(s.markdown->pendingSegments(), 0);
     }},
    {"narrowedToTheNarrowestColumn", 320,
     [](FillScreen& s) {
         s.width = 320;
         s.layOut(s.bottomScroll());
     }},
    {"widenedToTheWidestColumn", 1400,
     [](FillScreen& s) {
         s.width = 1400;
         s.layOut(s.bottomScroll());
     }},
    {"hiddenAndShownAgain", 760,
     [](FillScreen& s) {
         s.viewport.hide();
         for (int i = 0; i < 20; ++i)
             FillScreen::turn();
         s.viewport.show();
         s.layOut(s.bottomScroll());
     }},
};

class BackgroundBuild : public LongMarkdownFillTest, public ::testing::WithParamInterface<Transition> {};

// Built over the turns, with the screen changing meanwhile, the reply ends
// with every widget where the same reply built at once puts it.
TEST_P(BackgroundBuild, EndsExactlyAsTheReplyBuiltAtOnce)
{
    const Transition& t = GetParam();
    FillScreen lazy;
    lazy.markdown->setMarkdown(reply(), false);
    ASSERT_GT(lazy.markdown->pendingSegments(), 0) << "the reply is long enough to be built over turns";
    lazy.layOut(lazy.bottomScroll());
    for (int i = 0; i < 5; ++i)
        FillScreen::turn();
    ASSERT_GT(lazy.markdown->pendingSegments(), 0) << "the build is still under way";
    t.meanwhile(lazy);
    lazy.fillAll();
    ASSERT_EQ(lazy.markdown->pendingSegments(), 0);

    FillScreen whole(t.finalWidth);
    whole.markdown->setMarkdown(reply(), false);
    whole.markdown->flush();
    whole.layOut(whole.bottomScroll());

    EXPECT_EQ(lazy.markdown->segments(), whole.markdown->segments());
    const QStringList built = lazy.geometry();
    const QStringList reference = whole.geometry();
    ASSERT_EQ(built.size(), reference.size());
    for (qsizetype i = 0; i < built.size(); ++i)
        ASSERT_EQ(built[i].toStdString(), reference[i].toStdString()) << "widget " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundBuild, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<Transition>& info) { return std::string(info.param.name); });

struct Reflow {
    const char* name;
    int toWidth;
};

class LaidOutAnew : public LongMarkdownFillTest, public ::testing::WithParamInterface<Reflow> {};

// A reply built whole, then laid out at another width: what is on screen is
// laid out at the new width before it paints, the rest holds its place and is
// laid out over the next turns, and the reply ends as the same reply built at
// once at that width.
TEST_P(LaidOutAnew, LaysOutWhatIsOnScreenAtOnceAndEndsAsTheReplyBuiltAtThatWidth)
{
    const Reflow& r = GetParam();
    FillScreen screen;
    screen.markdown->setMarkdown(reply(), false);
    screen.markdown->flush();
    screen.layOut(screen.bottomScroll());
    ASSERT_EQ(screen.markdown->heldSegments(), 0);

    screen.width = r.toWidth;
    screen.layOut(screen.bottomScroll());
    screen.viewport.repaint();
    EXPECT_GT(screen.markdown->heldSegments(), 0) << "the rest is laid out over the next turns";
    // Where the renderer stands now: measuring what was on screen changed
    // its height, which its owner takes up at its next layout.
    const std::vector<int> on = segmentsOnScreen(screen, -screen.markdown->y());
    ASSERT_FALSE(on.empty());
    for (int i = on.front(); i <= on.back(); ++i) {
        const QWidget* w = screen.markdown->segmentWidget(i);
        EXPECT_LE(w->width(), r.toWidth) << i;
        EXPECT_EQ(w->height(), w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->height()) << i;
    }
    int turns = 0;
    QElapsedTimer waited;
    waited.start();
    while (screen.markdown->heldSegments() > 0 && waited.elapsed() < 120'000) {
        FillScreen::turn();
        ++turns;
    }
    EXPECT_GT(turns, 1) << "laid out over several turns";
    screen.layOut(screen.bottomScroll());

    FillScreen whole(r.toWidth);
    whole.markdown->setMarkdown(reply(), false);
    whole.markdown->flush();
    whole.layOut(whole.bottomScroll());
    const QStringList laid = screen.geometry();
    const QStringList reference = whole.geometry();
    ASSERT_EQ(laid.size(), reference.size());
    for (qsizetype i = 0; i < laid.size(); ++i)
        ASSERT_EQ(laid[i].toStdString(), reference[i].toStdString()) << "widget " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, LaidOutAnew, ::testing::Values(Reflow{"narrowed", 320}, Reflow{"widened", 1400}),
                         [](const ::testing::TestParamInfo<Reflow>& info) { return std::string(info.param.name); });

// A short reply is laid out again whole at once: nothing waits.
TEST_F(LongMarkdownFillTest, AShortReplyIsLaidOutAgainWholeAtOnce)
{
    FillScreen screen;
    screen.markdown->setMarkdown(megabyteReply(3'000), false);
    screen.markdown->flush();
    screen.layOut();
    screen.width = 320;
    screen.layOut();
    EXPECT_EQ(screen.markdown->heldSegments(), 0);
}

// While the rest builds above the end on screen, what the estimates missed
// is taken up by the places still held: the end does not move and the
// message asks for new room only when the last places are filled, not at
// every turn (each ask lays the whole transcript out again).
TEST_F(LongMarkdownFillTest, TheEndOnScreenStaysPutWhileTheRestBuilds)
{
    FillScreen screen;
    screen.markdown->setMarkdown(reply(), false);
    screen.layOut(screen.bottomScroll());
    const int last = screen.markdown->segmentCount() - 1;
    QWidget* end = screen.markdown->segmentWidget(last);
    ASSERT_NE(end, nullptr);
    const int endTop = end->y();
    const int height = screen.markdown->heightForWidth(760);
    QSignalSpy asks(screen.markdown, &AgentMarkdown::updated);
    int turns = 0;
    while (screen.markdown->pendingSegments() > 1 && turns < 100'000) {
        FillScreen::turn();
        ++turns;
        if (screen.markdown->heightForWidth(760) != height)
            break;
        ASSERT_EQ(end->y(), endTop) << "turn " << turns;
    }
    EXPECT_GT(turns, 3) << "built over several turns";
    screen.fillAll();
    EXPECT_LE(asks.count(), 3) << "over " << turns << " turns";
}

// A probe whose height follows its width and which counts how often it is
// measured.
class Probe : public QWidget {
public:
    explicit Probe(int area) : area_(area)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        ++measured;
        return area_ / std::max(1, width);
    }
    void setArea(int area) { area_ = area; }
    mutable int measured = 0;

private:
    int area_;
};

struct ColumnCase {
    const char* name;
    // Changes the column of four probes of area 20,000, 40,000, a place of
    // 50 and 60,000 (gaps 0, 10, 10, 10) arranged at 200.
    std::function<void(GapColumn&, std::vector<Probe*>&, QWidget&)> change;
    int width;
    std::vector<int> measuredAgain; // per probe
    std::vector<int> tops;          // per probe
};

const ColumnCase kColumnCases[] = {
    {"nothingChanged", [](GapColumn&, std::vector<Probe*>&, QWidget&) {}, 200, {0, 0, 0}, {0, 110, 380}},
    {"oneEntryChanged",
     [](GapColumn& c, std::vector<Probe*>& p, QWidget&) {
         p[1]->setArea(80'000);
         c.invalidate(1);
     },
     200, {0, 1, 0}, {0, 110, 580}},
    {"placeHeightChanged", [](GapColumn& c, std::vector<Probe*>&, QWidget&) { c.setPlaceholderHeight(2, 150); }, 200,
     {0, 0, 0}, {0, 110, 480}},
    {"gapChanged", [](GapColumn& c, std::vector<Probe*>&, QWidget&) { c.setGapAbove(1, 30); }, 200, {0, 0, 0},
     {0, 130, 400}},
    {"everythingInvalidated", [](GapColumn& c, std::vector<Probe*>&, QWidget&) { c.invalidate(); }, 200, {1, 1, 1},
     {0, 110, 380}},
    {"widthChanged", [](GapColumn&, std::vector<Probe*>&, QWidget&) {}, 400, {1, 1, 1}, {0, 60, 230}},
    // The place goes: the last probe moves up by its 60.
    {"placeTakenOut", [](GapColumn& c, std::vector<Probe*>&, QWidget&) { c.take(2); }, 200, {0, 0, 0}, {0, 110, 320}},
    {"hiddenEntryShownAgain",
     [](GapColumn& c, std::vector<Probe*>& p, QWidget&) {
         p[1]->hide();
         c.invalidate();
         c.place(200);
         EXPECT_EQ(p[2]->y(), 170) << "a hidden entry takes no room, nor its gap";
         p[1]->show();
         c.invalidate();
     },
     200, {2, 1, 2}, {0, 110, 380}},
};

class ColumnArrangement : public ::testing::TestWithParam<ColumnCase> {};

// The column keeps each entry's height at its width: after a change only
// what changed is measured again and everything below it is placed anew.
TEST_P(ColumnArrangement, MeasuresOnlyWhatChangedAndPlacesWhatMoved)
{
    const ColumnCase& c = GetParam();
    QWidget owner;
    owner.resize(200, 1000);
    owner.show();
    GapColumn column(&owner);
    std::vector<Probe*> probes{new Probe(20'000), new Probe(40'000), new Probe(60'000)};
    column.append(probes[0], 0);
    column.append(probes[1], 10);
    column.appendPlaceholder(50, 10);
    column.append(probes[2], 10);
    for (Probe* p : probes) {
        p->setParent(&owner);
        p->show();
    }
    column.invalidate();
    column.place(200);
    for (Probe* p : probes)
        p->measured = 0;

    c.change(column, probes, owner);
    owner.resize(c.width, 1000);
    column.place(c.width);

    for (std::size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(probes[i]->measured, c.measuredAgain[i]);
        EXPECT_EQ(probes[i]->y(), c.tops[i]);
        EXPECT_EQ(probes[i]->height(), probes[i]->heightForWidth(c.width));
    }
    EXPECT_EQ(column.heightForWidth(c.width), probes[2]->y() + probes[2]->height());
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnArrangement, ::testing::ValuesIn(kColumnCases),
                         [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// Held at a new width, the column measures nothing until asked: each entry
// stands by its estimate, and measuring one moves only what is below it.
TEST(GapColumnHeld, HoldsEstimatesAtANewWidthAndMeasuresOnlyWhatIsAskedFor)
{
    QWidget owner;
    owner.resize(200, 1000);
    owner.show();
    GapColumn column(&owner);
    int heldTold = 0;
    column.setHeldReflow([](int, int height, int from, int to) { return height * from / to; }, [&] { ++heldTold; });
    std::vector<Probe*> probes{new Probe(20'000), new Probe(40'000), new Probe(60'000)};
    column.append(probes[0], 0);
    column.append(probes[1], 10);
    column.appendPlaceholder(50, 10);
    column.append(probes[2], 10);
    for (Probe* p : probes) {
        p->setParent(&owner);
        p->show();
    }
    column.place(200);
    for (Probe* p : probes)
        p->measured = 0;
    // Estimated 1.6 times the area over 320 again, measured 1: 62, 125, 187.
    for (Probe* p : probes)
        p->setArea(p->heightForWidth(200) * 320);
    for (Probe* p : probes)
        p->measured = 0;

    owner.resize(125, 1000);
    column.place(125);
    EXPECT_EQ(heldTold, 1);
    EXPECT_EQ(column.heldCount(), 3);
    for (Probe* p : probes)
        EXPECT_EQ(p->measured, 0);
    // 100 * 200 / 125 = 160, 200 * 200 / 125 = 320, 300 * 200 / 125 = 480.
    EXPECT_EQ(probes[1]->y(), 170);
    EXPECT_EQ(probes[2]->y(), 170 + 320 + 10 + 50 + 10);
    EXPECT_LE(probes[0]->height(), 160) << "no taller than the place it holds";

    EXPECT_EQ(column.measureHeld(1), probes[1]->heightForWidth(125) - 320);
    column.place(125);
    EXPECT_EQ(probes[0]->measured, 0);
    EXPECT_EQ(probes[2]->measured, 0);
    EXPECT_EQ(column.heldCount(), 2);
    EXPECT_EQ(probes[1]->height(), probes[1]->heightForWidth(125));
    EXPECT_EQ(probes[2]->y(), 170 + probes[1]->height() + 10 + 50 + 10);

    // Invalidated whole, the held entries stay held; the measured one is measured again.
    probes[1]->measured = 0;
    column.invalidate();
    column.place(125);
    EXPECT_EQ(column.heldCount(), 2);
    EXPECT_EQ(probes[1]->measured, 1);
    EXPECT_EQ(probes[0]->measured, 0);
}

} // namespace
