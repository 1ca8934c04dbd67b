/*
 * Ties one chat thread to the widgets that show it and the notifiers that act on it. setThread
 * serves the first thread and later ones alike: another id fetches its transcript, rebuilds the
 * conversation pages and moves the session watch, while the same id just refreshes what is there.
 * From then on the transcript's changed signal picks the page shown, and the session's busy flag
 * switches the Escape shortcut. Prompts from the composer pass through sendPrompt, while those
 * from the empty thread go straight to the agent notifier.
 */
#include "ui/chat/chat_view.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/panel_tab.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/chat/chat_header.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/empty_thread.h"
#include "ui/chat/transcript/transcript_view.h"
#include "ui/app_actions/app_actions.h"
#include "ui/chat/components/chrome/card_context.h"
#include "ui/common/color_role.h"
#include "ui/common/source_citation_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quillory {

namespace {

// An error out of a spawned send ends here as a line of debug output, since no caller is waiting
// for the result.
void reportSendFailure(std::exception_ptr error)
{
    debugLine(QStringLiteral("chat send: ") + errorText(error));
}

} // namespace

ChatView::ChatView(ProviderContainer& container, ChatThreadPtr thread, QWidget* parent)
    : QWidget(parent), container_(container), thread_(std::move(thread))
{
    setObjectName(QStringLiteral("ChatView"));
    // Cards inside agent text find the container through the view.
    CardScope::install(this, container_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new ChatHeader(container_, thread_, this);
    column->addWidget(header_);
    conversation_ = new QWidget(this);
    conversation_->setObjectName(QStringLiteral("ChatConversation"));
    stack_ = new QStackedLayout(conversation_);
    column->addWidget(conversation_, 1);

    composer_ = new Composer(container_, {}, this);
    composer_->setContentsMargins(composerSide, composerAbove, composerSide, composerBelow);
    // The maximum includes the side margins: 760 + 2 * 20 = 800, which leaves 760 for the content.
    composer_->setMaximumWidth(composerWidth + 2 * composerSide);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    // Centred: past its widest the room goes to both sides alike.
    bottom->addStretch(1);
    // With stretches of 1, 1000 and 1 the composer takes nearly the whole row until it meets its
    // maximum; in a row 1000 wide it stops at 800 and each side gets 100.
    bottom->addWidget(composer_, 1000);
    bottom->addStretch(1);
    column->addLayout(bottom);

    // Escape stops the turn wherever the focus is inside the view, and only
    // while the session is busy: idle, the key goes on to whoever wants it.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WidgetWithChildrenShortcut);
    escape_->setAutoRepeat(true);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, [this] {
        if (thread_)
            container_.notifier(agentProvider)->cancel(thread_->id());
    });
    // Set up before setThread, whose watch() gives this binding the session to follow.
    session_.bind([](const Ptr<SessionState>& s) { return s->busy(); },
                  [this](bool busy) { escape_->setEnabled(busy); });
    // The ids are equal in this first call; it is the null chat_ that makes setThread build the
    // conversation.
    setThread(thread_);
}

ChatView::~ChatView()
{
    // The transcript is shared and may outlive the view, so the connection is cut before the
    // members go: a late change must not reach refreshConversation during teardown.
    disconnect(chatConnection_);
}

void ChatView::setThread(ChatThreadPtr thread)
{
    // Worked out before thread_ is replaced. A null on either side counts as another thread, so
    // returning from no thread rebuilds the pages even for the same id.
    const bool other = !chat_ || !thread || !thread_ || thread->id() != thread_->id();
    thread_ = std::move(thread);
    header_->setThread(thread_);
    if (!thread_)
        return;
    const QString id = thread_->id();
    // Sent on every call, because the document and the project can change while the id stays the
    // same.
    composer_->setProps({.key = id,
                         .onSend = [this](const QString& text) { return sendPrompt(text); },
                         .documentId = thread_->documentId(),
                         .projectId = thread_->projectId(),
                         .onDocument = [this](std::optional<QString> documentId) {
                             chooseDocument(std::move(documentId));
                         }});
    if (other) {
        // chat_ has to be replaced first: buildConversation hands it to the new transcript view
        // and connects to it.
        chat_ = container_.notifier(agentProvider)->chatFor(id);
        buildConversation();
        session_.watch(container_, sessionProvider(id));
    } else if (empty_) {
        // The same id with a new value: the pages are kept and the greeting gets the new thread.
        empty_->setThread(thread_);
    }
}

void ChatView::buildConversation()
{
    // Keyed by the thread: another thread gets a fresh list.
    disconnect(chatConnection_);
    // The old pages leave the stack at once but are deleted from the event loop, so a call that
    // began in one of them can still return into it.
    if (scope_) {
        stack_->removeWidget(scope_);
        scope_->deleteLater();
    }
    if (empty_) {
        stack_->removeWidget(empty_);
        empty_->deleteLater();
    }
    // The callbacks below hold their own copy of the id, so they keep naming the thread they were
    // built for, whatever thread_ holds later.
    const QString id = thread_->id();
    transcript_ = new TranscriptView(container_, chat_, id);
    scope_ = new SourceCitationScope(
        transcript_, [this, id](const SourceReference& reference) { AppActions(container_).showSource(id, reference); },
        conversation_);
    empty_ = new EmptyThread(container_, thread_, [this, id](QString text) {
        spawn(container_.notifier(agentProvider)->send(id, std::move(text)), reportSendFailure);
    }, conversation_);
    stack_->addWidget(scope_);
    stack_->addWidget(empty_);
    chatConnection_ = connect(chat_.get(), &ChatTranscript::changed, this, &ChatView::refreshConversation);
    // The signal tells of later changes only, so the first page is picked by hand.
    refreshConversation();
}

void ChatView::refreshConversation()
{
    // The first message switches to the transcript, and emptying it switches back to the greeting.
    // The cast gives both branches one pointer type.
    QWidget* shown = chat_ && !chat_->isEmpty() ? static_cast<QWidget*>(scope_) : empty_;
    if (stack_->currentWidget() != shown)
        stack_->setCurrentWidget(shown);
}

bool ChatView::showsTranscript() const { return stack_->currentWidget() == scope_; }

bool ChatView::escapeStops() const { return escape_->isEnabled(); }

bool ChatView::sendPrompt(const QString& text)
{
    if (!thread_)
        return false;
    const QString id = thread_->id();
    const Ptr<SessionState> state = container_.read(sessionProvider(id));
    if (state->busy())
        return false;
    // A local attachment that has a path holds the prompt back just as a running upload does.
    for (const AgentAttachment& a : state->attachments)
        if (a.status() == AttachmentStatus::uploading || (a.status() == AttachmentStatus::local && a.path()))
            return false;
    // Holding the transcript here keeps the count and the check below on the same object, even if
    // send() leads to a change of thread.
    const std::shared_ptr<ChatTranscript> chat = chat_;
    const int before = chat->size();
    // The turn starts at once: by the time send() first waits, the prompt is
    // in the transcript when the session took it.
    spawn(container_.notifier(agentProvider)->send(id, text), reportSendFailure);
    bool posted = false;
    // Looks at the messages added since the count: with 4 before and 6 now, indexes 4 and 5. None
    // from the user among them means the prompt was not taken.
    for (int i = before; i < chat->size(); ++i)
        posted = posted || chat->messages()[std::size_t(i)].author.isUser();
    // A prompt refused as too long stays in the field to be shortened.
    return posted && text.trimmed().size() <= kPromptLimit;
}

// Picking a document in the composer opens its preview tab in the workspace; the thread itself is
// not altered here.
void ChatView::chooseDocument(std::optional<QString> documentId)
{
    // "No document" in a thread changes nothing.
    if (!documentId || !thread_)
        return;
    container_.notifier(workspaceProvider)->openTab(PanelTab::preview(*documentId));
}

void ChatView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorOf(ColorRole::surface));
}

} // namespace quillory
