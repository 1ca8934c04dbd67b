#include "chat_fixture.h"

#include "features/agent/attachments/attachment_operations.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/chat/transcript/agent_message.h"
#include "ui/chat/transcript/agent_text.h"
#include "ui/chat/chat_view.h"
#include "ui/chat/choice_menu.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/composer/document_picker.h"
#include "ui/chat/empty_thread.h"
#include "ui/chat/new_chat_view.h"
#include "ui/chat/composer/send_button.h"
#include "ui/chat/transcript/transcript_row.h"
#include "ui/chat/transcript/transcript_view.h"

#include "support/tap_gestures.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillory {
namespace {

using testing::ChatFixture;
using testing::TapGesture;
using testing::waitUntil;

class ChatViewTest : public ChatFixture {
protected:
    ChatView* open(const QString& threadId)
    {
        container->notifier(uiProvider)->openThread(threadId);
        ChatView* view = show(new ChatView(*container, thread(threadId)));
        host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        return view;
    }
    // A reply that streams two pieces and then waits for ever.
    void stallAfterTwoPieces(const QString& threadId)
    {
        scripts.insert(threadId, Json::array({Json{{"type", "text"}, {"text", "Prima parte, "}},
                                              Json{{"type", "text"}, {"text", "seconda parte"}},
                                              Json{{"stall", true}}}));
    }
    QString streamedText(ChatView* view, const QString& threadId)
    {
        for (const ChatMessage& m : chat(threadId)->messages())
            if (m.isStreaming())
                if (TranscriptRow* row = view->transcript()->rowFor(m.id()))
                    if (row->agentMessage())
                        return row->agentMessage()->text()->text();
        return {};
    }
};

TEST_F(ChatViewTest, ATurnTypedInTheComposerStreamsIntoTheTranscriptAndEscapeStopsIt)
{
    stallAfterTwoPieces(QStringLiteral("ta"));
    ChatView* view = open(QStringLiteral("ta"));
    EXPECT_FALSE(view->showsTranscript()) << "a thread without messages greets";
    EXPECT_FALSE(view->escapeStops());

    PromptField* field = view->composer()->field();
    type(field, QStringLiteral("Scrivi il parere sull’appalto"));
    EXPECT_TRUE(view->composer()->sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);

    EXPECT_EQ(draft(QStringLiteral("ta")), QString()) << "a prompt that was sent leaves the field";
    EXPECT_TRUE(view->showsTranscript());
    ASSERT_TRUE(waitUntil([&] { return streamedText(view, QStringLiteral("ta")) == "Prima parte, seconda parte"; }));
    EXPECT_EQ(prompts, QStringList{"Scrivi il parere sull’appalto"});
    EXPECT_TRUE(view->transcript()->followsBottom());
    SendButton* send = view->composer()->sendButton();
    EXPECT_EQ(send->mode(), SendButton::Mode::stop);
    EXPECT_EQ(send->toolTip(), QStringLiteral("Ferma l'agente  ·  Esc"));
    EXPECT_TRUE(view->escapeStops());

    // Escape from the field, held down: the turn stops once.
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !session(QStringLiteral("ta"))->busy(); }));
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_EQ(transcript(QStringLiteral("ta")),
              QStringList({"user:Scrivi il parere sull’appalto", "card:progress", "agent:Prima parte, seconda parte",
                           "agent:_Interrotto._"}));
    EXPECT_EQ(send->mode(), SendButton::Mode::send);
    EXPECT_FALSE(send->isEnabled()) << "an empty field has nothing to send";
    EXPECT_FALSE(view->escapeStops());
    EXPECT_EQ(view->transcript()->rowCount(), 4) << "the session's progress card is operational and shows";
}

TEST_F(ChatViewTest, StopButtonStopsTheTurnAndEscapeWhileIdleReachesTheWindow)
{
    stallAfterTwoPieces(QStringLiteral("tb"));
    ChatView* view = open(QStringLiteral("tb"));
    int escapesSeen = 0;
    struct Catcher : QObject {
        int* seen;
        explicit Catcher(int* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++*seen;
            return false;
        }
    } catcher(&escapesSeen);
    host->installEventFilter(&catcher);
    QTest::keyClick(view->composer()->field(), Qt::Key_Escape);
    EXPECT_EQ(escapesSeen, 1) << "idle, Escape passes on";
    EXPECT_TRUE(transcript(QStringLiteral("tb")).isEmpty());

    view->composer()->send(QStringLiteral("Elimina l'ultima pagina"));
    ASSERT_TRUE(waitUntil([&] { return !streamedText(view, QStringLiteral("tb")).isEmpty(); }));
    QTest::mouseClick(view->composer()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !session(QStringLiteral("tb"))->busy(); }));
    EXPECT_EQ(transcript(QStringLiteral("tb")).last(), QStringLiteral("agent:_Interrotto._"));
    host->removeEventFilter(&catcher);
}

TEST_F(ChatViewTest, APromptThatIsNotSentStaysInTheField)
{
    stallAfterTwoPieces(QStringLiteral("ta"));
    ChatView* view = open(QStringLiteral("ta"));
    Composer* composer = view->composer();
    PromptField* field = composer->field();

    // Busy: Enter leaves the second prompt where it is.
    composer->send(QStringLiteral("Primo"));
    ASSERT_TRUE(waitUntil([&] { return session(QStringLiteral("ta"))->busy() && prompts.size() == 1; }));
    type(field, QStringLiteral("Secondo"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(draft(QStringLiteral("ta")), QStringLiteral("Secondo"));
    controller().cancel(QStringLiteral("ta"));
    settle();

    // An attachment still uploading: refused, kept.
    AgentAttachment uploading = AgentAttachment(QStringLiteral("atto.pdf"), QStringLiteral("application/pdf"), "x")
                                    .withStatus(AttachmentStatus::uploading);
    controller().updateSession(QStringLiteral("ta"), [&](const SessionState& s) {
        return s.copyWith({.attachments = QList<AgentAttachment>{uploading}});
    });
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(draft(QStringLiteral("ta")), QStringLiteral("Secondo"));
    EXPECT_EQ(prompts.size(), 1);

    // Too long to send: the session says why, the text stays to be shortened.
    controller().updateSession(QStringLiteral("ta"), [](const SessionState& s) {
        return s.copyWith({.attachments = QList<AgentAttachment>()});
    });
    inputs()->draftOf(QStringLiteral("ta"))->setPlainText(QString(20001, u'a'));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(draft(QStringLiteral("ta")).size(), 20001);
    EXPECT_TRUE(transcript(QStringLiteral("ta")).last().startsWith(QStringLiteral("agent:Il messaggio è troppo lungo")));

    // Blank: nothing happens, the blanks stay.
    inputs()->draftOf(QStringLiteral("ta"))->setPlainText(QStringLiteral("   "));
    const int before = chat(QStringLiteral("ta"))->size();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(draft(QStringLiteral("ta")), QStringLiteral("   "));
    EXPECT_EQ(chat(QStringLiteral("ta"))->size(), before);
    EXPECT_FALSE(composer->sendButton()->isEnabled());
}

TEST_F(ChatViewTest, APastedDocumentOfAHundredThousandCharactersIsRefusedOnSendAndStaysInTheField)
{
    ChatView* view = open(QStringLiteral("ta"));
    PromptField* field = view->composer()->field();
    // One paragraph, as a document copied out of a viewer arrives.
    const QString pasted = QStringLiteral("Il conduttore corrisponde il canone entro il cinque del mese; ")
                               .repeated(1700)
                               .left(100000);
    QGuiApplication::clipboard()->setText(pasted);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(pasted.size(), 100000);
    ASSERT_EQ(draft(QStringLiteral("ta")), pasted);
    EXPECT_TRUE(view->composer()->sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !transcript(QStringLiteral("ta")).isEmpty(); }));
    const QString refusal = transcript(QStringLiteral("ta")).last();
    // The session counts the prompt without its surrounding blanks.
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("agent:Il messaggio è troppo lungo (99999 caratteri, al massimo 20000)")))
        << refusal.toStdString();
    EXPECT_TRUE(prompts.isEmpty()) << "nothing reached the service";
    EXPECT_EQ(draft(QStringLiteral("ta")), pasted) << "the text stays to be shortened";
    QGuiApplication::clipboard()->clear();
}

TEST_F(ChatViewTest, DraftsFollowTheirThreadAndTheNewChatAndLastOnlyAsLongAsTheApplication)
{
    ChatView* view = open(QStringLiteral("ta"));
    type(view->composer()->field(), QStringLiteral("bozza di A"));
    view->setThread(thread(QStringLiteral("tb")));
    EXPECT_EQ(view->composer()->field()->toPlainText(), QString());
    type(view->composer()->field(), QStringLiteral("bozza di B"));
    view->setThread(thread(QStringLiteral("ta")));
    EXPECT_EQ(view->composer()->field()->toPlainText(), QStringLiteral("bozza di A"));
    EXPECT_EQ(view->composer()->field()->textCursor().position(), 10) << "the cursor waits at the end";

    auto* fresh = show(new NewChatView(*container));
    EXPECT_EQ(fresh->composer()->field()->toPlainText(), QString()) << "the new chat has a draft of its own";
    type(fresh->composer()->field(), QStringLiteral("nuova"));
    EXPECT_EQ(draft(kDraftThreadId), QStringLiteral("nuova"));

    // A deleted thread keeps its draft for the rest of the run.
    container->notifier(workspaceProvider)->deleteThread(QStringLiteral("tb"));
    EXPECT_EQ(draft(QStringLiteral("tb")), QStringLiteral("bozza di B"));

    delete fresh;
    delete view;
    begin();
    for (const QString& key : {QStringLiteral("ta"), QStringLiteral("tb"), kDraftThreadId})
        EXPECT_EQ(draft(key), QString()) << "drafts live in memory only: " << key.toStdString();
}

TEST_F(ChatViewTest, EmptyThreadNamesItsDocumentAndSendsASuggestionAsTyped)
{
    struct Case {
        const char* thread;
        QString title;
        int suggestions;
    };
    const Case cases[] = {
        {"ta", QStringLiteral("Cosa facciamo con «Contratto a»?"), 5},
        {"tn", QStringLiteral("Cosa scriviamo?"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thread);
        ChatView* view = open(QString::fromLatin1(c.thread));
        EXPECT_EQ(view->emptyThread()->title(), c.title);
        EXPECT_EQ(view->emptyThread()->suggestions().size(), c.suggestions);
        delete view;
    }
    // A document id that names no document reads as none.
    container->notifier(workspaceProvider)->deleteDocument(QStringLiteral("b"));
    ChatView* unbound = open(QStringLiteral("tb"));
    EXPECT_EQ(unbound->emptyThread()->title(), QStringLiteral("Cosa scriviamo?"));
    delete unbound;

    ChatView* view = open(QStringLiteral("ta"));
    view->emptyThread()->choose(3);
    ASSERT_TRUE(waitUntil([&] { return prompts.size() == 1; }));
    EXPECT_EQ(prompts.front(), QStringLiteral("Elimina l'ultima pagina"));
    EXPECT_TRUE(view->showsTranscript());
    ASSERT_TRUE(waitUntil([&] { return !session(QStringLiteral("ta"))->busy(); }));
    controller().clearConversation(QStringLiteral("ta"));
    settle();
    EXPECT_FALSE(view->showsTranscript()) << "cleared, the thread greets again";
}

TEST_F(ChatViewTest, ChoosingADocumentInAThreadOpensItsPreviewAndNoDocumentChangesNothing)
{
    ChatView* view = open(QStringLiteral("ta"));
    DocumentPicker* picker = view->composer()->picker();
    EXPECT_EQ(picker->label(), QStringLiteral("Contratto a · p. 1"));
    picker->openMenu();
    ChoiceMenu* menu = picker->menu();
    ASSERT_TRUE(menu);
    QStringList values;
    for (const ChoiceRow& row : menu->rows())
        values << (row.divider ? QStringLiteral("-") : row.value + (row.checked ? QStringLiteral("*") : QString()));
    EXPECT_EQ(values, QStringList({"a*", "b", "-", "none"})) << "the project's documents, then no document";
    menu->choose(menu->indexOf(QStringLiteral("b")));
    settle();
    const ChatThreadPtr t = thread(QStringLiteral("ta"));
    EXPECT_EQ(t->documentId(), QStringLiteral("b"));
    ASSERT_TRUE(t->activeTab());
    EXPECT_EQ(t->activeTab()->kind, PanelTabKind::preview);
    EXPECT_EQ(t->activeTab()->documentId, QStringLiteral("b"));
    view->setThread(t);
    EXPECT_EQ(picker->label(), QStringLiteral("Contratto b · p. 1"));

    picker->openMenu();
    picker->menu()->choose(picker->menu()->indexOf(QStringLiteral("none")));
    settle();
    EXPECT_EQ(thread(QStringLiteral("ta"))->documentId(), QStringLiteral("b"));

    // A document that is not the one the preview shows has no page.
    view->setThread(thread(QStringLiteral("tb")));
    container->notifier(uiProvider)->openThread(QStringLiteral("ta"));
    EXPECT_EQ(picker->label(), QStringLiteral("Contratto b · p. 1"));
    container->notifier(workspaceProvider)->openTab(PanelTab::preview(QStringLiteral("a")), QStringLiteral("ta"));
    EXPECT_EQ(picker->label(), QStringLiteral("Contratto b"));
}

TEST_F(ChatViewTest, TheDocumentPickersMenuOffersTheProjectsDocumentsAsTheyAreWhenItOpens)
{
    ChatView* view = open(QStringLiteral("ta"));
    DocumentPicker* picker = view->composer()->picker();
    const auto offered = [&] {
        picker->openMenu();
        QStringList values;
        if (ChoiceMenu* menu = picker->menu()) {
            for (const ChoiceRow& row : menu->rows())
                values << (row.divider ? QStringLiteral("-") : row.value + (row.checked ? QStringLiteral("*") : QString()));
            menu->close();
        }
        return values;
    };
    EXPECT_EQ(offered(), QStringList({"a*", "b", "-", "none"}));
    ASSERT_TRUE(waitUntil([&] { return picker->menu() == nullptr; }));
    // Changed while the menu was closed: the chip stays as it was, the menu sees the change.
    container->notifier(workspaceProvider)->deleteDocument(QStringLiteral("b"));
    settle();
    EXPECT_EQ(picker->label(), QStringLiteral("Contratto a · p. 1"));
    EXPECT_EQ(offered(), QStringList({"a*", "-", "none"}));
}

// A release that came without its press opened the menu.
TEST_F(ChatViewTest, TheDocumentPickerOpensOnATapOrItsKeysNotOnAReleaseWithoutItsPress)
{
    ChatView* view = open(QStringLiteral("ta"));
    DocumentPicker* picker = view->composer()->picker();
    for (const TapGesture& g : testing::tapGestures(testing::KeysTap::enterAndSpace)) {
        SCOPED_TRACE(g.name);
        g.perform(picker);
        EXPECT_EQ(picker->menu() != nullptr, g.taps);
        if (ChoiceMenu* menu = picker->menu()) {
            menu->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(picker->menu(), nullptr);
    }
}

} // namespace
} // namespace quillory
