/*
 * Drives the application's frame widgets with simulated keys, clicks and close events: the
 * question about unsaved work on exit, the undo and redo keys, the storage notice and the view for
 * a data folder that cannot be used. Two fixtures each show a window around the widget under test
 * and count the callbacks it makes. A window closes only in a later turn of the event loop, so the
 * exit tests wait with a time limit before judging it. Tables of cases build a new fixture per
 * row, except where the counts are meant to add up.
 */
#include "app.h"

#include "core/platform/app_lifecycle.h"
#include "features/storage/store_notice.h"
#include "support/await_task.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quillory {
namespace {

// A top-level window that asks before it closes, the way the runner's window
// asks the application: the close event is held back until the answer.
class AskingWindow : public QWidget {
public:
    // Set by the fixture before the window is shown, since closeEvent() calls through it.
    SaveOnExit* frame = nullptr;
    int answers = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Second pass: close() was called again after a yes, and now the event may go through
        // without another question.
        if (agreed_) {
            event->accept();
            return;
        }
        // Refused before asking, because the answer may come at once or long after this event is
        // gone.
        event->ignore();
        frame->onExitRequest([this](bool exit) {
            ++answers;
            if (exit) {
                agreed_ = true;
                // Posted, not called directly: if the answer comes at once, closeEvent() is still
                // running. With this as context, the timer is dropped if the window is destroyed
                // first.
                QTimer::singleShot(0, this, [this] { close(); });
            }
        });
    }

private:
    bool agreed_ = false;
};

struct ExitFixture {
    bool unsaved = false;
    bool withNavigator = true;
    int saves = 0;
    // Declared before window, so it is destroyed after it: the frame inside the window keeps a
    // pointer to this object.
    AppLifecycle lifecycle{LifecycleState::resumed};
    AskingWindow window;
    QLabel* content = new QLabel(QStringLiteral("app"));

    ExitFixture()
    {
        SaveOnExit::Hooks hooks;
        // Returns true when nothing is left unsaved. The flag is read at each call, so a test can
        // set it after the fixture is built.
        hooks.saveNow = [this] {
            ++saves;
            return !unsaved;
        };
        hooks.navigator = [this]() -> QWidget* { return withNavigator ? content : nullptr; };
        hooks.lifecycle = &lifecycle;
        window.frame = new SaveOnExit(content, hooks, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(window.frame);
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QDialog* question() { return window.frame->question(); }
};

TEST(SaveOnExit, ClosingWithEverythingSavedQuitsAtOnce)
{
    ExitFixture f;
    f.window.close();
    EXPECT_FALSE(f.question());
    EXPECT_TRUE(testing::waitUntil([&] { return !f.window.isVisible(); }, 2000));
    // Still 1 after two close events, because the second is accepted without asking the frame
    // again.
    EXPECT_EQ(f.saves, 1);
}

TEST(SaveOnExit, UnsavedWritesAskAndOnlyQuitWithoutSavingCloses)
{
    enum class Choice { keepOpen, dismiss, quit };
    const struct {
        Choice choice;
        bool closed;
    } cases[] = {{Choice::keepOpen, false}, {Choice::dismiss, false}, {Choice::quit, true}};
    for (const auto& c : cases) {
        ExitFixture f;
        f.unsaved = true;
        f.window.close();
        // The question is already there when close() returns, so it must not block in an event
        // loop of its own.
        QDialog* dialog = f.question();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(f.window.isVisible());
        EXPECT_EQ(dialog->findChild<QLabel*>("UnsavedChangesTitle")->text(), QStringLiteral("Modifiche non salvate"));
        EXPECT_TRUE(dialog->findChild<QLabel*>("UnsavedChangesBody")->text().startsWith("Il salvataggio non è riuscito."));
        auto* keep = dialog->findChild<QPushButton*>("keepOpen");
        auto* quit = dialog->findChild<QPushButton*>("quitWithoutSaving");
        ASSERT_TRUE(keep && quit);
        EXPECT_EQ(keep->text(), QStringLiteral("Mantieni aperto"));
        EXPECT_EQ(quit->text(), QStringLiteral("Esci senza salvare"));
        switch (c.choice) {
        case Choice::keepOpen:
            QTest::mouseClick(keep, Qt::LeftButton);
            break;
        case Choice::dismiss:
            // Escape presses neither button, yet it must still count as an answer, and that answer
            // is no.
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Choice::quit:
            QTest::mouseClick(quit, Qt::LeftButton);
            break;
        }
        // Without an answer the asker would wait forever, so each way out of the dialog must give
        // exactly one.
        ASSERT_TRUE(testing::waitUntil([&] { return f.window.answers == 1; }, 2000));
        // For rows that stay open this runs its full 50 ms, giving a wrong close time to happen.
        // The result is ignored because the next line checks both outcomes.
        testing::waitUntil([&] { return !f.window.isVisible(); }, c.closed ? 2000 : 50);
        EXPECT_EQ(!f.window.isVisible(), c.closed) << int(c.choice);
    }
}

// Return answers with the default button: it must be "Mantieni aperto",
// the first button, which also holds the focus, so a reflex keypress never
// throws the work away.
TEST(SaveOnExit, KeepOpenIsTheFirstDefaultAndFocusedButtonSoReturnKeepsTheWindow)
{
    ExitFixture f;
    f.unsaved = true;
    f.window.close();
    QDialog* dialog = f.question();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* keep = dialog->findChild<QPushButton*>("keepOpen");
    auto* quit = dialog->findChild<QPushButton*>("quitWithoutSaving");
    ASSERT_TRUE(keep && quit);
    EXPECT_TRUE(keep->isDefault());
    EXPECT_FALSE(quit->isDefault());
    EXPECT_EQ(dialog->focusWidget(), keep);
    // Both positions are mapped to the dialog, since x() alone is relative to each button's own
    // parent.
    EXPECT_LT(keep->mapTo(dialog, QPoint()).x(), quit->mapTo(dialog, QPoint()).x()) << "keep open comes first";
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return f.window.answers == 1; }, 2000));
    // A close that must not happen cannot be waited for, so the event loop runs for a while before
    // the check.
    testing::spinFor(50);
    EXPECT_TRUE(f.window.isVisible()) << "Return quit without saving";
}

TEST(SaveOnExit, WithoutANavigatorUnsavedWritesKeepTheWindowOpen)
{
    ExitFixture f;
    f.unsaved = true;
    f.withNavigator = false;
    f.window.close();
    EXPECT_FALSE(f.question());
    EXPECT_TRUE(f.window.isVisible());
    // Checked without waiting: with no widget to show the question on, the refusal comes before
    // close() returns.
    EXPECT_EQ(f.window.answers, 1);
}

TEST(SaveOnExit, LeavingTheForegroundSavesAndComingBackDoesNot)
{
    ExitFixture f;
    // One fixture serves all steps, so saves is a running total. Going from hidden to paused saves
    // again though the application had already left the foreground, and both returns to resumed
    // leave the total unchanged.
    const struct {
        LifecycleState state;
        int saves;
    } steps[] = {{LifecycleState::inactive, 1}, {LifecycleState::resumed, 1}, {LifecycleState::hidden, 2},
                 {LifecycleState::paused, 3},   {LifecycleState::resumed, 3}, {LifecycleState::detached, 4}};
    for (const auto& step : steps) {
        f.lifecycle.set(step.state);
        EXPECT_EQ(f.saves, step.saves) << lifecycleName(step.state).toStdString();
    }
}

struct KeysFixture {
    int undos = 0;
    int redos = 0;
    QWidget window;
    QLineEdit* field = new QLineEdit;
    QPushButton* button = new QPushButton(QStringLiteral("b"));
    DocumentUndoKeys* keys = nullptr;

    KeysFixture()
    {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(field);
        layout->addWidget(button);
        // The first callback is undo and the second redo; swapping them would still compile.
        keys = new DocumentUndoKeys(content, [this] { ++undos; }, [this] { ++redos; });
        auto* outer = new QVBoxLayout(&window);
        outer->addWidget(keys);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Keyboard focus takes effect only in the active window, and the tests depend on which
        // widget has it.
        window.activateWindow();
    }
};

TEST(DocumentUndoKeys, ATextFieldWithFocusUndoesItsOwnText)
{
    KeysFixture f;
    f.field->setFocus();
    QTest::keyClicks(f.field, "abc");
    // The field takes the three typed letters back in one step, and the key must not reach the
    // document as well.
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.field->text(), QString());
    EXPECT_EQ(f.undos, 0);
    QTest::keyClick(f.field, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(f.field->text(), QStringLiteral("abc"));
    EXPECT_EQ(f.redos, 0);
}

TEST(DocumentUndoKeys, WithTheFocusElsewhereTheKeysGoToTheDocument)
{
    // Modifiers must match exactly, apart from the keypad flag, which is ignored. Shift turns
    // Ctrl+Z into redo, but Ctrl+Y with Shift does nothing, and neither does Ctrl+Z with Alt.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int undos;
        int redos;
    } cases[] = {
        {Qt::Key_Z, Qt::ControlModifier, 1, 0},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0, 1},
        {Qt::Key_Y, Qt::ControlModifier, 0, 1},
        {Qt::Key_Z, Qt::ControlModifier | Qt::KeypadModifier, 1, 0},
        {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, 0, 0},
        {Qt::Key_Z, Qt::NoModifier, 0, 0},
        {Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, 0, 0},
    };
    for (const auto& c : cases) {
        KeysFixture f;
        f.button->setFocus();
        QTest::keyClick(f.button, c.key, c.mods);
        EXPECT_EQ(f.undos, c.undos) << int(c.key) << " " << int(c.mods);
        EXPECT_EQ(f.redos, c.redos) << int(c.key) << " " << int(c.mods);
    }
    // Held down: every repeat counts.
    KeysFixture f;
    f.button->setFocus();
    for (int i = 0; i < 3; ++i) {
        // Only the first press has the repeat flag off, and no release comes between, as when a
        // key is held.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(), /*autorep=*/i > 0);
        QApplication::sendEvent(f.button, &repeat);
    }
    EXPECT_EQ(f.undos, 3);
}

class TestNotice final : public StoreNotice {
public:
    QString italianText() const override { return QStringLiteral("Avviso di prova"); }
    QString englishText() const override { return QStringLiteral("Test notice"); }
};

TEST(StorageNotice, ANoticeShowsAboveTheSameChildUntilDismissed)
{
    // Declared first so that it is destroyed last: the folder is removed after the notice and the
    // local store pointer are gone.
    QTemporaryDir dir;
    auto store = std::make_shared<LocalStore>(dir.path());
    auto* child = new QLineEdit;
    StorageNotice notice(child, store, lookupAppLocalizations(QStringLiteral("it")));
    notice.show();
    // isHidden() tells whether the banner itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(notice.banner()->isHidden());

    child->setText(QStringLiteral("typing"));
    store->notices().set(std::make_shared<TestNotice>());
    // No event loop runs in between, so the banner must react within set() itself.
    EXPECT_FALSE(notice.banner()->isHidden());
    EXPECT_EQ(notice.findChild<QLabel*>("StorageNoticeMessage")->text(), QStringLiteral("Avviso di prova"));
    auto* dismiss = notice.findChild<QPushButton*>("StorageNoticeDismiss");
    EXPECT_EQ(dismiss->text(), QStringLiteral("Ho capito"));
    EXPECT_EQ(notice.child(), child);
    // The text survives only if the child is kept as it is and not rebuilt when the banner
    // appears.
    EXPECT_EQ(child->text(), QStringLiteral("typing"));
    EXPECT_LT(notice.banner()->geometry().bottom(), child->geometry().top() + 1); // above, not over

    QTest::mouseClick(dismiss, Qt::LeftButton);
    // Dismissing clears the value in the store, not just the banner, so setting another notice of
    // the same kind shows it again.
    EXPECT_FALSE(store->notices().value());
    EXPECT_TRUE(notice.banner()->isHidden());

    store->notices().set(std::make_shared<TestNotice>());
    EXPECT_FALSE(notice.banner()->isHidden());
}

TEST(StorageNotice, WithoutAStoreNoBannerEverShows)
{
    // A null store is a valid argument: the child is shown and there are no notices to follow.
    StorageNotice notice(new QLabel, nullptr, lookupAppLocalizations(QStringLiteral("it")));
    notice.show();
    EXPECT_TRUE(notice.banner()->isHidden());
}

TEST(LockFailureView, OnlyTheItalianTextCentredWithRoomAround)
{
    std::unique_ptr<QWidget> view(makeLockFailureView(*lookupAppLocalizations(QStringLiteral("it"))));
    const QList<QLabel*> labels = view->findChildren<QLabel*>();
    // Must stop the test if it fails, because first() on an empty list is undefined.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(),
              QStringLiteral("Jelvor è già aperto oppure la cartella dei dati non è accessibile. Chiudi l’altra finestra "
                             "e riprova; se il problema persiste, verifica i permessi della cartella."));
    EXPECT_EQ(labels.first()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(view->layout()->contentsMargins(), QMargins(32, 32, 32, 32));
    EXPECT_TRUE(view->findChildren<QPushButton*>().isEmpty());

    // The text takes the window less its margins, not a narrow column.
    view->resize(1480, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // 32 on each side leaves 1416 by 836 of the 1480 by 900 window.
    EXPECT_EQ(labels.first()->geometry(), QRect(32, 32, 1480 - 64, 900 - 64));
    // Three line heights leave room for font differences between machines, while a narrow column
    // would need many more.
    EXPECT_LE(labels.first()->heightForWidth(1480 - 64), 3 * labels.first()->fontMetrics().lineSpacing())
        << "at this width the sentence takes a line or two";
}

} // namespace
} // namespace quillory
