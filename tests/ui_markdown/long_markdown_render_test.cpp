#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/markdown/markdown_table_view.h"
#include "ui/chat/markdown/markdown_text.h"

#include "cmark_reference.h"
#include "long_answers.h"
#include "markdown_describe.h"
#include "markdown_widget_fixture.h"

#include <QElapsedTimer>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>

using namespace quillory;
using namespace quillory::testing;

namespace {

class LongMarkdownTest : public ::testing::Test {
protected:
    void SetUp() override { useMarkdownTheme(Brightness::light); }
};

// An agent message on a screen of the transcript's size: the renderer as
// tall as its content inside a viewport that shows 900 pixels of it.
struct LongScreen {
    LongScreen()
    {
        viewport.resize(760, 900);
        markdown = new AgentMarkdown(&viewport);
        viewport.show();
    }
    void layOut(int scroll = 0)
    {
        QCoreApplication::sendPostedEvents();
        markdown->setGeometry(0, -scroll, 760, markdown->heightForWidth(760));
        QCoreApplication::sendPostedEvents();
    }
    void show(const QString& text, bool streaming)
    {
        markdown->setMarkdown(text, streaming);
        markdown->flush();
        layOut();
    }
    // Until every segment has its widget, as the turns of the loop build them.
    void fillAll()
    {
        QElapsedTimer waited;
        waited.start();
        while ((markdown->pendingSegments() > 0 || markdown->heldSegments() > 0) && waited.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        layOut();
    }
    QWidget viewport;
    AgentMarkdown* markdown;
};

// The blocks a segment's widget shows: a body's, or a paragraph's alone.
std::optional<MarkdownBlocks> shownBlocks(QWidget* widget)
{
    if (auto* body = qobject_cast<MarkdownBody*>(widget))
        return body->blocks();
    if (auto* text = qobject_cast<MarkdownText*>(widget)) {
        MarkdownBlock p;
        p.inlines = text->content().inlines;
        return MarkdownBlocks{p};
    }
    return std::nullopt;
}

struct LongInput {
    const char* name;
    std::function<QString()> text;
    int most; // the longest streamed piece (long ones keep the test short under the sanitizers)
    bool shapeOnly; // citations and inline math of ours: only the blocks compare with cmark
};

const LongInput kLongInputs[] = {
    {"table1000Rows", [] { return clauseTable(1000); }, 120, false},
    {"list1200Items", [] { return obligationList(1200); }, 600, false},
    {"word100000", [] { return unbrokenWord(100'000, QStringLiteral("[a")); }, 4000, false},
    {"reply1MB", [] { return megabyteReply(); }, 20'000, true},
};

class LongAnswerRenders : public LongMarkdownTest, public ::testing::WithParamInterface<LongInput> {
protected:
    // The reply shown ends as the text's segments and their blocks, those
    // of each segment read in one piece, and those cmark-gfm reads.
    static void expectShownAsTheText(const LongScreen& screen, const QString& text, bool shapeOnly)
    {
        ASSERT_TRUE(cmarkAvailable());
        const MarkdownSegments segments = parseSegments(text);
        ASSERT_EQ(screen.markdown->segments(), segments);
        ASSERT_EQ(screen.markdown->segmentCount(), int(segments.size()));
        ASSERT_EQ(screen.markdown->pendingSegments(), 0);
        QString texts;
        MarkdownBlocks all;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (segments[i].kind != MarkdownSegment::Kind::text)
                continue;
            const std::optional<MarkdownBlocks> blocks = shownBlocks(screen.markdown->segmentWidget(int(i)));
            ASSERT_TRUE(blocks.has_value()) << i;
            EXPECT_EQ(describe(*blocks), describe(MarkdownParser::parse(segments[i].content))) << i;
            for (const MarkdownBlock& b : *blocks)
                all.push_back(b);
            texts += segments[i].content + QStringLiteral("\n\n");
        }
        const std::optional<MarkdownBlocks> reference = cmarkReading(texts);
        ASSERT_TRUE(reference.has_value());
        if (shapeOnly)
            EXPECT_EQ(describeShape(all), describeShape(*reference));
        else
            EXPECT_EQ(describe(all), describe(*reference));
    }
};

TEST_P(LongAnswerRenders, OneShotAsTheTextInOnePieceAndAsCmarkReadsIt)
{
    const QString text = GetParam().text();
    LongScreen screen;
    screen.show(text, false);
    expectShownAsTheText(screen, text, GetParam().shapeOnly);
}

// Streamed in random pieces, the reply ends as it shows at once.
TEST_P(LongAnswerRenders, StreamedAsTheTextInOnePieceAndAsCmarkReadsIt)
{
    const QString text = GetParam().text();
    LongScreen screen;
    QString shown;
    for (const QString& piece : randomChunks(text, GetParam().most)) {
        shown += piece;
        screen.markdown->setMarkdown(shown, true);
        screen.markdown->flush();
    }
    screen.show(text, false);
    expectShownAsTheText(screen, text, GetParam().shapeOnly);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongAnswerRenders, ::testing::ValuesIn(kLongInputs),
                         [](const auto& info) { return info.param.name; });

// Only the rows on screen and a margin have widgets, as the table moves
// under the screen; the header keeps its own.
TEST_F(LongMarkdownTest, ALongTableBuildsOnlyTheRowsOnScreen)
{
    LongScreen screen;
    screen.show(clauseTable(1000), false);
    auto* table = screen.markdown->findChild<MarkdownTableView*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 1001);
    EXPECT_LT(table->builtRows(), 60);
    ASSERT_NE(table->cell(1, 0), nullptr);
    EXPECT_EQ(table->cell(1, 0)->visibleText(), QStringLiteral("Art. 1"));
    EXPECT_EQ(table->cell(800, 0), nullptr);

    // Scrolled to row 800: it is built, the first body rows are dropped.
    const int top = table->rowTop(800);
    screen.layOut(top);
    ASSERT_NE(table->cell(800, 0), nullptr);
    EXPECT_EQ(table->cell(800, 0)->visibleText(), QStringLiteral("Art. 800"));
    EXPECT_EQ(table->cell(800, 2)->visibleText(), QStringLiteral("clausola penale e risoluzione"));
    EXPECT_EQ(table->cell(800, 1)->content().align, Qt::AlignRight);
    EXPECT_EQ(table->cell(2, 0), nullptr);
    ASSERT_NE(table->cell(0, 0), nullptr);
    EXPECT_LT(table->builtRows(), 60);
    // Columns are as wide as their widest cell: every built cell fits.
    for (int r : {0, 799, 800, 801}) {
        for (int c = 0; c < 3; ++c) {
            MarkdownText* cell = table->cell(r, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_GE(cell->width(), cell->sizeHint().width()) << r << "," << c;
        }
    }
}

// Streamed row by row, the table keeps the widgets of its finished rows.
TEST_F(LongMarkdownTest, AStreamedRowIsAddedAndTheTableKept)
{
    LongScreen screen;
    const QString text = clauseTable(40);
    QString shown;
    MarkdownTableView* table = nullptr;
    MarkdownText* firstCell = nullptr;
    for (const QString& piece : randomChunks(text, 30)) {
        shown += piece;
        screen.show(shown, true);
        if (!table)
            table = screen.markdown->findChild<MarkdownTableView*>();
        if (table && !firstCell && table->rowCount() > 2)
            firstCell = table->cell(1, 0);
    }
    ASSERT_NE(table, nullptr);
    ASSERT_NE(firstCell, nullptr);
    EXPECT_EQ(screen.markdown->findChild<MarkdownTableView*>(), table);
    EXPECT_EQ(table->cell(1, 0), firstCell);
    EXPECT_EQ(table->rowCount(), 41);
}

// A word wider than the column fills each line to the column's width, and
// shows and copies as written.
TEST_F(LongMarkdownTest, ALongWordWrapsAtTheColumnsWidth)
{
    for (const QString& unit : {QStringLiteral("a"), QStringLiteral("[a"), QStringLiteral("a]")}) {
        SCOPED_TRACE(unit.toStdString());
        const QString word = unbrokenWord(20'000, unit);
        LongScreen screen;
        screen.show(QStringLiteral("Parola: ") + word, false);
        auto* text = screen.markdown->findChild<MarkdownText*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->visibleText(), QStringLiteral("Parola: ") + word);
        // The label fits the line: the paragraph breaks anywhere, with no
        // break of ours in the word.
        EXPECT_EQ(text->softBreakCount(), 0);
        text->selectAll();
        EXPECT_EQ(text->selectedText(), QStringLiteral("Parola: ") + word);
        // As many lines as the word's width fills, give or take the first.
        const TextStyle style = markdownStyle().paragraph;
        const double line = std::round(style.size * *style.lineHeight);
        const double lines = QFontMetricsF(style.font()).horizontalAdvance(word) / 760.0;
        EXPECT_GE(text->height(), (lines - 1) * line);
        EXPECT_LE(text->height(), (lines + 2) * line);
    }
    // A word that fits a line is left as it is.
    LongScreen screen;
    screen.show(QStringLiteral("Una parola lunga: ") + unbrokenWord(60), false);
    auto* text = screen.markdown->findChild<MarkdownText*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->softBreakCount(), 0);
}

// A finished reply of many segments shows its end at once and the rest
// over the next turns; what comes on screen meanwhile is built before it
// paints.
TEST_F(LongMarkdownTest, AReplyOfManySegmentsShowsItsEndFirstAndTheRestLater)
{
    QString text;
    for (int i = 1; i <= 400; ++i)
        text += QStringLiteral("Paragrafo %1: il fornitore risponde dei ritardi imputabili a lui.\n\n").arg(i);
    LongScreen screen;
    screen.markdown->setMarkdown(text, false);
    const int count = screen.markdown->segmentCount();
    ASSERT_EQ(count, 400);
    EXPECT_GT(screen.markdown->pendingSegments(), 0);
    EXPECT_NE(screen.markdown->segmentWidget(count - 1), nullptr);
    EXPECT_EQ(screen.markdown->segmentWidget(0), nullptr);
    // Placed with its top on screen: built at once.
    screen.layOut(0);
    screen.viewport.repaint();
    EXPECT_NE(screen.markdown->segmentWidget(0), nullptr);
    screen.fillAll();
    EXPECT_EQ(screen.markdown->pendingSegments(), 0);
    for (int i = 0; i < count; ++i) {
        auto* t = qobject_cast<MarkdownText*>(screen.markdown->segmentWidget(i));
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->visibleText(), QStringLiteral("Paragrafo %1: il fornitore risponde dei ritardi imputabili a lui.").arg(i + 1));
    }
    // Laid out in order, each below the one before.
    for (int i = 1; i < count; ++i)
        EXPECT_GT(screen.markdown->segmentWidget(i)->y(), screen.markdown->segmentWidget(i - 1)->y());
}

} // namespace
