/*
 * Drives the new-chat view and the chat header with clicks, keys and menu entries, then checks
 * what the widgets show, what the workspace state holds and which prompts were sent. The tests
 * share the fixture's container: a view built on it changes the state, and the test reads that
 * state back through the providers. Thread ids are noted before an action and counted after it,
 * which shows that one action started exactly one chat. Results that arrive later, such as
 * dialogs, chips and sent prompts, are polled for with waitUntil, while checks made straight after
 * a click require the change to be there already.
 */
#include "chat_fixture.h"

#include "features/agent/attachments/attachment_operations.h"
#include "features/agent/chat/attachments_line.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/confirm_delete_dialog.h"
#include "ui/chat/composer/attachment_chip.h"
#include "ui/chat/chat_header.h"
#include "ui/chat/choice_menu.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/composer/document_picker.h"
#include "ui/chat/new_chat_view.h"
#include "ui/chat/composer/project_picker.h"
#include "ui/chat/suggestion_card.h"
#include "ui/common/elided_label.h"
#include "ui/common/prompt_for_text.h"
#include "ui/common/toolbar_button.h"

#include <QLineEdit>
#include <QPushButton>

namespace quillory {
namespace {

using testing::ChatFixture;
using testing::makeThread;
using testing::waitUntil;

// Adds helpers for the dialogs an action opens, for comparing the set of threads before and after
// it, and for real files to attach.
class ThreadActionsTest : public ChatFixture {
protected:
    // Polls the host's children until a D is visible and returns it. The wait's result is dropped,
    // so a timeout shows up as null and callers must assert before using the pointer. The
    // visibility check passes over a dialog that was closed but still exists, which matters when a
    // test opens the same kind twice.
    template<typename D>
    D* dialog()
    {
        D* found = nullptr;
        waitUntil([&] {
            for (D* d : host->findChildren<D*>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    QStringList threadIds()
    {
        QStringList ids;
        for (const auto& entry : state()->threads())
            ids << entry.first;
        // Sorted, so that two snapshots compare independently of the order in which the map yields
        // its threads.
        ids.sort();
        return ids;
    }
    // Writes a file into the test's home directory and returns its path. The bytes reach the disk
    // when the local QFile is destroyed on return, so the caller gets a complete file. A failed
    // open is reported with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QString writeFile(const QString& name, const QByteArray& bytes = "%PDF-1.7\n")
    {
        QFile f(home.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

TEST_F(ThreadActionsTest, TheNewChatMovesItsAttachmentsToTheNewThreadAndSendsThePromptThere)
{
    auto* view = show(new NewChatView(*container));
    // The picker's answer has to be set before the click that asks for it.
    picker->chosen = {AttachableFile::atPath(writeFile(QStringLiteral("atto.pdf"))),
                      AttachableFile::atPath(writeFile(QStringLiteral("nota.txt"), "appunti"))};
    QTest::mouseClick(view->composer()->attachButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->composer()->chips().size() == 2; }));
    EXPECT_EQ(session(kDraftThreadId)->attachments.size(), 2) << "the draft holds them until the chat starts";

    // Taken before the send, so the new thread can be recognised as the one id not in this list.
    const QStringList before = threadIds();
    type(view->composer()->field(), QStringLiteral("Riassumi l’atto"));
    QTest::keyClick(view->composer()->field(), Qt::Key_Return);
    // A second Enter while the chat starts makes no second thread.
    type(view->composer()->field(), QStringLiteral("ancora"));
    view->composer()->send();

    // Counted without waiting: the first Enter must have created its thread by now, and the second
    // send must have added none.
    ASSERT_EQ(threadIds().size(), before.size() + 1);
    const ChatThreadPtr active = container->read(activeThreadProvider);
    ASSERT_TRUE(active);
    EXPECT_FALSE(before.contains(active->id()));
    EXPECT_EQ(active->projectId(), QStringLiteral("p1"));
    // The attachments moved rather than being copied: the draft is empty as soon as the thread
    // exists.
    EXPECT_TRUE(session(kDraftThreadId)->attachments.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return prompts.size() == 1; }));
    EXPECT_EQ(prompts.front(), QStringLiteral("Riassumi l’atto"));
    // Uploaded for the new thread, then carried by its first turn.
    EXPECT_EQ(sentAttachments.front(), QStringList({"atto.pdf", "nota.txt"}));
    EXPECT_TRUE(session(active->id())->attachments.isEmpty()) << "the turn took them";
    // The transcript entry is the prompt, the separator, then the file names in backquotes, joined
    // by a space in the order they were picked.
    EXPECT_EQ(transcript(active->id()).front(), QStringLiteral("user:Riassumi l’atto") + AttachmentsLine::separator() + QStringLiteral("`atto.pdf` `nota.txt`"));
    EXPECT_EQ(draft(kDraftThreadId), QStringLiteral("ancora")) << "the refused second prompt keeps its text";
}

// Lays the cards out at three widths in both languages, since the length of a title decides
// whether it wraps and how tall its card grows.
TEST_F(ThreadActionsTest, SuggestionCardsShowTheirWholeTitleAtLeast112HighAndLevelInEachRow)
{
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "it");
        if (english)
            begin({l10nProvider.overrideWithValue(testing::english())});
        auto* view = show(new NewChatView(*container));
        // A document is needed to get all four cards; without one only the two creation cards are
        // shown.
        view->chooseDocument(QStringLiteral("a"));
        ASSERT_EQ(view->cards().size(), 4);
        // Four in a row, two, and one under the other.
        for (const int width : {1100, 520, 300}) {
            SCOPED_TRACE(width);
            host->resize(width, 900);
            settle();
            // Cards with the same y form a row, so the grouping follows the actual layout instead
            // of an assumed number of columns.
            QMap<int, QList<SuggestionCard*>> rows;
            for (SuggestionCard* card : view->cards())
                rows[card->y()] << card;
            for (const QList<SuggestionCard*>& row : rows) {
                for (SuggestionCard* card : row) {
                    SCOPED_TRACE(card->title().toStdString());
                    EXPECT_GE(card->height(), SuggestionCard::minHeight);
                    EXPECT_EQ(card->height(), row.front()->height()) << "the cards of a row end on one line";
                    EXPECT_FALSE(card->findChild<ElidedLabel*>(QStringLiteral("SuggestionCardTitle"))->isElided());
                    // QRect::bottom() is the last pixel inside the rectangle, so in a card 112
                    // high the lowest permitted value is 111.
                    for (const QWidget* part : card->findChildren<QWidget*>())
                        EXPECT_LE(part->geometry().bottom(), card->height() - 1) << "nothing lies below the card";
                }
            }
            if (width == 1100) {
                EXPECT_EQ(rows.size(), 1);
            }
        }
        // The view was built on the current container, so it goes before the next round calls
        // begin() with the other locale.
        delete view;
    }
}

TEST_F(ThreadActionsTest, ASuggestionCardStartsOneChatInTheLocaleAndLeavesTheDraftAsItWas)
{
    auto* view = show(new NewChatView(*container));
    type(view->composer()->field(), QStringLiteral("mezza bozza"));
    view->chooseDocument(QStringLiteral("a"));
    QStringList titles;
    for (SuggestionCard* card : view->cards())
        titles << card->title();
    // The order matters below: positions 0 and 1 edit the document, 2 and 3 create a new one.
    EXPECT_EQ(titles, QStringList({"Rifinisci una pagina", "Panoramica", "Nuova proposta", "Presentazione dello studio"}));

    const QStringList before = threadIds();
    SuggestionCard* creation = view->cards().at(2);
    QTest::mouseClick(creation, Qt::LeftButton);
    // A different card is pressed this time, so the guard has to cover the whole view and not just
    // the card already clicked.
    QTest::mouseClick(view->cards().at(3), Qt::LeftButton);
    ASSERT_EQ(threadIds().size(), before.size() + 1) << "a second press while one starts starts nothing";
    const ChatThreadPtr active = container->read(activeThreadProvider);
    ASSERT_TRUE(active);
    EXPECT_FALSE(active->documentId()) << "a creation card never passes the document";
    ASSERT_TRUE(waitUntil([&] { return prompts.size() == 1; }));
    EXPECT_EQ(prompts.front(), QStringLiteral("Scrivi una proposta di una pagina per un nuovo cliente"));
    // The card sends its own prompt, so the half-written text in the field is neither sent nor
    // cleared.
    EXPECT_EQ(draft(kDraftThreadId), QStringLiteral("mezza bozza"));

    // Left and shown again, a view the shell keeps is new: no document, and
    // ready to start the next chat; an editing card passes the shown document.
    view->hide();
    // Called while the view is hidden, so that showing it again is what has to reset the document
    // and the starting state.
    container->notifier(uiProvider)->newChat(QStringLiteral("p1"));
    view->show();
    settle();
    EXPECT_FALSE(view->shownDocument());
    EXPECT_FALSE(view->isStarting());
    view->chooseDocument(QStringLiteral("b"));
    // Position 1 is an editing card, so unlike the creation card above, its thread must carry
    // document b.
    QTest::mouseClick(view->cards().at(1), Qt::LeftButton);
    const ChatThreadPtr second = container->read(activeThreadProvider);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->documentId(), QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return prompts.size() == 2; }));
    EXPECT_EQ(prompts.back(), QStringLiteral("Dammi una panoramica del documento"));
}

TEST_F(ThreadActionsTest, TheNewChatShowsAProjectThatExistsAndForgetsTheDocumentWithTheProject)
{
    // A remembered project that is gone: the first one shows.
    container->notifier(uiProvider)->setNewChatProject(QStringLiteral("gone"));
    auto* view = show(new NewChatView(*container));
    ASSERT_TRUE(view->shownProject());
    EXPECT_EQ(view->shownProject()->id(), QStringLiteral("p1"));
    EXPECT_EQ(view->cards().size(), 2) << "without a document only the creation cards";
    EXPECT_EQ(view->composer()->field()->placeholderText(), QStringLiteral("Descrivi il documento che ti serve…"));

    view->chooseDocument(QStringLiteral("a"));
    ASSERT_TRUE(view->shownDocument());
    // The two creation cards plus the two that edit the chosen document.
    EXPECT_EQ(view->cards().size(), 4);
    EXPECT_EQ(view->composer()->field()->placeholderText(), QStringLiteral("Chiedi una modifica a «Contratto a»…"));
    // A document of another project is none here.
    view->chooseDocument(QStringLiteral("c"));
    EXPECT_FALSE(view->shownDocument());
    // Chosen again so that there is a document to forget when the project changes.
    view->chooseDocument(QStringLiteral("a"));

    view->projectPicker()->openMenu();
    ChoiceMenu* menu = ChoiceMenu::open();
    ASSERT_TRUE(menu);
    QStringList rows;
    // Flattens each row to its label, with a star on the checked one, so one comparison covers
    // names, order and the current choice.
    for (const ChoiceRow& row : menu->rows())
        rows << row.label + (row.checked ? QStringLiteral("*") : QString());
    EXPECT_EQ(rows, QStringList({"Studio*", "Cause"}));
    menu->choose(menu->indexOf(QStringLiteral("p2")));
    settle();
    EXPECT_EQ(view->shownProject()->id(), QStringLiteral("p2"));
    // The choice is also written to the shared UI state, not just kept in the view.
    EXPECT_EQ(container->read(uiProvider)->newChatProjectId(), QStringLiteral("p2"));
    EXPECT_FALSE(view->shownDocument());
    // Back in the first project the document is still forgotten.
    view->chooseProject(QStringLiteral("p1"));
    EXPECT_FALSE(view->shownDocument());

    // The bar keeps its height with and without the sidebar button.
    EXPECT_FALSE(view->sidebarButton()->isVisible()) << "the sidebar is open";
    container->notifier(uiProvider)->toggleSidebar();
    settle();
    EXPECT_TRUE(view->sidebarButton()->isVisible());
    // The height is read from the bar that holds the button, once the button takes up room in it.
    EXPECT_EQ(view->sidebarButton()->parentWidget()->height(), NewChatView::barHeight);
}

TEST_F(ThreadActionsTest, HeaderNamesTheProjectFromSixHundredPixelsAndFollowsTheViewState)
{
    container->notifier(uiProvider)->openThread(QStringLiteral("ta"));
    auto* header = show(new ChatHeader(*container, thread(QStringLiteral("ta"))));
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("A"));
    struct Case {
        int width;
        bool project;
    };
    // The threshold applies to the width between the two insets: 599 pixels there hide the project
    // name and 600 show it, hence twice the inset is added to each.
    for (const Case c : {Case{599 + 2 * ChatHeader::inset, false}, Case{600 + 2 * ChatHeader::inset, true}}) {
        header->setFixedWidth(c.width);
        settle();
        EXPECT_EQ(header->showsProject(), c.project) << c.width;
    }
    EXPECT_EQ(header->projectLabel()->text(), QStringLiteral("Studio"));
    EXPECT_TRUE(header->newChatButton()->toolTip().startsWith(QStringLiteral("Nuova conversazione in Studio  ·  ")));
    EXPECT_FALSE(header->sidebarButton()->isVisible()) << "with the sidebar open the header starts with the title";
    EXPECT_TRUE(header->panelButton()->toolTip().startsWith(QStringLiteral("Nascondi il pannello laterale")));

    // Panel and sidebar are both toggled before settling, and the header must follow each from the
    // state without being rebuilt.
    QTest::mouseClick(header->panelButton(), Qt::LeftButton);
    container->notifier(uiProvider)->toggleSidebar();
    settle();
    EXPECT_FALSE(container->read(uiProvider)->panelOpen());
    EXPECT_TRUE(header->panelButton()->toolTip().startsWith(QStringLiteral("Mostra il pannello laterale")));
    EXPECT_TRUE(header->sidebarButton()->isVisible());

    // A thread whose project is gone: no name, the plain New chat.
    header->setThread(makeThread(QStringLiteral("tx"), QStringLiteral("gone"), QStringLiteral("X")));
    settle();
    EXPECT_FALSE(header->showsProject());
    EXPECT_TRUE(header->newChatButton()->toolTip().startsWith(QStringLiteral("Nuova conversazione  ·  ")));
}

TEST_F(ThreadActionsTest, ThreadMenuRenamesOpensTheLogClearsAtOnceAndDeletesAfterAsking)
{
    // The scripted turn says one text and then stalls, which keeps it running until the test
    // cancels it. The script must be in place before the prompt is sent.
    scripts.insert(QStringLiteral("ta"), Json::array({Json{{"type", "text"}, {"text", "In corso"}}, Json{{"stall", true}}}));
    container->notifier(uiProvider)->openThread(QStringLiteral("ta"));
    auto* header = show(new ChatHeader(*container, thread(QStringLiteral("ta"))));
    ChoiceMenu* menu = header->openMenu();
    QStringList entries;
    // Each row becomes value:label and a divider a dash, which pins the ids that runEntry takes
    // below together with the visible order.
    for (const ChoiceRow& row : menu->rows())
        entries << (row.divider ? QStringLiteral("-") : row.value + QStringLiteral(":") + row.label);
    EXPECT_EQ(entries, QStringList({"rename:Rinomina", "log:Diagnostica", "clear:Svuota la conversazione", "-",
                                    "delete:Elimina la conversazione"}));
    menu->close();
    settle();

    // Rename: blanks keep the title, a name renames.
    for (const auto& [typed, expected] : {std::pair{"   ", "A"}, std::pair{"  Parere  ", "Parere"}}) {
        header->runEntry(QStringLiteral("rename"));
        PromptDialog* prompt = dialog<PromptDialog>();
        ASSERT_TRUE(prompt);
        // The dialog opens with the current title, which is still "A" in the second round because
        // the blank name of the first was refused. In that round "  Parere  " is stored as
        // "Parere", without the spaces around it.
        EXPECT_EQ(prompt->field()->text(), thread(QStringLiteral("ta"))->title());
        EXPECT_EQ(prompt->confirmButton()->text(), QStringLiteral("Salva"));
        prompt->field()->setText(QString::fromUtf8(typed));
        QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(thread(QStringLiteral("ta"))->title(), QString::fromUtf8(expected));
    }

    header->runEntry(QStringLiteral("log"));
    settle();
    ASSERT_TRUE(thread(QStringLiteral("ta"))->activeTab());
    EXPECT_EQ(thread(QStringLiteral("ta"))->activeTab()->kind, PanelTabKind::log);

    // Clear: ignored while the turn runs, at once and unasked when idle.
    spawn(controller().send(QStringLiteral("ta"), QStringLiteral("Vai")), {});
    // Waiting for the agent's text makes sure the turn is under way, otherwise the clear below
    // could meet an idle thread.
    ASSERT_TRUE(waitUntil([&] { return transcript(QStringLiteral("ta")).contains("agent:In corso"); }));
    const QStringList running = transcript(QStringLiteral("ta"));
    header->runEntry(QStringLiteral("clear"));
    EXPECT_EQ(transcript(QStringLiteral("ta")), running);
    controller().cancel(QStringLiteral("ta"));
    // Nothing is waited for after the cancel, so cancelling must leave the thread ready to be
    // cleared at once.
    header->runEntry(QStringLiteral("clear"));
    EXPECT_TRUE(transcript(QStringLiteral("ta")).isEmpty());

    // Delete asks first: Cancel keeps the thread, Delete removes it.
    header->runEntry(QStringLiteral("delete"));
    ConfirmDeleteDialog* ask = dialog<ConfirmDeleteDialog>();
    ASSERT_TRUE(ask);
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(thread(QStringLiteral("ta")));
    header->runEntry(QStringLiteral("delete"));
    // Looked up again, since the second request may open a new dialog and the pointer from the
    // cancelled one must not be reused.
    ask = dialog<ConfirmDeleteDialog>();
    ASSERT_TRUE(ask);
    QTest::mouseClick(ask->deleteButton(), Qt::LeftButton);
    // The removal is polled for, as it need not be finished when the click returns.
    ASSERT_TRUE(waitUntil([&] { return !thread(QStringLiteral("ta")); }));
}

} // namespace
} // namespace quillory
