/*
 * Opens dialogs and notices over a shown host window, works them mostly with simulated clicks and
 * key presses, and checks the answers that come back. In the dialog tests the order matters: start
 * the task, poll until its dialog is visible under the host, close it by one route, then await the
 * task. Notices travel either through the messenger attached to `messengerKey()` or straight from
 * a messenger held by the test. Expected texts are literal Italian strings, so a changed
 * translation fails here.
 */
#include "ui/common/app_messenger.h"
#include "ui/app_actions/confirm_delete_dialog.h"
#include "ui/app_actions/template_picker.h"
#include "ui/common/template_tile.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "support/await_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quillory {
namespace {

using testing::waitUntil;

// Polls the host's descendants by type and object name until one is visible. The result is null
// when `waitUntil` gives up first, so callers assert on it before use. If several match in one
// pass, the last one found wins.
template<typename D>
D* openDialog(QWidget& host, const char* name)
{
    D* found = nullptr;
    // Dialogs closed before linger hidden until their deferred deletion.
    waitUntil([&] {
        for (D* d : host.findChildren<D*>(QString::fromLatin1(name)))
            if (d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// The window that dialogs open over, attached as the navigator.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture for each test, so dialogs left hidden by one test are
        // not children of the next test's host.
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        // A fatal failure in `SetUp` makes GoogleTest skip the test body, so no test runs against
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    std::unique_ptr<QWidget> host;
};

TEST_F(DialogFixture, TemplatePickerShowsEveryTemplateInOrderAndAnswersTheTileTapped)
{
    auto task = pickTemplate(host.get());
    auto* picker = openDialog<TemplatePicker>(*host, "TemplatePicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->findChild<QLabel*>("TemplatePickerTitle")->text(), "Nuovo documento");
    EXPECT_EQ(picker->findChild<QLabel*>("TemplatePickerHelp")->text(),
              "Parti da un modello, oppure chiedi all'agente di scriverne uno per te.");
    EXPECT_LE(picker->maximumWidth(), 520);
    const auto tiles = picker->findChildren<TemplateTile*>("TemplateTile");
    // The count has to be fatal on mismatch because the loop and the click below index `tiles`
    // directly.
    ASSERT_EQ(tiles.size(), qsizetype(docTemplates().size()));
    for (std::size_t i = 0; i < docTemplates().size(); ++i)
        EXPECT_EQ(tiles[qsizetype(i)]->accessibleName(), docTemplates()[i].title);
    // Picking the second tile tells a real choice from an answer that is always the first
    // template. It needs at least two templates.
    QTest::mouseClick(tiles[1], Qt::LeftButton);
    // The click comes before the wait because nothing else in this test would close the picker and
    // finish the task.
    const std::optional<DocTemplate> chosen = testing::awaitTask(std::move(task));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->title, docTemplates()[1].title);
}

TEST_F(DialogFixture, TemplatePickerClosedWithoutATileAnswersNone)
{
    // Both passes share one host, so the second also shows that a picker can open again after an
    // earlier one was cancelled.
    for (bool viaButton : {true, false}) {
        SCOPED_TRACE(viaButton ? "cancel button" : "Esc");
        auto task = pickTemplate(host.get());
        auto* picker = openDialog<TemplatePicker>(*host, "TemplatePicker");
        ASSERT_TRUE(picker);
        auto* cancel = picker->findChild<QPushButton*>("TemplatePickerCancel");
        EXPECT_EQ(cancel->text(), "Annulla");
        if (viaButton)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            QTest::keyClick(picker, Qt::Key_Escape);
        EXPECT_FALSE(testing::awaitTask(std::move(task)));
    }
    // With a null host there is no dialog to find or close, so the task is awaited directly and
    // must finish by itself with an empty answer.
    EXPECT_FALSE(testing::awaitTask(pickTemplate(nullptr))) << "no navigator, no picker";
}

TEST_F(DialogFixture, DeletionIsConfirmedOnlyByTheDeleteButton)
{
    enum class Close { confirm, cancel, escape };
    const std::pair<Close, bool> cases[] = {{Close::confirm, true}, {Close::cancel, false}, {Close::escape, false}};
    for (auto [how, expected] : cases) {
        // The trace prints the enum's number: 0 for confirm, 1 for cancel, 2 for escape.
        SCOPED_TRACE(int(how));
        auto task = confirmDelete(host.get(), QStringLiteral("Eliminare «Parere»?"), QStringLiteral("Corpo"));
        auto* dialog = openDialog<ConfirmDeleteDialog>(*host, "ConfirmDeleteDialog");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->findChild<QLabel*>("ConfirmDeleteTitle")->text(), "Eliminare «Parere»?");
        EXPECT_EQ(dialog->findChild<QLabel*>("ConfirmDeleteBody")->width(), 360);
        EXPECT_EQ(dialog->cancelButton()->text(), "Annulla");
        EXPECT_EQ(dialog->deleteButton()->text(), "Elimina");
        // Focus is polled for up to 1000 ms because it can arrive through the event loop after the
        // dialog is already visible. Escape must still answer false while Delete holds the focus.
        EXPECT_TRUE(waitUntil([&] { return dialog->deleteButton()->hasFocus(); }, 1000)) << "Delete has the focus";
        if (how == Close::confirm)
            QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        else if (how == Close::cancel)
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(testing::awaitTask(std::move(task)), expected);
    }
    EXPECT_FALSE(testing::awaitTask(confirmDelete(nullptr, "t", "b")));
}

// Titles can contain markup characters. A QLabel left on its default format would guess and render
// `<b>bold</b>` as bold text, while plain text shows the tags as typed.
TEST_F(DialogFixture, ConfirmationShowsTitlesAsPlainText)
{
    auto task = confirmDelete(host.get(), QStringLiteral("<b>bold</b>"), QStringLiteral("<i>x</i>"));
    auto* dialog = openDialog<ConfirmDeleteDialog>(*host, "ConfirmDeleteDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>("ConfirmDeleteTitle")->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->findChild<QLabel*>("ConfirmDeleteBody")->textFormat(), Qt::PlainText);
    // Closing through `reject()` needs no input event and must count as a refusal, just like
    // Cancel.
    dialog->reject();
    EXPECT_FALSE(testing::awaitTask(std::move(task)));
}

TEST_F(DialogFixture, NoticeReplacesTheOneShowingAndIsDroppedWithoutAMessenger)
{
    toast("before any messenger"); // must not crash or queue
    auto* messenger = new AppMessenger(host.get());
    // `toast` takes no messenger argument, so the attachment has to precede the first notice that
    // is expected to show.
    messengerKey().attach(messenger);
    toast("Primo");
    ASSERT_EQ(messenger->currentNotice(), "Primo");
    EXPECT_EQ(messenger->bar()->width(), 420);
    EXPECT_EQ(messenger->bar()->label()->textFormat(), Qt::PlainText);
    // The bar's bottom edge must lie `bottomMargin` above the host's. With a host 700 high, `y`
    // plus height equals 700 minus that margin.
    EXPECT_EQ(messenger->bar()->y() + messenger->bar()->height(), host->height() - AppMessenger::bottomMargin);
    toast("Secondo");
    EXPECT_EQ(messenger->currentNotice(), "Secondo") << "the first disappears at once";
    // No events are processed after the second `toast`, so a replaced bar waiting for deferred
    // deletion would still be counted here and give 2.
    EXPECT_EQ(host->findChildren<SnackBar*>("AppSnackBar").size(), 1);
    messenger->hideNotice();
    EXPECT_FALSE(messenger->currentNotice());
    // Deleting the messenger while the host lives shows that the key drops its pointer, so the
    // last `toast` finds none instead of a dangling one.
    delete messenger;
    EXPECT_EQ(messengerKey().current(), nullptr);
    toast("after the messenger is gone");
}

TEST_F(DialogFixture, NoticeFollowsAChangeOfTheme)
{
    // This local is destroyed when the test body ends, before the fixture releases the host.
    AppMessenger messenger(host.get());
    messenger.showNotice(QStringLiteral("Creato «Parere»"));
    // The notice stays up across both themes and is not shown again, so its label has to pick up
    // each new colour by itself. The controller is a shared instance, so the light theme applied
    // last outlives this test.
    for (const AppThemeData& theme : {AppTheme::dark(), AppTheme::light()}) {
        ThemeController::instance().apply(theme);
        EXPECT_EQ(messenger.bar()->label()->palette().color(QPalette::WindowText), theme.colors.tooltipText);
    }
}

} // namespace
} // namespace quillory
