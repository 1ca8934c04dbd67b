// The chat screens: the chat view with its transcript, the composer, the
// new-chat view, the file drop and the WhatsApp pairing overlay, over the
// gallery's sample workspace.

#include "gallery.h"

#include "features/agent/attachments/attachment_operations.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/tools/approvals.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/chat/chat_view.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/composer/composer_inputs.h"
#include "ui/chat/file_drop.h"
#include "ui/chat/new_chat_view.h"
#include "ui/chat/transcript/transcript_row.h"
#include "ui/chat/transcript/transcript_view.h"
#include "ui/whatsapp/whatsapp_pairing_overlay.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QEnterEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quillory::gallery {
namespace {

// Picks the sample thread by index, the first one by default. An index out of range gives an empty
// id rather than a crash, since QList::value falls back to a default value.
QString threadOf(const Json& spec, GalleryContext& context)
{
    const SampleWorkspace& sample = context.workspace();
    return sample.threads.value(integer(spec, "thread", 0));
}

// Props with the sample's ids in place of "$doc", "$doc2" and "$thread", and
// stored versions for "$before" and "$after".
Json substitute(const Json& value, GalleryContext& context, const QString& threadId)
{
    // Rebuilds the object with the same keys and substituted values, so placeholders work at
    // whatever depth they stand. Keys themselves are never replaced.
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = substitute(it.value(), context, threadId);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(substitute(item, context, threadId));
        return out;
    }
    // Numbers, booleans and null pass through unchanged.
    if (!value.is_string())
        return value;
    // Only a whole string counts as a placeholder: "$doc" becomes an id, while "see $doc" is
    // returned as it is.
    const QString text = QString::fromStdString(value.get<std::string>());
    const SampleWorkspace& sample = context.workspace();
    ProviderContainer& c = context.container();
    const WorkspaceStatePtr state = c.read(workspaceProvider);
    // Gives a null document when the sample has no document at that index, which the snapshot
    // branch below checks for.
    auto doc = [&](int i) { return state->documents().value(sample.documents.value(i)); };
    if (text == u"$doc")
        return sample.documents.value(0).toStdString();
    if (text == u"$doc2")
        return sample.documents.value(1).toStdString();
    if (text == u"$thread")
        return threadId.toStdString();
    // Both placeholders become the key under which the snapshot store keeps a version of the first
    // document. "$before" stores it as it stands at this moment.
    if (text == u"$before" || text == u"$after") {
        const std::shared_ptr<SnapshotStore> store = c.read(snapshotStoreProvider);
        DocumentPtr version = doc(0);
        if (text == u"$after" && version) {
            // "$after" makes a real edit, giving the first page a new title. The edit stays in the
            // gallery's workspace for whatever is built afterwards.
            WorkspaceNotifier& ws = *c.notifier(workspaceProvider);
            ws.apply({UpdatePage{.pageIndex = 0, .title = QStringLiteral("Premesse e obiettivi")}}, version->id());
            // Read again from the provider, because the state fetched above is from before the
            // edit and would store the old title.
            version = c.read(workspaceProvider)->documents().value(version->id());
        }
        // With no document there is nothing to store, and the placeholder becomes an empty string.
        return version ? store->put(version).toStdString() : std::string();
    }
    return value;
}

// Each message: {"author": "user"|"agent", "text", "minutesAgo", "streaming",
// "failure"}; a card {"card": type, "props"}; or {"ask": {"tool", "title",
// "arguments"}}, an approval the thread is waiting for.
void addMessages(GalleryContext& context, const QString& threadId, const Json& messages)
{
    // A value that is not a list adds nothing and raises no error.
    if (!messages.is_array())
        return;
    auto controller = context.container().notifier(agentProvider);
    std::shared_ptr<ChatTranscript> chat = controller->chatFor(threadId);
    for (const Json& m : messages) {
        // "minutesAgo": 5 moves the time back by 300000 ms. The widening to qint64 comes before
        // the multiplication, so large values do not overflow an int.
        const DateTime at = DateTime::now().addMillis(-qint64(integer(m, "minutesAgo", 0)) * 60000);
        const QString id = controller->clock()->id(u"g");
        if (m.contains("ask")) {
            // An approval the thread's tool runner is waiting for: its card
            // is the transcript's own, with the buttons, as in a live turn.
            const Json& a = m["ask"];
            auto approvals = std::dynamic_pointer_cast<Approvals>(controller->approvalsFor(threadId));
            if (!approvals)
                throw std::runtime_error("the thread has no approvals");
            const WorkspaceStatePtr ws = context.container().read(workspaceProvider);
            // The outcome is never awaited: the picture is taken while it waits.
            (void)approvals->ask(AgentToolCall{.id = controller->clock()->id(u"c"),
                                               .name = str(a, "tool", QStringLiteral("delete_page")),
                                               .arguments = a.value("arguments", Json::object())},
                                 str(a, "title"), ws->documents().value(context.workspace().documents.value(0)),
                                 context.l10n());
            continue;
        }
        // A non-empty "card" decides the entry's kind, so "text", "author" and the flags below are
        // not looked at for a card.
        const QString card = str(m, "card");
        if (!card.isEmpty()) {
            // Placeholders are resolved before the card is added, so the card's props carry real
            // ids and snapshot keys from the start.
            Json props = substitute(m.value("props", Json::object()), context, threadId);
            // These three types are put straight into the transcript with the time and id made
            // above. Other types go through the controller, which is given neither, so
            // "minutesAgo" has no effect on them.
            if (card == u"approval" || card == u"tool_call" || card == u"progress")
                chat->add(ChatCards::rich(at, props, id, card, card));
            else
                controller->addComponent(threadId, card, props);
            continue;
        }
        // Any author other than "user" counts as the agent, including a misspelt one.
        const bool user = str(m, "author", QStringLiteral("agent")) == u"user";
        ChatMessage message = ChatCards::say(user ? ChatAuthor::user() : ChatAuthor::agent(), str(m, "text"), at, id);
        if (flag(m, "streaming"))
            message.props["isStreaming"] = true;
        // A failure shows its text plainly, without markdown, and carries the same text as its
        // error text.
        if (flag(m, "failure")) {
            message.isError = true;
            message.isMarkdown = false;
            message.errorText = message.text;
        }
        chat->add(message);
    }
}

// Puts the session under the key into the state the spec describes, before a widget is built over
// it. The key is a thread's id or the draft's. "session", "attachments" and "draft" are
// independent, and a part that is missing leaves what is there untouched.
void applySession(GalleryContext& context, const QString& key, const Json& spec)
{
    auto controller = context.container().notifier(agentProvider);
    if (spec.contains("session")) {
        const Json& s = spec["session"];
        const QString phase = str(s, "phase", QStringLiteral("idle"));
        // Phases are matched by the name phaseName gives them; a name that matches none leaves the
        // session idle.
        AgentPhase value = AgentPhase::idle;
        for (AgentPhase p : {AgentPhase::idle, AgentPhase::thinking, AgentPhase::working, AgentPhase::waiting,
                             AgentPhase::error})
            if (phaseName(p) == phase)
                value = p;
        const std::optional<QString> activity =
            s.contains("activity") ? std::optional<QString>(str(s, "activity")) : std::nullopt;
        // Sets the start in the past so the turn seems to have been running: "seconds": 90 puts it
        // 90000 ms before now.
        const DateTime started = DateTime::now().addMillis(-qint64(integer(s, "seconds", 0)) * 1000);
        controller->updateSession(key, [&](const SessionState& st) {
            return st.copyWith({.phase = value, .activity = activity, .activityDetail = str(s, "detail"),
                                .startedAt = started});
        });
    }
    if (spec.contains("attachments") && spec["attachments"].is_array()) {
        QList<AgentAttachment> list;
        for (const Json& a : spec["attachments"]) {
            AgentAttachment attachment(str(a, "name"), str(a, "mime", QStringLiteral("application/pdf")), "x");
            const QString status = str(a, "status", QStringLiteral("local"));
            std::optional<QString> summary = a.contains("summary") ? std::optional<QString>(str(a, "summary"))
                                                                   : std::nullopt;
            // withStatus returns a changed attachment instead of altering this one, so the result
            // has to be assigned back. With "local" or an unknown status the attachment stays as
            // it was constructed, and "summary" is used only for ready and failed ones.
            if (status == u"uploading")
                attachment = attachment.withStatus(AttachmentStatus::uploading);
            else if (status == u"ready")
                attachment = attachment.withStatus(AttachmentStatus::ready, str(a, "name"), summary);
            else if (status == u"failed")
                attachment = attachment.withStatus(AttachmentStatus::failed, std::nullopt, summary);
            list << attachment;
        }
        // The list replaces the session's attachments as a whole, so an empty array in the spec
        // clears them.
        controller->updateSession(key, [&](const SessionState& st) { return st.copyWith({.attachments = list}); });
    }
    // The draft's text lives in the composer inputs under the same key, not in the session state.
    if (spec.contains("draft"))
        context.container().read(composerInputsProvider)->draftOf(key)->setPlainText(str(spec, "draft"));
}

// The notifier is only asked to toggle here, so the wanted value is first compared with the
// present one. With the sidebar already open, "sidebarOpen": true does nothing, where a plain
// toggle would close it. A missing key leaves that part as it is.
void applyUi(GalleryContext& context, const Json& spec)
{
    auto ui = context.container().notifier(uiProvider);
    const UiStatePtr state = context.container().read(uiProvider);
    if (spec.contains("sidebarOpen") && flag(spec, "sidebarOpen") != state->sidebarOpen())
        ui->toggleSidebar();
    if (spec.contains("panelOpen") && flag(spec, "panelOpen") != state->panelOpen())
        ui->togglePanel();
}

// Lets animations that a hover or a state change started run to their end.
void runAnimations(int ms)
{
    // A nested event loop blocks the caller for the given time while timers, paints and other
    // events go on. Anything else waiting in the event queue is handled meanwhile too.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The order matters: messages, session and interface state are set first, then the thread is
// opened, and the view is created last, over state that is already complete. Scrolling and
// hovering wait until the view is shown.
const Registrar chatView("ChatView", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString threadId = threadOf(spec, context);
    if (flag(spec, "unbound"))
        c.notifier(workspaceProvider)->openTab(PanelTab::ofKind(PanelTabKind::library), threadId);
    addMessages(context, threadId, spec.value("messages", Json::array()));
    applySession(context, threadId, spec);
    applyUi(context, spec);
    c.notifier(uiProvider)->openThread(threadId);
    // The thread is read from the provider only now, so the view gets it as it is after the
    // "unbound" step above has changed the workspace.
    auto* view = new ChatView(c, c.read(workspaceProvider)->threads().value(threadId));
    // Taken out of the spec here so that the callback holds its own copies and does not depend on
    // the spec when it runs later.
    const QString scroll = str(spec, "scroll");
    const int hover = integer(spec, "hoverMessage", -1);
    context.afterShow([view, scroll, hover] {
        if (scroll == u"top")
            view->transcript()->verticalScrollBar()->setValue(0);
        // Pending layout is carried out after the scroll and before the lookup, so the row is
        // searched for in the transcript's final arrangement.
        view->transcript()->flushLayout();
        if (hover >= 0) {
            const QStringList ids = view->transcript()->rowIds();
            // An index past the last row gives an empty id; if no row is found for it, the picture
            // is simply taken without a hover.
            if (TranscriptRow* row = view->transcript()->rowFor(ids.value(hover))) {
                for (QWidget* w : row->findChildren<QWidget*>(QStringLiteral("HoverBuilder"))) {
                    // No real pointer is over the window, so the enter event is made by hand. It
                    // is sent to each hover area in the row, with a point just inside its corner,
                    // also mapped to screen coordinates.
                    QEnterEvent enter(QPointF(4, 4), w->mapToGlobal(QPointF(4, 4)), w->mapToGlobal(QPointF(4, 4)));
                    QApplication::sendEvent(w, &enter);
                }
            }
        }
        runAnimations(200);
    });
    return view;
});

const Registrar composer("Composer", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    // An explicit "key" wins over the "thread" index, and may name something that is not a thread.
    const QString key = str(spec, "key", threadOf(spec, context));
    applySession(context, key, spec);
    // Null when the key belongs to no thread. The composer then gets no document and falls back to
    // the sample's first project.
    const ChatThreadPtr thread = c.read(workspaceProvider)->threads().value(key);
    auto* widget = new Composer(c, {.key = key,
                                    .onSend = [](const QString&) { return false; },
                                    .documentId = thread ? thread->documentId() : std::nullopt,
                                    .projectId = thread ? thread->projectId() : context.workspace().projects.value(0)});
    context.afterShow([] { runAnimations(200); });
    return widget;
});

const Registrar newChat("NewChatView", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const SampleWorkspace& sample = context.workspace();
    // The project index defaults to 1, the second sample project. This comes first, so the session
    // and interface settings below apply to the new chat.
    c.notifier(uiProvider)->newChat(sample.projects.value(integer(spec, "project", 1)));
    applyUi(context, spec);
    // There is no thread yet, so attachments, phase and draft text are stored under the draft's
    // key.
    applySession(context, kDraftThreadId, spec);
    auto* view = new NewChatView(c);
    if (flag(spec, "withDocument"))
        view->chooseDocument(sample.documents.value(0));
    return view;
});

const Registrar fileDrop("FileDrop", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString threadId = threadOf(spec, context);
    addMessages(context, threadId, spec.value("messages", Json::array()));
    c.notifier(uiProvider)->openThread(threadId);
    auto* view = new ChatView(c, c.read(workspaceProvider)->threads().value(threadId));
    auto* drop = new FileDrop(c, view);
    if (flag(spec, "dragging"))
        context.afterShow([drop] {
            // The mime data can live on the stack because sendEvent delivers the event before it
            // returns; the event only points to the data. A posted event would outlive it.
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/perizia.pdf"))});
            QDragEnterEvent enter(QPoint(drop->width() / 2, drop->height() / 2), Qt::CopyAction, &mime,
                                  Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(drop, &enter);
        });
    return drop;
});

// The overlay over a chat, as the shell lays it over the window.
class OverlayHost : public QWidget {
public:
    // Only the view below goes into the layout. The overlay is made a plain child and raised, so
    // it covers the view instead of being placed under it in the column.
    OverlayHost(QWidget* below, WhatsappPairingOverlay* overlay) : overlay_(overlay)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(below);
        overlay_->setParent(this);
        overlay_->raise();
    }

protected:
    // The overlay is outside the layout, so nothing else here gives it a size; without this it
    // would not follow the window.
    void resizeEvent(QResizeEvent*) override { overlay_->setGeometry(rect()); }

private:
    // Owned through the Qt parent set in the constructor, so it is not deleted here.
    WhatsappPairingOverlay* overlay_;
};

const Registrar pairing("WhatsappPairingOverlay", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString threadId = threadOf(spec, context);
    addMessages(context, threadId, spec.value("messages", Json::array()));
    auto* view = new ChatView(c, c.read(workspaceProvider)->threads().value(threadId));
    // Created without a parent; OverlayHost adopts it below.
    auto* overlay = new WhatsappPairingOverlay(nullptr, context.l10nPtr());
    // A missing "qr" or "message" is passed as no value, which is kept apart from an empty string.
    overlay->showPairing(spec.contains("qr") ? std::optional<QString>(str(spec, "qr")) : std::nullopt,
                         spec.contains("message") ? std::optional<QString>(str(spec, "message")) : std::nullopt);
    return new OverlayHost(view, overlay);
});

} // namespace
} // namespace quillory::gallery
