#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/markdown_style.h"
#include "ui/chat/markdown/markdown_text.h"

#include "long_answers.h"
#include "markdown_widget_fixture.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillory;
using namespace quillory::testing;

namespace {

class LongWordTest : public ::testing::Test {
protected:
    void SetUp() override { useMarkdownTheme(Brightness::light); }
};

// A reply in a viewport, placed at a width as the transcript places it.
struct WordScreen {
    WordScreen()
    {
        viewport.resize(4200, 900);
        markdown = new AgentMarkdown(&viewport);
        viewport.show();
    }
    MarkdownText* show(const QString& text, int width)
    {
        markdown->setMarkdown(text, false);
        markdown->flush();
        setWidth(width);
        const QList<MarkdownText*> texts = markdown->findChildren<MarkdownText*>();
        return texts.size() == 1 ? texts.front() : nullptr;
    }
    void setWidth(int width)
    {
        QCoreApplication::sendPostedEvents();
        markdown->setGeometry(0, 0, width, markdown->heightForWidth(width));
        QCoreApplication::sendPostedEvents();
    }
    QWidget viewport;
    AgentMarkdown* markdown;
};

int linePitch()
{
    const TextStyle style = markdownStyle().paragraph;
    return int(std::round(style.size * *style.lineHeight));
}

// The same word after a line break of the agent's (`x\` at a line's end)
// is laid out with breaks of ours between its characters: the lines it
// takes there are the ones a word wider than the column must take.
QString afterALineBreak(const QString& markdown)
{
    return QStringLiteral("x\\\n") + markdown;
}

struct WordCase {
    const char* name;
    std::function<QString(int)> markdown;
    std::function<QString(int)> shown;
    // Letters whose ink reaches past their advance keep our breaks.
    bool breaksOfOurs = false;
};

std::function<QString(int)> repeated(const char* unit)
{
    return [unit](int n) { return unbrokenWord(n, QString::fromUtf8(unit)); };
}

std::function<QString(int)> emphasised(const char* unit)
{
    return [unit](int n) { return u'*' + unbrokenWord(n, QString::fromUtf8(unit)) + u'*'; };
}

// A word of many runs: `markdown` shows as `shown`, repeated to n letters.
WordCase manyRuns(const char* name, const char* markdown, const char* shown, bool breaksOfOurs)
{
    const QString m = QString::fromUtf8(markdown);
    const QString v = QString::fromUtf8(shown);
    return {name, [m, v](int n) { return m.repeated(n / int(v.size())); },
            [v](int n) { return v.repeated(n / int(v.size())); }, breaksOfOurs};
}

QString halves(int length)
{
    return unbrokenWord(length / 2) + unbrokenWord(length - length / 2, QStringLiteral("b"));
}

const WordCase kWords[] = {
    {"letters", repeated("a"), repeated("a")},
    {"openBrackets", repeated("[a"), repeated("[a")},
    {"closeBrackets", repeated("a]"), repeated("a]")},
    {"digits", repeated("0123456789"), repeated("0123456789")},
    {"cyrillic", repeated("Жж"), repeated("Жж")},
    // Half of it strong: two runs of two fonts make the one word.
    {"twoStyles",
     [](int n) { return QStringLiteral("**") + unbrokenWord(n / 2) + QStringLiteral("**") + unbrokenWord(n - n / 2, QStringLiteral("b")); },
     halves},
    // Hundreds of runs in two fonts; then a slanted a among upright ones,
    // whose ink the upright a must not answer for.
    manyRuns("alternatingStyles", "**ab**cd", "abcd", false),
    manyRuns("italicAmongUpright", "a*a*b", "aab", true),
    {"combiningAccents", repeated("e\u0301"), repeated("e\u0301"), true},
    {"italic", emphasised("fj"), repeated("fj"), true},
};

// From a column just wider than a letter to one wider than a screen; a word
// longer than the lazy layout's threshold at the wider ones.
const int kWidths[] = {16, 57, 320, 760, 4000};

int lengthFor(int width)
{
    return width < 320 ? 300 : 6000;
}

// A word alone in its paragraph takes the lines and the pixels the same word
// takes after a line break, at every width.
TEST_F(LongWordTest, AWordAloneFillsItsLinesAsTheSameWordAfterALineBreak)
{
    const int pitch = linePitch();
    for (const WordCase& c : kWords) {
        for (const int width : kWidths) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            const int n = lengthFor(width);
            WordScreen alone;
            WordScreen after;
            MarkdownText* a = alone.show(c.markdown(n), width);
            MarkdownText* b = after.show(afterALineBreak(c.markdown(n)), width);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(a->visibleText(), c.shown(n));
            EXPECT_EQ(b->visibleText(), QStringLiteral("x\n") + c.shown(n));
            EXPECT_EQ(a->softBreakCount() > 0, c.breaksOfOurs);
            EXPECT_GT(b->softBreakCount(), 0);
            EXPECT_EQ(a->width(), width);
            ASSERT_EQ(b->height(), a->height() + pitch);
            EXPECT_GT(a->height(), pitch);
            EXPECT_TRUE(a->grab().toImage() == b->grab(QRect(0, pitch, width, a->height())).toImage());
        }
    }
}

// A column narrower than a letter holds one letter a line.
TEST_F(LongWordTest, AColumnNarrowerThanALetterHoldsOneLetterALine)
{
    const struct {
        const char* name;
        QString word;
        int letters;
    } cases[] = {
        {"letters", unbrokenWord(300), 300},
        {"cyrillic", unbrokenWord(300, QStringLiteral("Жж")), 300},
    };
    for (const auto& c : cases) {
        for (const int width : {1, 6}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            WordScreen screen;
            MarkdownText* t = screen.show(c.word, width);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->visibleText(), c.word);
            EXPECT_EQ(t->height(), c.letters * linePitch());
        }
    }
}

// Selected across the end of its shaped start (its first 64 characters),
// copied, double-clicked on a line of its middle at the narrowest and the
// widest column, and read through the accessible text: the characters as
// written, alone or after a line break.
TEST_F(LongWordTest, AWordSelectsCopiesAndReadsAsWritten)
{
    // Letters and digits: one word for a double click.
    const QString word = unbrokenWord(6000, QStringLiteral("abc1"));
    const int pitch = linePitch();
    const std::pair<int, int> stretches[] = {{60, 70}, {64, 65}, {0, 65}, {63, 6000}, {2999, 3001}};
    for (const int width : {57, 4000}) {
        for (const bool afterBreak : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (afterBreak ? " after a line break" : " alone"));
            WordScreen screen;
            MarkdownText* t = screen.show(afterBreak ? afterALineBreak(word) : word, width);
            ASSERT_NE(t, nullptr);
            ASSERT_TRUE(t->isSelectable());
            const int start = afterBreak ? 2 : 0; // "x\n" before the word
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(t);
            ASSERT_NE(access, nullptr);
            QAccessibleTextInterface* text = access->textInterface();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(start, start + int(word.size())), word);
            EXPECT_EQ(text->characterCount(), start + int(word.size()));
            for (const auto& [from, to] : stretches) {
                SCOPED_TRACE(std::to_string(from) + "-" + std::to_string(to));
                text->setSelection(0, start + from, start + to);
                EXPECT_EQ(t->selectedText(), word.mid(from, to - from));
                int selectedFrom = -1;
                int selectedTo = -1;
                text->selection(0, &selectedFrom, &selectedTo);
                EXPECT_EQ(selectedFrom, start + from);
                EXPECT_EQ(selectedTo, start + to);
            }
            const int third = (afterBreak ? 3 : 2) * pitch + pitch / 2;
            ASSERT_LT(third, t->height());
            QTest::mouseDClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(width / 2, third));
            EXPECT_EQ(t->selectedText(), word);
        }
    }
}

// Shown at the transcript's width, a long word is laid out once; made
// narrower and wider it fills each new width, and back at the first, and
// hidden and shown again, it is as it was.
TEST_F(LongWordTest, AResizedWordFillsEachWidthAndComesBackAsItWas)
{
    const QString word = unbrokenWord(6000, QStringLiteral("a]"));
    const int pitch = linePitch();
    WordScreen screen;
    MarkdownText* t = screen.show(word, 760);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->layoutPasses(), 1);
    const QImage first = t->grab().toImage();
    const int firstHeight = t->height();
    for (const int width : {320, 57, 4000}) {
        SCOPED_TRACE(width);
        screen.setWidth(width);
        WordScreen other;
        MarkdownText* reference = other.show(afterALineBreak(word), width);
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(t->width(), width);
        ASSERT_EQ(reference->height(), t->height() + pitch);
        EXPECT_TRUE(t->grab().toImage() == reference->grab(QRect(0, pitch, width, t->height())).toImage());
    }
    screen.setWidth(760);
    screen.viewport.hide();
    screen.viewport.show();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(t->height(), firstHeight);
    EXPECT_TRUE(t->grab().toImage() == first);
}

} // namespace

namespace {

// A word of inline code alone in its paragraph stands on the line as code
// that fits a line does: the same letters at the same place.
TEST_F(LongWordTest, ALongWordOfCodeStandsAsShortCodeDoes)
{
    const QString unit = QStringLiteral("x0");
    const int width = 4000;
    WordScreen longScreen;
    WordScreen shortScreen;
    MarkdownText* word = longScreen.show(u'`' + unbrokenWord(6000, unit) + u'`', width);
    MarkdownText* code = shortScreen.show(u'`' + unbrokenWord(60, unit) + u'`', width);
    ASSERT_NE(word, nullptr);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(word->softBreakCount(), 0);
    EXPECT_EQ(code->height(), linePitch());
    // Up to a letter short of the short code's end, where its background ends.
    const QFontMetricsF metrics(markdownStyle().code.font());
    const int inked = int(metrics.horizontalAdvance(unbrokenWord(58, unit)));
    const QRect band(0, 0, inked, linePitch());
    EXPECT_TRUE(word->grab(band).toImage() == code->grab(band).toImage());
}

} // namespace

namespace {

// A long word that shares its paragraph with other words.
struct SharedCase {
    const char* name;
    QString markdown;
    QString shown;
    // Whether the word may break anywhere at the widths where the words
    // before it fit the first line (otherwise it keeps breaks of ours).
    bool breaksAnywhere;
    // Code's lines are a fraction of a pixel taller than the paragraph's
    // pitch: after a line break they round a pixel apart.
    bool samePixels = true;
};

std::vector<SharedCase> sharedCases()
{
    const QString word = unbrokenWord(6000);
    const QString brackets = unbrokenWord(6000, QStringLiteral("a]"));
    const QString sentence = QStringLiteral(" e poi la frase che segue la parola, come la scrive l'agente.");
    return {
        {"afterALabel", QStringLiteral("Riferimento: ") + word, QStringLiteral("Riferimento: ") + word, true},
        {"afterAStrongLabel", QStringLiteral("**Riferimento:** ") + brackets, QStringLiteral("Riferimento: ") + brackets,
         true},
        {"codeAfterALabel", QStringLiteral("Impronta: `") + unbrokenWord(6000, QStringLiteral("x0")) + u'`',
         QStringLiteral("Impronta: ") + unbrokenWord(6000, QStringLiteral("x0")), true, false},
        {"cyrillicAfterWords", QStringLiteral("Код: ") + unbrokenWord(6000, QStringLiteral("иж")),
         QStringLiteral("Код: ") + unbrokenWord(6000, QStringLiteral("иж")), true},
        // Words after the long one could be broken anywhere on its last line.
        {"beforeASentence", word + sentence, word + sentence, false},
        {"betweenWords", QStringLiteral("Vedi ") + word + QStringLiteral(" qui"),
         QStringLiteral("Vedi ") + word + QStringLiteral(" qui"), false},
        // A letter whose ink reaches past its advance.
        {"italicAfterALabel", QStringLiteral("Nota: *") + unbrokenWord(6000, QStringLiteral("fj")) + u'*',
         QStringLiteral("Nota: ") + unbrokenWord(6000, QStringLiteral("fj")), false},
    };
}

// Where the words before the word fit the first line, the paragraph takes the
// pixels the same text after a line break takes, without a break of ours;
// narrower, it is that text; and it shows, copies and reads as written.
TEST_F(LongWordTest, ALongWordAfterWordsFillsItsLinesAsWithBreaksOfOurs)
{
    const int pitch = linePitch();
    for (const SharedCase& c : sharedCases()) {
        // Narrower than any of the labels, and two columns that hold them.
        for (const int width : {16, 760, 4000}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            WordScreen shared;
            WordScreen after;
            MarkdownText* a = shared.show(c.markdown, width);
            MarkdownText* b = after.show(afterALineBreak(c.markdown), width);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(a->visibleText(), c.shown);
            EXPECT_EQ(b->visibleText(), QStringLiteral("x\n") + c.shown);
            const bool anywhere = c.breaksAnywhere && width >= 760;
            EXPECT_EQ(a->softBreakCount() == 0, anywhere);
            ASSERT_EQ(b->height(), a->height() + pitch);
            if (c.samePixels) {
                EXPECT_TRUE(a->grab().toImage() == b->grab(QRect(0, pitch, width, a->height())).toImage());
            }
        }
    }
}

} // namespace

namespace {

// In a column that holds the label but not the label and the start of the
// word, the word begins on the label's line (with breaks of ours it began
// on the next); narrowed past the label it takes breaks of ours, and widened
// again it is as it was; throughout it selects, copies and reads as written.
TEST_F(LongWordTest, AWordAfterALabelStartsOnItsLineAndKeepsItsTextAcrossWidths)
{
    const QString label = QStringLiteral("Riferimento: ");
    const QString word = unbrokenWord(6000, QStringLiteral("abc1"));
    const int pitch = linePitch();
    WordScreen screen;
    MarkdownText* t = screen.show(label + word, 320);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->softBreakCount(), 0);
    EXPECT_EQ(t->layoutPasses(), 1);
    WordScreen other;
    MarkdownText* reference = other.show(afterALineBreak(label + word), 320);
    ASSERT_NE(reference, nullptr);
    EXPECT_LE(t->height(), reference->height() - pitch);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(t);
    ASSERT_NE(access, nullptr);
    QAccessibleTextInterface* text = access->textInterface();
    ASSERT_NE(text, nullptr);
    const int n = int(label.size());
    EXPECT_EQ(text->characterRect(n).top(), text->characterRect(0).top());
    EXPECT_LT(text->characterRect(n + 12).left(), text->characterRect(n - 2).left() + 320);
    const QImage first = t->grab().toImage();

    for (const int width : {16, 320}) {
        SCOPED_TRACE(width);
        screen.setWidth(width);
        ASSERT_EQ(t->width(), width);
        // Built again for its width once it is drawn.
        t->grab();
        EXPECT_EQ(t->softBreakCount() > 0, width == 16);
        EXPECT_EQ(t->visibleText(), label + word);
        EXPECT_EQ(text->text(n - 2, n + 3), QStringLiteral(": abc"));
        text->setSelection(0, n - 1, n + 100);
        EXPECT_EQ(t->selectedText(), QStringLiteral(" ") + word.left(100));
        // A line of the word's middle: the word and not the label.
        QTest::mouseDClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(width / 2, t->height() / 2));
        EXPECT_EQ(t->selectedText(), word);
    }
    screen.viewport.hide();
    screen.viewport.show();
    QCoreApplication::sendPostedEvents();
    // Nothing selected for the comparison with the first image.
    text->setSelection(0, 0, 0);
    EXPECT_TRUE(t->grab().toImage() == first);
}

} // namespace

namespace {

// Where a long word may already break (after a hyphen, between ideographs)
// it needs no break of ours; a word of letters gets one after every letter
// past the limit, whatever the sentence after it holds.
TEST_F(LongWordTest, AWordTakesBreaksOfOursOnlyWhereItHasNoneOfItsOwn)
{
    const QString letters = unbrokenWord(300);
    const struct {
        const char* name;
        QString markdown;
        QString shown;
        int breaks;
    } cases[] = {
        {"hyphenated", QStringLiteral("Vedi ") + unbrokenWord(300, QStringLiteral("parte-")) + QStringLiteral(" qui."),
         QStringLiteral("Vedi ") + unbrokenWord(300, QStringLiteral("parte-")) + QStringLiteral(" qui."), 0},
        {"ideographs", QStringLiteral("Vedi ") + unbrokenWord(300, QStringLiteral("合同条款")) + QStringLiteral(" qui."),
         QStringLiteral("Vedi ") + unbrokenWord(300, QStringLiteral("合同条款")) + QStringLiteral(" qui."), 0},
        // Across a change of style: the word goes on into the next run.
        {"hyphenatedAcrossStyles",
         QStringLiteral("Vedi ") + unbrokenWord(120, QStringLiteral("parte-")) + QStringLiteral("**")
             + unbrokenWord(120, QStringLiteral("parte-")) + QStringLiteral("** qui."),
         QStringLiteral("Vedi ") + unbrokenWord(240, QStringLiteral("parte-")) + QStringLiteral(" qui."), 0},
        // Letters 66 to 300 and the comma after them take one each.
        {"lettersThenASentence", letters + QStringLiteral(", poi l'agente-scrive."),
         letters + QStringLiteral(", poi l'agente-scrive."), 301 - 65},
        // A hyphen past the limit starts the count again after it.
        {"oneHyphenInTheMiddle",
         QStringLiteral("Vedi ") + unbrokenWord(100) + u'-' + unbrokenWord(100) + QStringLiteral(" qui."),
         QStringLiteral("Vedi ") + unbrokenWord(100) + u'-' + unbrokenWord(100) + QStringLiteral(" qui."), 36 + 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WordScreen screen;
        MarkdownText* t = screen.show(c.markdown, 320);
        ASSERT_NE(t, nullptr);
        t->grab();
        EXPECT_EQ(t->softBreakCount(), c.breaks);
        EXPECT_EQ(t->visibleText(), c.shown);
        EXPECT_GT(t->height(), 2 * linePitch());
    }
}

} // namespace
