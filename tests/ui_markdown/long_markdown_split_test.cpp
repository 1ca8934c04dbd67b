// A long reply cut into segments where the whole would be one block: its
// links written by reference, the definitions at the far end.

#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/markdown_text.h"
#include "ui/common/reference_link.h"

#include "long_answers.h"
#include "markdown_widget_fixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

// Checks that a reply built segment by segment ends up with the same geometry and links whichever
// way its links are written, and that a window deactivation reaches just the segments in view.
// Both tests build replies through Screen, which lays the renderer out in a 760 by 900 viewport
// and turns the event loop until no segment is pending or held. They then read the finished
// segment widgets, so build() has to come first.
class LongMarkdownSplitTest : public ::testing::Test {
protected:
    void SetUp() override { useMarkdownTheme(Brightness::light); }
};

struct Screen {
    Screen()
    {
        viewport.resize(width, 900);
        markdown = new AgentMarkdown(&viewport);
        viewport.show();
    }
    // Posted events are delivered before the height is asked for, so it counts changes still
    // queued, and again after the resize, so callers read settled positions. A positive scroll
    // moves the renderer up: 300 puts its top at y = -300.
    void layOut(int scroll = 0)
    {
        QCoreApplication::sendPostedEvents();
        markdown->setGeometry(0, -scroll, width, markdown->heightForWidth(width));
        QCoreApplication::sendPostedEvents();
    }
    void build(const QString& text)
    {
        markdown->setMarkdown(text, false);
        layOut();
        QElapsedTimer waited;
        waited.start();
        // Both counts must reach zero. After 120 seconds the wait gives up without failing by
        // itself, which leaves the verdict to the caller's checks.
        while ((markdown->pendingSegments() > 0 || markdown->heldSegments() > 0) && waited.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        layOut();
    }
    // Each segment's place, and each link in it with its label and tooltip.
    QStringList links() const
    {
        QStringList out;
        for (int i = 0; i < markdown->segmentCount(); ++i) {
            const QWidget* segment = markdown->segmentWidget(i);
            // A segment without a widget is listed as -1+-1, so it shows up as a difference when
            // two lists are compared.
            out << QStringLiteral("%1 %2+%3").arg(i).arg(segment ? segment->y() : -1).arg(segment ? segment->height() : -1);
            if (!segment)
                continue;
            for (const ReferenceLink* link : segment->findChildren<ReferenceLink*>())
                out << QStringLiteral("  %1 (%2)").arg(link->label(), link->tooltipText());
        }
        return out;
    }
    const int width = 760;
    QWidget viewport;
    AgentMarkdown* markdown;
};

TEST_F(LongMarkdownSplitTest, AReplyWithItsDefinitionsAtTheEndBuildsAsTheSameReplyWithItsLinksInline)
{
    const QString byReference = denseReply(60'000, DenseForm::referenceLinks);
    // The same paragraphs with each link written where it is used.
    QString inlined = byReference.left(byReference.indexOf(QStringLiteral("\n[m1]: ")) + 1);
    // The captured number becomes the end of the address: [la massima][m7] turns into an inline
    // link ending in /7.
    inlined.replace(QRegularExpression(QStringLiteral("\\[la massima\\]\\[m(\\d+)\\]")),
                    QStringLiteral("[la massima](https://example.com/massime/\\1)"));
    Screen split;
    split.build(byReference);
    ASSERT_GT(split.markdown->segmentCount(), AgentMarkdown::eagerSegments);
    Screen inline_;
    inline_.build(inlined);
    const QStringList got = split.links();
    EXPECT_EQ(got, inline_.links());
    // Every paragraph links, the last one too.
    EXPECT_GE(got.filter(QStringLiteral("la massima")).size(), split.markdown->segmentCount());
}

TEST_F(LongMarkdownSplitTest, TheWindowsActivationReachesOnlyTheSegmentsOnScreen)
{
    Screen screen;
    screen.build(denseReply(60'000, DenseForm::paragraphs));
    struct Counter : QObject {
        std::map<QObject*, int> heard;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::WindowDeactivate)
                ++heard[watched];
            // Returning false lets the event go on to the segment, so counting does not change the
            // delivery.
            return false;
        }
    } counter;
    for (int i = 0; i < screen.markdown->segmentCount(); ++i)
        screen.markdown->segmentWidget(i)->installEventFilter(&counter);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(screen.markdown, &deactivate);
    int onScreen = 0;
    for (int i = 0; i < screen.markdown->segmentCount(); ++i) {
        QWidget* w = screen.markdown->segmentWidget(i);
        // build() leaves the scroll at 0, so the renderer's coordinates are the viewport's and
        // this rectangle is the visible part.
        const bool shown = w->geometry().intersects(QRect(0, 0, screen.width, 900));
        onScreen += shown ? 1 : 0;
        // Exactly one delivery is expected in view; a segment that heard nothing reads as 0 from
        // the map.
        EXPECT_EQ(counter.heard[w], shown ? 1 : 0) << "segment " << i;
    }
    EXPECT_GT(onScreen, 0);
}

} // namespace
