/*
 * Drives the text prompt and the "copied" feedback through their coroutines. A prompt's task is
 * started and kept while the test finds the dialog under the host window and types, clicks or
 * presses keys; only then is the task awaited for its answer. The feedback tests run on a fake
 * scheduler, so the reset period passes by explicit steps, and one of them swaps the clipboard
 * writer for a coroutine it can hold open. That writer is shared beyond a single CopyFeedback,
 * which is why the fixture puts it back after each test.
 */
#include "ui/common/copy_feedback.h"
#include "ui/common/prompt_for_text.h"

#include "core/async/completer.h"
#include "support/await_task.h"
#include "ui_common_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::waitUntil;

class PromptTest : public testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    PromptDialog* openDialog()
    {
        PromptDialog* found = nullptr;
        // The dialog needn't be visible as soon as the task starts, so the search repeats. Hidden
        // dialogs are passed over, which keeps one that has already been answered from being taken
        // for the new one.
        waitUntil([&] {
            for (auto* d : host->findChildren<PromptDialog*>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    std::unique_ptr<QWidget> host;
};

TEST_F(PromptTest, ShowsTitleFieldAndButtons)
{
    // The task is kept rather than awaited here, because it can't finish until the dialog is
    // answered further down.
    auto task = promptForText(host.get(), QStringLiteral("Rinomina la conversazione"),
                              {.hint = QStringLiteral("es. Rossi S.r.l."), .initial = QStringLiteral("Bozza")});
    PromptDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QWidget*>("PromptTitle")->property("text").toString(), "Rinomina la conversazione");
    EXPECT_EQ(dialog->field()->width(), 360);
    EXPECT_EQ(dialog->field()->text(), "Bozza");
    EXPECT_EQ(dialog->field()->placeholderText(), "es. Rossi S.r.l.");
    // Focus may arrive later than visibility, so it is waited for instead of being read once.
    EXPECT_TRUE(waitUntil([&] { return dialog->field()->hasFocus(); }));
    EXPECT_EQ(dialog->cancelButton()->text(), "Annulla");
    EXPECT_EQ(dialog->confirmButton()->text(), "Salva") << "no action label: Save";
    EXPECT_EQ(dialog->confirmButton()->property("buttonKind").toString(), "filled");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The answer is an optional, so this asks for no answer at all; an empty string would count as
    // one and fail.
    EXPECT_FALSE(testing::awaitTask(std::move(task)));

    auto named = promptForText(host.get(), QStringLiteral("Nuovo progetto"), {.action = QStringLiteral("Crea")});
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->confirmButton()->text(), "Crea");
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(testing::awaitTask(std::move(named)));
}

TEST_F(PromptTest, AnswersTheTrimmedTextOrNothing)
{
    struct Case {
        const char* name;
        const char* typed;
        bool viaEnter;
        // Holds no value when the prompt should give nothing, which is distinct from holding an
        // empty string. "  Rossi S.r.l.  " loses its outer blanks but keeps the inner one, while
        // four blanks trim down to nothing.
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"Enter submits", "  Rossi S.r.l.  ", true, QStringLiteral("Rossi S.r.l.")},
        {"the confirm button submits", "Parere", false, QStringLiteral("Parere")},
        {"blanks only give nothing", "    ", true, std::nullopt},
        {"an empty field gives nothing", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = promptForText(host.get(), QStringLiteral("Titolo"));
        PromptDialog* dialog = openDialog();
        ASSERT_TRUE(dialog);
        dialog->field()->clear();
        QTest::keyClicks(dialog->field(), QString::fromLatin1(c.typed));
        if (c.viaEnter)
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        EXPECT_EQ(testing::awaitTask(std::move(task)), c.answer);
        // Carries out pending deferred deletions now, so a dialog queued for deletion doesn't
        // linger among the host's children, where openDialog searches in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Typed non-ASCII text arrives whole.
    auto task = promptForText(host.get(), QStringLiteral("Titolo"));
    PromptDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    for (QChar ch : QStringLiteral("Perché è così")) {
        // The character travels as the event's text with key code 0, since letters such as "é"
        // don't fit the ASCII keys that QTest::keyClicks simulates.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(dialog->field(), &press);
    }
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_EQ(testing::awaitTask(std::move(task)), std::optional<QString>(QStringLiteral("Perché è così")));
    EXPECT_FALSE(testing::awaitTask(promptForText(nullptr, QStringLiteral("x")))) << "no parent: nothing";
}

class CopyFeedbackTest : public testing::UiTest {
protected:
    void TearDown() override
    {
        // The writer is static and would carry over into the next test, with references to local
        // variables of a test that has ended.
        CopyFeedback::setClipboardWriter({});
        UiTest::TearDown();
    }
    // Time moves only through advance(). As a member of the fixture, it outlives the hosts and
    // feedbacks created in the test bodies.
    FakeScheduler scheduler;
};

TEST_F(CopyFeedbackTest, CopiesAndResets1500MsAfterTheLastCopy)
{
    auto host = std::make_unique<QWidget>();
    std::vector<bool> rebuilds;
    // Declared before the object is made because the callback captures this variable by reference
    // and reads copied() through it on each rebuild.
    CopyFeedback* feedback = nullptr;
    feedback = new CopyFeedback(host.get(), [&] { rebuilds.push_back(feedback->copied()); }, scheduler);
    EXPECT_FALSE(feedback->copied());
    EXPECT_FALSE(feedback->resetPending());
    testing::awaitTask(feedback->copy(QStringLiteral("Art. 1453 c.c.")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Art. 1453 c.c.");
    EXPECT_TRUE(feedback->copied());
    scheduler.advance(1000);
    testing::awaitTask(feedback->copy(QStringLiteral("di nuovo")));
    // The first copy at 0 would reset at 1500, but the second at 1000 moves that to 2500. This
    // step reaches 2499, still copied, and the one after it lands on 2500 exactly.
    scheduler.advance(1499);
    EXPECT_TRUE(feedback->copied()) << "the second copy restarted the full period";
    scheduler.advance(1);
    EXPECT_FALSE(feedback->copied());
    // One rebuild for each of the two copies and one for the reset; the timer replaced by the
    // second copy adds none.
    EXPECT_EQ(rebuilds, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // Disposal stops the timer.
    testing::awaitTask(feedback->copy(QStringLiteral("ancora")));
    feedback->dispose();
    scheduler.advance(2000);
    EXPECT_TRUE(feedback->copied());
    // The host's destruction ends the feedback and its timer.
    testing::awaitTask(feedback->copy(QStringLiteral("ultima")));
    host.reset();
    // Only the scheduler is asked from here on, because the feedback ended with its host.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(CopyFeedbackTest, AHostClosedBeforeTheClipboardWriteChangesNothing)
{
    Completer<> written;
    QString received;
    // Notes the text, then stays suspended until the test completes the future, which leaves a gap
    // in which the host can be destroyed in the middle of a write.
    CopyFeedback::setClipboardWriter([&](QString text) -> Task<> {
        received = text;
        co_await written.future();
    });
    auto host = std::make_unique<QWidget>();
    int rebuilds = 0;
    auto* feedback = new CopyFeedback(host.get(), [&] { ++rebuilds; }, scheduler);
    auto copying = feedback->copy(QStringLiteral("testo"));
    bool finished = false;
    // The task and the flag are passed as parameters, which live in the coroutine's frame.
    // Captures would belong to the temporary lambda and be gone once this statement ends, while
    // the coroutine is still suspended.
    auto watcher = [](Task<> t, bool& done) -> Task<> {
        co_await std::move(t);
        done = true;
    }(std::move(copying), finished);
    EXPECT_EQ(received, "testo");
    EXPECT_FALSE(finished);
    // The order is the point of the test: the host goes first, then the write completes, so the
    // copy resumes with nothing left to update. It must still finish, without a rebuild or a new
    // timer.
    host.reset();
    written.complete();
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

} // namespace
} // namespace quillory
