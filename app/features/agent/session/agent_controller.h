#pragma once

#include "core/async/async.h"
#include "core/json/json.h"
#include "core/state/state.h"
#include "features/agent/chat/chat_archive.h"
#include "features/agent/domain/agent_attachment.h"
#include "features/agent/domain/agent_event.h"
#include "features/agent/session/session_state.h"
#include "features/document/model/quill_document.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

struct AttachableFile;
class AgentClient;
class AppLocalizations;
class ChatCards;
class ChatClock;
class ChatTranscript;
class RunStream;
class RunningTurn;
class SessionUploads;
class SessionWorkspace;
class SnapshotStore;
class StreamedReply;
class TurnApprovals;
class TurnProgress;
class TurnToolHost;
class TurnToolRunner;
class TurnTools;

// The longest prompt (in characters) the session sends: the controller refuses
// a longer one with a note, and the chat view then keeps it in the field.
inline constexpr qsizetype kPromptLimit = 20000;

// The one owner of every chat thread's conversation with the agent: the
// published state (one SessionState per thread) and, per thread, a runtime
// session with its transcript, approvals and the turn in flight. Screens
// reach conversations only through this controller and its two providers.
class AgentController : public Notifier<Ptr<AgentState>>, public std::enable_shared_from_this<AgentController> {
public:
    AgentController();
    ~AgentController() override;

    // Starts reading the open thread's chat archive on a worker; another
    // thread's archive is read when the thread is used (its transcript asked
    // for, a prompt sent in it), and its transcript and turns come in as its
    // archive arrives. Reads nothing on this thread.
    Ptr<AgentState> build(Ref& ref) override;

    // --- turns ---

    // Sends a prompt in a thread; completes when the turn has ended, or at
    // once when the prompt is refused (blank, busy thread, attachments not
    // uploaded, too long).
    Task<> send(QString threadId, QString text);
    // Creates a thread from a first prompt and sends it.
    Task<> startChat(QString projectId, QString prompt, std::optional<QString> documentId = std::nullopt);
    // Stops the thread's running turn; nothing when none runs.
    void cancel(const QString& threadId);
    void resolveApproval(const QString& threadId, const QString& approvalId, bool approved);
    // Puts a document back to its version from before a finished turn; false
    // (and no change) when the turn's record, that version or the document is
    // gone, so the caller can tell the user nothing was undone.
    bool undoTurn(const QString& threadId, const QString& turnId, const QString& documentId);
    // Stops, forgets and deletes a thread.
    void deleteChat(const QString& threadId);
    // Shows a page (from 1) of a document in the thread's preview tab.
    void revealPage(const QString& threadId, const QString& documentId, int page);

    // --- attachments ---

    // The files chosen in the open-files dialog, added to the thread; the
    // report of those left out (empty when the dialog is cancelled).
    LeftOut pickAttachments(const QString& threadId);
    // Adds the files within the thread's limits and, unless the thread is
    // the new-chat draft, uploads each to its case file one after another.
    LeftOut addFiles(const QString& threadId, const QList<AttachableFile>& files);
    // Takes the attachment off the thread at once; its upload is skipped or
    // undone, and a file this process added to the case file is deleted there.
    void removeAttachment(const QString& threadId, const AgentAttachment& attachment);

    // --- conversations ---

    // The thread's transcript (its session is made on first use).
    std::shared_ptr<ChatTranscript> chatFor(const QString& threadId);
    // Empties the transcript of a thread that is not busy and resets its state.
    void clearConversation(const QString& threadId);
    // Writes every chat archive now; a thread whose archive is not in place
    // yet only when something came since, put after its archive.
    void flush();
    // Whether the thread's archive is not in place yet: not used so far, or
    // being read; its transcript is then empty or holds only what came since
    // the start.
    bool restoring(const QString& threadId) const { return restoring_.contains(threadId); }
    // Whether an archive that was asked for is still being read.
    bool restoring() const { return readerRunning_; }
    // Whether the thread's archive is read from its end and its latest
    // messages (and all its turns) are in place while the earlier ones are
    // still being read: the transcript then shows its bottom, and a prompt
    // sent meanwhile still waits for the whole conversation.
    bool restoringEarlier(const QString& threadId) const;
    // How many of an archive's last messages are read before the others.
    static constexpr int kLatestMessages = ChatArchive::kLatestMessages;

    // --- for the attachment operations and the tools ---

    Ptr<SessionState> sessionState(const QString& threadId) const;
    // Replaces one thread's state.
    void updateSession(const QString& threadId, const std::function<Ptr<SessionState>(const SessionState&)>& fn);
    // A session log entry; data: null for none, a string as is, else indented JSON.
    void log(const QString& threadId, const QString& kind, const QString& message, const Json& data = nullptr);
    // Adds a card to a thread's transcript (unknown types logged and skipped;
    // page cards without a snapshot pinned to a stored version).
    void addComponent(const QString& threadId, const QString& type, const Json& props,
        const DocumentPtr& fallback = nullptr);
    const AppLocalizations& l10n() const;
    const std::shared_ptr<ChatClock>& clock() const { return clock_; }
    // The thread's pending approvals (null when no tools are bound).
    std::shared_ptr<TurnApprovals> approvalsFor(const QString& threadId);
    // Whether a chat save of the thread is waiting for its quiet time.
    bool savePending(const QString& threadId) const;

    // The card types a transcript accepts: the card type table's names, in
    // its order.
    static const QStringList& cardTypes();

    struct Session;
    class Surface;
    class Attachments;

private:
    std::shared_ptr<Session> session(const QString& threadId);
    std::shared_ptr<Session> newSession(const QString& threadId);
    void watch(const QString& threadId, const std::shared_ptr<Session>& session);
    QHash<QString, Ptr<SessionState>> startRestore();
    void want(const QString& threadId);
    static Task<> readArchives(std::weak_ptr<AgentController> weak);
    // The messages before a thread's latest ones, read on a worker and put
    // in place.
    static Task<> readEarlier(std::weak_ptr<AgentController> weak, QString threadId,
                              std::shared_ptr<const ChatArchiveEarlier> earlier);
    void adoptReadState(LocalStore& reader);
    void raiseClock(const ChatArchiveContent& content);
    void fill(const QString& threadId, std::vector<ChatMessage> messages);
    void place(const QString& threadId, ChatArchiveContent content);
    void arrive(const QString& threadId, std::optional<ChatArchiveContent> content);
    // The archive's latest messages and its turns in place; false when they
    // are not wanted any more (nothing more of the archive is read then).
    bool arriveLatest(const QString& threadId, ChatArchiveLatest latest);
    void arriveEarlier(const QString& threadId, std::optional<std::vector<ChatMessage>> earlier,
                       const QString& failure);
    // The messages before the latest ones put before them (the clock already
    // raised above them); none: the archive turned out unreadable, and the
    // latest ones and its turns go.
    void placeEarlier(const QString& threadId, std::optional<std::vector<ChatMessage>> earlier);
    void stopRestoring(const QString& threadId);
    void scheduleSave(const QString& threadId);
    void armSave(const QString& threadId, std::int64_t delayMs);
    void saveChat(const QString& threadId);
    void fail(const QString& threadId, const QString& message);

    // The steps of send(), in order.
    struct Admission;
    struct TurnRun;
    // Lets the prompt into the thread, waiting while its attachments upload,
    // and puts it in the transcript; none when it is refused (blank, busy
    // thread, an attachment not uploaded, too long).
    Task<std::optional<Admission>> admit(QString threadId, QString prompt);
    // Begins the turn (the thread thinks from here on) and builds its
    // request, once the archive of a thread still being read is in place;
    // none when the turn was stopped or its thread deleted meanwhile.
    Task<std::optional<TurnRun>> buildRequest(QString threadId, Admission admitted);
    // Starts the turn's run, its reply and tool runner with it.
    void startRun(const QString& threadId, TurnRun& started);
    // After the run: ends and records the turn, unless it was stopped.
    void closeTurn(const QString& threadId, const TurnRun& ended);

    Task<> onEvent(QString threadId, AgentEvent event, std::shared_ptr<StreamedReply> reply,
        std::shared_ptr<TurnToolRunner> runner, std::shared_ptr<TurnToolHost> host, std::shared_ptr<RunningTurn> turn,
        std::shared_ptr<AgentClient> client);
    void onStatus(const QString& threadId, const AgentStatusEvent& event, const std::shared_ptr<RunningTurn>& turn);
    Task<> onToolCall(QString threadId, AgentToolCall call, std::shared_ptr<TurnToolRunner> runner,
        std::shared_ptr<AgentClient> client);
    Task<> submit(std::shared_ptr<AgentClient> client, QString threadId, AgentToolCall call, Json result);
    void finishTurn(const QString& threadId, const std::shared_ptr<RunningTurn>& turn);
    bool isLive(const QString& threadId, const std::shared_ptr<RunningTurn>& turn) const;
    void setPhase(const QString& threadId, AgentPhase phase, std::optional<QString> activity);
    ChatCards& cards();

    std::shared_ptr<SessionWorkspace> workspace() const;
    std::shared_ptr<TurnTools> tools() const;
    std::shared_ptr<SessionUploads> uploads() const;
    std::shared_ptr<SnapshotStore> snapshots() const;

    QHash<QString, std::shared_ptr<Session>> sessions_;
    QStringList order_; // thread ids in the order their sessions were made
    std::shared_ptr<ChatClock> clock_;
    std::unique_ptr<ChatCards> cards_;
    std::shared_ptr<ChatArchive> archive_;
    // Archives asked for and still to be read, the next first, on a worker
    // through a store of its own over the same folder (a store is one thread's).
    std::shared_ptr<LocalStore> reader_;
    QStringList toRead_;
    QString reading_; // the archive on the worker now, if any
    bool readerRunning_ = false;
    QSet<QString> restoring_; // not yet in place: not asked for, queued or being read
    QHash<QString, Completer<>> arrived_; // for sends that wait for an archive
    bool restoringQuietly_ = false;
    std::shared_ptr<Attachments> attachments_;
};

// The controller; kept alive for the whole run of the application.
extern const NotifierProvider<AgentController> agentProvider;

// One thread's SessionState; its readers hear only of that thread's changes.
extern const ProviderFamily<Ptr<SessionState>, QString> sessionProvider;

} // namespace quillory
