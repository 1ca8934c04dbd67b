/*
 * Checks when a text field hands its text to the onCommit callback, and what it does when the
 * document changes while it is on screen. The helpers build a field whose callback appends to
 * commits, send it keys and move the focus; the tests then advance the scheduler by hand and
 * compare the list. Calling configure again plays the document giving the field a new value. The
 * last test swaps the recording callback for a real document edit and counts undo steps instead.
 */
#include "editors_fixture.h"

#include "features/document/model/doc_block.h"
#include "ui/document/document_edit.h"
#include "ui/document/synced_text_field.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

namespace quillory::testing {
namespace {

class SyncedTextFieldTest : public EditorsFixture {
protected:
    void SetUp() override
    {
        EditorsFixture::SetUp();
        // Opens the fixture's default document after the base is ready; the last test edits one of
        // its paragraphs.
        begin();
    }

    // Returns a field that is already shown, so it can take the focus. A test may delete it to
    // play its removal from the editor.
    SyncedTextField* field(QString value, bool multiline = false)
    {
        auto* f = new SyncedTextField(scheduler, config(std::move(value), multiline));
        showView(f, QSize(400, 80));
        return f;
    }
    // Serves both for building a field and for configuring it again, so commits after a new value
    // still end up in the same list. The callback captures the fixture, which must outlive the
    // field.
    SyncedTextField::Config config(QString value, bool multiline = false)
    {
        return {.value = std::move(value),
                .onCommit = [this](const QString& text) { commits.push_back(text); },
                .hint = QStringLiteral("Titolo"),
                .multiline = multiline};
    }
    static void focus(SyncedTextField* f)
    {
        f->input()->setFocus();
        // ASSERT_TRUE ends only this helper. The failure is recorded, but the calling test goes
        // on.
        ASSERT_TRUE(f->input()->hasFocus());
    }
    static void type(SyncedTextField* f, const char* text)
    {
        QTest::keyClicks(f->input(), QString::fromUtf8(text));
    }
    // Takes the focus away by giving it to another widget of the same window, which owns the new
    // line edit.
    void leave()
    {
        auto* other = new QLineEdit(window.get());
        other->show();
        other->setFocus();
    }

    // The committed texts in order; the size shows how often the field committed.
    std::vector<QString> commits;
};

TEST_F(SyncedTextFieldTest, ABurstOfKeystrokesCommitsOnce500MsAfterTheLastOne)
{
    auto* f = field(QStringLiteral("Premesse"));
    focus(f);
    f->lineEdit()->end(false);
    type(f, "abc");
    scheduler.advance(499);
    EXPECT_TRUE(commits.empty());
    scheduler.advance(1);
    EXPECT_EQ(commits, (std::vector<QString>{QStringLiteral("Premesseabc")}));

    // Typing again after 400 ms restarts the wait: one commit in all.
    f->configure(config(QStringLiteral("Premesseabc")));
    type(f, "d");
    scheduler.advance(400);
    type(f, "e");
    scheduler.advance(400);
    // The second key came 400 ms after the first and restarted the wait. At this point 800 ms have
    // passed since "d" but only 400 since "e", so another 100 are needed.
    EXPECT_EQ(commits.size(), 1u);
    scheduler.advance(100);
    EXPECT_EQ(commits.back(), QStringLiteral("Premesseabcde"));
    EXPECT_EQ(commits.size(), 2u);

    // After the timer committed, leaving the field commits nothing more.
    leave();
    EXPECT_EQ(commits.size(), 2u);
}

// What counts is the text when the pause ends, not that keys were pressed: "Premesse" plus "x"
// minus one character equals the document's value, so there is nothing to send.
TEST_F(SyncedTextFieldTest, TypingBackToTheDocumentsTextCommitsNothing)
{
    auto* f = field(QStringLiteral("Premesse"));
    focus(f);
    f->lineEdit()->end(false);
    type(f, "x");
    QTest::keyClick(f->input(), Qt::Key_Backspace);
    scheduler.advance(1000);
    EXPECT_TRUE(commits.empty());
}

TEST_F(SyncedTextFieldTest, LeavingSubmittingOrRemovingTheFieldCommitsAtOnce)
{
    {
        SCOPED_TRACE("focus lost");
        auto* f = field(QString());
        focus(f);
        type(f, "a");
        leave();
        EXPECT_EQ(commits, (std::vector<QString>{QStringLiteral("a")}));
        // The wait must be over too, or the same text could be committed again when the pause ran
        // out.
        EXPECT_FALSE(f->hasPendingCommit());
        delete f;
    }
    commits.clear();
    {
        SCOPED_TRACE("Enter in a one-line field");
        auto* f = field(QString());
        focus(f);
        type(f, "b");
        // Time isn't advanced here, so the commit can only come from the Return key.
        QTest::keyClick(f->input(), Qt::Key_Return);
        EXPECT_EQ(commits, (std::vector<QString>{QStringLiteral("b")}));
        delete f;
    }
    commits.clear();
    {
        SCOPED_TRACE("Enter in a multi-line field");
        auto* f = field(QStringLiteral("riga"), true);
        focus(f);
        f->textEdit()->moveCursor(QTextCursor::End);
        QTest::keyClick(f->input(), Qt::Key_Return);
        type(f, "due");
        // In a multi-line field Return is a line break and part of the typing, so the text waits
        // for the pause like other keys.
        EXPECT_TRUE(commits.empty());
        scheduler.advance(SyncedTextField::commitDelayMs);
        EXPECT_EQ(commits, (std::vector<QString>{QStringLiteral("riga\ndue")}));
        delete f;
    }
    commits.clear();
    {
        SCOPED_TRACE("removed within the wait");
        auto* f = field(QString());
        focus(f);
        type(f, "c");
        // Deleting the field sends the text that is still waiting, so typing isn't lost when a row
        // disappears.
        delete f;
        EXPECT_EQ(commits, (std::vector<QString>{QStringLiteral("c")}));
        // The timer must go with the field. If it still fired, it would commit a second time.
        scheduler.advance(1000);
        EXPECT_EQ(commits.size(), 1u);
    }
}

TEST_F(SyncedTextFieldTest, AnOutsideChangeWhileTypingKeepsTheTextAndCursorAndTheUserWins)
{
    auto* f = field(QStringLiteral("Premesse"));
    focus(f);
    // Position 3 lies inside the word: "Pre" and "messe" with "XY" between them give "PreXYmesse"
    // and leave the cursor at 5.
    f->lineEdit()->setCursorPosition(3);
    type(f, "XY");
    f->configure(config(QStringLiteral("Premesse (agente)")));
    EXPECT_EQ(f->text(), QStringLiteral("PreXYmesse"));
    EXPECT_EQ(f->lineEdit()->cursorPosition(), 5);
    EXPECT_TRUE(f->hasPendingCommit());
    scheduler.advance(SyncedTextField::commitDelayMs);
    // The texts aren't merged: the user's version is sent whole and the outside addition is
    // dropped.
    EXPECT_EQ(commits, (std::vector<QString>{QStringLiteral("PreXYmesse")}));
}

TEST_F(SyncedTextFieldTest, WithoutFocusAnOutsideChangeShowsAtOnceWithFocusAfterLeaving)
{
    auto* f = field(QStringLiteral("uno"));
    leave(); // the window gave the field the focus when it was shown
    ASSERT_FALSE(f->input()->hasFocus());
    f->configure(config(QStringLiteral("due")));
    EXPECT_EQ(f->text(), QStringLiteral("due"));

    focus(f);
    f->configure(config(QStringLiteral("tre")));
    // The focus alone holds the new value back, even though nothing has been typed.
    EXPECT_EQ(f->text(), QStringLiteral("due"));
    // The field shows "due" while the document says "tre". Leaving must not commit the old text,
    // which would revert the outside change.
    leave();
    EXPECT_TRUE(commits.empty()); // nothing was typed
    f->configure(config(QStringLiteral("tre")));
    EXPECT_EQ(f->text(), QStringLiteral("tre"));
}

// The edit a field commits as it goes away is applied from what the commit
// holds (the notifier and the document id), after the editor's rebuild.
TEST_F(SyncedTextFieldTest, ACommitOfARemovedFieldInARebuildBecomesOneUndoStepAfterIt)
{
    // The block at index 1 is the first paragraph after the heading, which the unchecked cast
    // below relies on.
    const BlockPtr block = doc("a")->pages().at(0)->blocks().at(1);
    const auto paragraph = std::static_pointer_cast<const ParagraphBlock>(block);
    // The callback holds its own copies of the edit and the paragraph, because it runs while the
    // field is being destroyed.
    DocumentEdit edit(*container, QStringLiteral("a"));
    auto* f = new SyncedTextField(
        scheduler, {.value = paragraph->text(), .onCommit = [edit, paragraph](const QString& text) {
                        edit.apply(UpdateBlock{paragraph->copyWith(text)});
                    }, .multiline = true});
    showView(f, QSize(400, 120));
    focus(f);
    f->textEdit()->moveCursor(QTextCursor::End);
    type(f, " Fine.");
    const int before = undoCount(QStringLiteral("a"));
    {
        // While this object lives, edits are held back. The field's last commit arrives inside the
        // scope and must not change the document there.
        DocumentEdit::Rebuild rebuild;
        delete f;
        EXPECT_EQ(undoCount(QStringLiteral("a")), before); // not inside the rebuild
    }
    // Runs the event loop, where the edit that was held back is applied now that the scope has
    // ended.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(undoCount(QStringLiteral("a")), before + 1);
    const auto now = std::static_pointer_cast<const ParagraphBlock>(doc("a")->pages().at(0)->blocks().at(1));
    EXPECT_EQ(now->text(), paragraph->text() + QStringLiteral(" Fine."));
}

} // namespace
} // namespace quillory::testing
