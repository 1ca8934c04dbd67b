// A code block with long code: built without holding the interface thread
// (its code goes in over a few turns of the event loop), at its final size
// from the start.
#include "markdown_widget_fixture.h"
#include "ui/chat/markdown/code_block.h"
#include "ui/chat/markdown/code_text.h"

#include <QElapsedTimer>

using namespace quillory;
using namespace quillory::testing;

namespace {

class LongCodeBlockTest : public ::testing::Test {
protected:
    void SetUp() override { useMarkdownTheme(Brightness::light); }
};

QString repeatedLines(const QString& line, int count)
{
    QString code;
    for (int i = 0; i < count; ++i)
        code += line.arg(i);
    return code;
}

// Runs the event loop until all of the code is in.
bool waitLaidOut(const CodeText& text)
{
    QElapsedTimer clock;
    clock.start();
    while (!text.isLaidOut() && clock.elapsed() < 10'000)
        QApplication::processEvents();
    return text.isLaidOut();
}

TEST_F(LongCodeBlockTest, FillsLongCodeOverSeveralTurnsAtItsFinalSize)
{
    const QString code = repeatedLines(QStringLiteral("def f%1(x):\n    return x * 2  # double\n"), 2500);
    MarkdownWindow w;
    // Looked at before the event loop turns: a few turns may already fill it.
    w.markdown->setMarkdown(QStringLiteral("```python\n") + code + QStringLiteral("```"), false);
    w.markdown->flush();
    auto* block = qobject_cast<CodeBlock*>(w.markdown->segmentWidget(0));
    ASSERT_NE(block, nullptr);
    CodeText* text = block->codeView();
    EXPECT_FALSE(text->isLaidOut()); // far more than one slice
    MarkdownWindow::settle();
    const QSize before = text->sizeHint();
    EXPECT_EQ(block->height(), 2 + CodeBlock::headerHeight + CodeBlock::maxCodeHeight);
    ASSERT_TRUE(waitLaidOut(*text));
    EXPECT_TRUE(block->isHighlighted());
    EXPECT_EQ(text->colorAt(0), QColor(0xA626A4));                        // "def"
    EXPECT_EQ(text->colorAt(int(code.lastIndexOf(u'#'))), QColor(0xA0A1A7)); // the last comment
    EXPECT_EQ(text->sizeHint(), before); // nothing moves when the last slice is in
}

TEST_F(LongCodeBlockTest, MeasuresLongCodeAsItsLayoutWould)
{
    // Short code is measured by its layout; long code by its lines, which must agree.
    const QString line = QStringLiteral("    total = total + prices[%1]  # euro\tnet\n");
    CodeText shortText;
    shortText.setCode(repeatedLines(line, 40), std::nullopt);
    ASSERT_TRUE(shortText.isLaidOut());
    CodeText longText;
    longText.setCode(repeatedLines(line, 4000), std::nullopt);
    const QSize shortSize = shortText.sizeHint();
    const QSize longSize = longText.sizeHint();
    // 41 and 4,001 lines: each ends with a line feed, and an empty last line follows.
    EXPECT_NEAR(longSize.height(), shortSize.height() / 41.0 * 4001.0, 2);
    EXPECT_NEAR(longSize.width(), shortSize.width(), 2); // the same widest line
}

TEST_F(LongCodeBlockTest, KeepsOnlyTheCodeLastSet)
{
    CodeBlock block(repeatedLines(QStringLiteral("value_%1 = %1\n"), 20'000), QStringLiteral("python"), false);
    const QString comments = repeatedLines(QStringLiteral("# note %1\n"), 3000);
    block.setCode(comments, QStringLiteral("python"), false);
    ASSERT_TRUE(waitLaidOut(*block.codeView()));
    EXPECT_EQ(block.codeView()->code(), comments);
    EXPECT_EQ(block.codeView()->colorAt(int(comments.size()) - 2), QColor(0xA0A1A7));
}

} // namespace
