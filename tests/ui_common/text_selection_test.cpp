/*
 * Holds the Markdown, code and log views to one set of selection rules: dragging, double clicking,
 * copying, and dropping the selection when focus leaves or the text changes. A table hides the
 * differences between the three behind functions, so a single test can walk each view through the
 * same steps in a real, active window. The steps build on one another, with the selection and the
 * clipboard left by one serving as the starting point of the next. Two further tests cover a
 * Markdown text that may not be selected, and code that grows while part of it is selected.
 */
#include "ui/chat/markdown/code_text.h"
#include "ui/chat/markdown/markdown_body.h"
#include "ui/chat/markdown/markdown_text.h"
#include "ui/panel/log_text.h"
#include "ui/panel/log_text_layout.h"

#include "ui_common_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quillory {
namespace {

using testing::UiTest;

// The views that paint a text of their own and select it with the mouse,
// each made as its screen makes it, with the text on one line.
struct SelectingView {
    const char* name;
    // Returns a widget nobody owns yet; the window it is placed in takes it over.
    std::function<QWidget*(const QString& text)> make;
    // This and selected cast the widget to the entry's own class unchecked, so they may only be
    // given a widget that came from the same entry's make.
    std::function<void(QWidget*, const QString& text)> setText;
    std::function<QString(QWidget*)> selected;
};

MarkdownContext selectableContext()
{
    MarkdownContext context;
    context.style = markdownStyle();
    context.selectable = true;
    return context;
}

void showMarkdown(MarkdownText* view, const QString& text)
{
    const MarkdownContext context = selectableContext();
    MarkdownText::Content content;
    content.inlines.runs = {InlineRun{.text = text}};
    content.style = context.style.paragraph;
    // Without wrapping the text stays on one line, which the tests rely on when they aim at half
    // the view's height.
    content.wrap = false;
    view->setContent(content, context);
}

void showLog(LogText* view, const QString& text)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto layout = std::make_shared<LogTextLayout>(text, font, false);
    // Wide enough for the whole text plus 4 pixels, so that it fits on one line. The layout
    // returns the height for that width, and the view is fixed to both.
    const int width = QFontMetrics(font).horizontalAdvance(text) + 4;
    view->setFixedSize(width, layout->layout(width));
    view->setText(layout);
}

const SelectingView selectingViews[] = {
    {"markdown text",
     [](const QString& text) {
         auto* view = new MarkdownText;
         showMarkdown(view, text);
         // Only the Markdown view needs this switch; the other two entries are expected to allow
         // selection as they are made.
         view->setSelectable(true);
         return view;
     },
     [](QWidget* view, const QString& text) { showMarkdown(static_cast<MarkdownText*>(view), text); },
     [](QWidget* view) { return static_cast<MarkdownText*>(view)->selectedText(); }},
    {"code",
     [](const QString& text) {
         auto* view = new CodeText;
         view->setCode(text, std::nullopt);
         return view;
     },
     [](QWidget* view, const QString& text) { static_cast<CodeText*>(view)->setCode(text, std::nullopt); },
     [](QWidget* view) { return static_cast<CodeText*>(view)->selectedText(); }},
    {"log text",
     [](const QString& text) {
         auto* view = new LogText;
         showLog(view, text);
         return view;
     },
     [](QWidget* view, const QString& text) { showLog(static_cast<LogText*>(view), text); },
     [](QWidget* view) { return static_cast<LogText*>(view)->selectedText(); }},
};

// The long middle word takes the middle of the line.
const QString selectingSample = QStringLiteral("uno trentatremilacinquecento due");

// A window holding the view and a field to take the focus away to.
struct SelectingWindow {
    explicit SelectingWindow(QWidget* shown) : view(shown)
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(view);
        field = new QLineEdit;
        column->addWidget(field);
        window.show();
        // Keyboard focus follows the active window. The tests depend on real focus changes between
        // the view and the field, so the constructor waits for activation before going on.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // With the same point for both ends this amounts to a plain click, which the tests use to
    // clear a selection.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    }
    QPoint left() const { return {0, view->height() / 2}; }
    // The last pixel column inside the view; the width itself would already lie outside.
    QPoint right() const { return {view->width() - 1, view->height() / 2}; }
    QPoint middle() const { return {view->width() / 2, view->height() / 2}; }

    // Owns the view and the field through its layout, so the two bare pointers below stay valid as
    // long as this struct does.
    QWidget window;
    QWidget* view;
    QLineEdit* field;
};

TEST_F(UiTest, EachSelectingViewSelectsByDragAndWordCopiesAndLetsGoOnLeavingButForAMenu)
{
    for (const SelectingView& kind : selectingViews) {
        SCOPED_TRACE(kind.name);
        SelectingWindow w(kind.make(selectingSample));
        EXPECT_EQ(kind.selected(w.view), QString());

        w.drag(w.left(), w.right());
        EXPECT_EQ(kind.selected(w.view), selectingSample);
        // A drag back towards the start keeps the press as the anchor.
        w.drag(w.right(), w.middle());
        // Which character lies at the middle depends on the font, so the test asks only for a
        // shorter text that still ends where the sample ends.
        EXPECT_TRUE(selectingSample.endsWith(kind.selected(w.view)));
        EXPECT_LT(kind.selected(w.view).size(), selectingSample.size());
        // A press alone selects nothing.
        w.drag(w.middle(), w.middle());
        EXPECT_EQ(kind.selected(w.view), QString());

        // The word takes characters 4 to 27 of the sample's 32, counted from 0, so the middle of
        // the line falls inside it.
        QTest::mouseDClick(w.view, Qt::LeftButton, Qt::NoModifier, w.middle());
        EXPECT_EQ(kind.selected(w.view), QStringLiteral("trentatremilacinquecento"));
        // Emptied first, so that the word found below can only have come from this Ctrl+C.
        QApplication::clipboard()->clear();
        w.view->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w.view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("trentatremilacinquecento"));

        // A menu opened over the text keeps the selection, to copy it from there.
        QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(w.view, &toMenu);
        EXPECT_EQ(kind.selected(w.view), QStringLiteral("trentatremilacinquecento"));
        w.field->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(kind.selected(w.view), QString());

        w.view->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w.view, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(kind.selected(w.view), selectingSample);
        // A new text starts with nothing selected.
        kind.setText(w.view, QStringLiteral("un altro testo"));
        EXPECT_EQ(kind.selected(w.view), QString());
        // Copying with nothing selected must leave the clipboard alone, so it still holds the word
        // copied earlier rather than an empty text.
        QTest::keyClick(w.view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("trentatremilacinquecento"));
    }
}

// Records the mouse presses that reach it.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

TEST_F(UiTest, ATextNotSelectableLeavesTheMouseAndTheKeysToWhatHoldsIt)
{
    PressCounter holder;
    auto* column = new QVBoxLayout(&holder);
    auto* text = new MarkdownText;
    showMarkdown(text, selectingSample);
    column->addWidget(text);
    holder.show();
    text->setSelectable(true);
    // Selecting while it is allowed gives the switch below something to clear; the empty result
    // would otherwise prove nothing.
    text->selectAll();
    EXPECT_EQ(text->selectedText(), selectingSample);
    // Made unselectable (a reply streams again), it lets its selection go.
    text->setSelectable(false);
    EXPECT_EQ(text->selectedText(), QString());
    const QPoint middle = text->rect().center();
    QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseMove(text, QPoint(text->width() - 1, middle.y()));
    QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, QPoint(text->width() - 1, middle.y()));
    // Checked before the double click, which sends presses of its own.
    EXPECT_EQ(holder.presses, 1);
    QTest::mouseDClick(text, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text->selectedText(), QString());
}

TEST_F(UiTest, ASelectionReachingTheEndOfStreamingCodeTakesInWhatStreamsOn)
{
    struct Case {
        const char* name;
        // Matters only when toEnd is set; a case that stops short double clicks the first word
        // instead of dragging.
        bool fromEnd;  // dragged from the end back to the start
        bool toEnd;    // the selection reaches the end
        QString more;
        QString selected;
    };
    const Case cases[] = {
        {"to the end", false, true, QStringLiteral("();\nnext"), QStringLiteral("let a = 1;\nb();\nnext")},
        {"from the end", true, true, QStringLiteral("()"), QStringLiteral("let a = 1;\nb()")},
        {"short of the end", false, false, QStringLiteral("();"), QStringLiteral("let")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* code = new CodeText;
        code->setCode(QStringLiteral("let a = 1;\nb"), std::nullopt);
        SelectingWindow w(code);
        // Two pixels below the top is on the first line, and two above the bottom is on the last,
        // so a drag between these points covers both lines of the code.
        const QPoint start(0, 2);
        const QPoint end(code->width() - 1, code->height() - 2);
        if (!c.toEnd) {
            QTest::mouseDClick(code, Qt::LeftButton, Qt::NoModifier, start);
        } else if (c.fromEnd) {
            // Here the press, not the release, lies at the end of the code. The selection must
            // grow in this direction too, so "let a = 1;\nb" becomes "let a = 1;\nb()" once "()"
            // is appended.
            w.drag(end, start);
        } else {
            w.drag(start, end);
        }
        // Appending has to keep the selection, unlike setting a new text, which clears it. Where
        // the selection stops at "let", the added characters stay outside it.
        code->append(c.more);
        EXPECT_EQ(code->selectedText(), c.selected);
    }
}

} // namespace
} // namespace quillory
