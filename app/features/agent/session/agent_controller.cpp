/*
 * Keeps the conversations of the agent: it restores archived messages, takes prompts, runs turns
 * against the agent's client and saves transcripts. A prompt goes through send(), which admits it,
 * builds the request, starts the run and closes the turn, while the run's events come back through
 * onEvent() and change the transcript, the state or the log. Runtime objects live in sessions_,
 * whereas what listeners see is a SessionState that updateSession() replaces as a whole. Archives
 * are read when a thread is used, latest messages first, and restoring_ names the threads whose
 * archive is not yet whole in memory. After a suspension the code looks again at the container,
 * the session's turn or the workspace, since a stop, a deletion or a shutdown may have come in
 * between.
 */
#include "features/agent/session/agent_controller.h"

#include "core/platform/debug_output.h"
#include "features/agent/attachments/attachment_operations.h"
#include "features/agent/attachments/attachment_picker.h"
#include "features/agent/chat/attachments_line.h"
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_message.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/chat/conversation_presentation.h"
#include "features/agent/data/agent_client.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/session/chat_preload.h"
#include "features/agent/session/conversation_history.h"
#include "features/agent/session/run_stream.h"
#include "features/agent/session/running_turn.h"
#include "features/agent/session/session_workspace.h"
#include "features/agent/session/streamed_reply.h"
#include "features/agent/session/turn_progress.h"
#include "features/agent/session/turn_surface.h"
#include "features/agent/session/turn_tools.h"
#include "features/agent/tools/tool_result.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/chat_thread.h"
#include "features/document/export/snapshot_store.h"
#include "l10n/card_types.h"
#include "l10n/l10n_provider.h"
#include "l10n/model_labels.h"

#include <QPointer>

#include <algorithm>
#include <span>

namespace quillory {

namespace {

// Holds attachments chosen before a chat exists; startChat() moves them to the new thread. watch()
// and saveChat() both skip this id, so its transcript is not archived.
const QString& kDraftThread = kDraftThreadId;
// Entries kept in a thread's log; the oldest make room for new ones.
constexpr qsizetype kLogLimit = 500;
// How long a transcript must stay unchanged before the timer saves it; flush() does not wait for
// it.
constexpr std::int64_t kSaveQuietMs = 300;

// Kinds whose own label is kept from the user. onStatus() still logs them, under a generic text,
// and lets that text become the activity when none is set yet.
bool isHiddenStatusKind(const QString& kind)
{
    return kind == QLatin1String("thinking") || kind == QLatin1String("tool_prep") ||
           kind == QLatin1String("context_trimmed");
}

} // namespace

// --- runtime session and turn surface ---

struct AgentController::Session {
    // Set once, in newSession(), and from then on refilled in place: views, surfaces and the save
    // connection hold this very object, so swapping it would leave them on a stale transcript.
    std::shared_ptr<ChatTranscript> chat;
    // Null when no turn tools could be read as the session was made; users of it test for that.
    std::shared_ptr<TurnApprovals> approvals;
    // Null outside a turn, and also in a turn that is still waiting for its thread's archive.
    std::shared_ptr<RunStream> run;
    // The running turn's own list. The tool host reads it here, because the list in the session
    // state is emptied as soon as the turn begins.
    QList<AgentAttachment> turnAttachments;
    // Marks which turn owns the session. A coroutine that resumes compares its own turn with this
    // pointer; a difference means that the turn was ended elsewhere and must not be closed again.
    std::shared_ptr<RunningTurn> turn;
    std::shared_ptr<TurnProgress> progress;
    std::shared_ptr<StreamedReply> reply;
    TimerHandle saveTimer;
    std::int64_t lastChangeMs = 0; // on the scheduler's clock
    CaseFileUploads uploads; // lives as long as the session: its fresh names too
    // While the messages before its archive's latest ones are still read:
    // how many of the archive's messages lead the transcript and of its
    // turns lead the turns, and whether the transcript changed while the
    // archive was not whole (it is saved once it is).
    bool earlierPending = false;
    // Both counts let placeEarlier() take the archive's part off the front again if the earlier
    // messages turn out to be unreadable, and let saveChat() avoid doubling the messages already
    // placed.
    int latestPlaced = 0;
    int turnsPlaced = 0;
    bool changedWhileRestoring = false;
};

// The attachment operations' view of the controller, and the controller's
// own uploads. Uploads in flight hold it weakly through the operations; once
// the controller is gone they report nothing.
class AgentController::Attachments final : public AttachmentHost,
                                          public SessionUploads,
                                          public std::enable_shared_from_this<AgentController::Attachments> {
public:
    explicit Attachments(std::weak_ptr<AgentController> controller) : controller_(std::move(controller)) {}

    // Reads the published state, not the Session, so asking creates no session. Without a
    // controller the list is empty.
    QList<AgentAttachment> attachments(const QString& threadId) const override
    {
        auto c = controller_.lock();
        return c ? c->sessionState(threadId)->attachments : QList<AgentAttachment>();
    }
    void setAttachments(const QString& threadId, QList<AgentAttachment> attachments) override
    {
        if (auto c = controller_.lock())
            c->updateSession(threadId, [&](const SessionState& s) { return s.copyWith({.attachments = attachments}); });
    }
    // Must return a reference in every case, hence orphan_ for when the controller is gone.
    // Otherwise the reference points into the Session, which session() creates if the thread has
    // none.
    CaseFileUploads& uploads(const QString& threadId) override
    {
        if (auto c = controller_.lock())
            return c->session(threadId)->uploads;
        return orphan_;
    }
    std::shared_ptr<AgentClient> client() override
    {
        auto c = controller_.lock();
        return c && c->mounted() ? c->ref().read(agentClientProvider) : nullptr;
    }
    // Uploads may finish after the container has gone and still ask for texts; Italian is used
    // then, as no provider can be read.
    Ptr<AppLocalizations> l10n() const override
    {
        auto c = controller_.lock();
        return c && c->mounted() ? c->ref().read(l10nProvider) : lookupAppLocalizations(QStringLiteral("it"));
    }
    void log(const QString& threadId, const QString& kind, const QString& message) override
    {
        if (auto c = controller_.lock())
            c->log(threadId, kind, message);
    }

    // Looks the session up without creating it: a thread with no session has no uploads and counts
    // as not busy.
    bool busy(const QString& threadId) const override
    {
        auto c = controller_.lock();
        auto s = c ? c->sessions_.value(threadId) : nullptr;
        return s && s->uploads.busy();
    }
    // The id is taken by value since the coroutine outlives the caller's string. Its local s keeps
    // the session, and with it the uploads being waited on, alive until they settle, even if the
    // controller goes meanwhile.
    Task<> settled(QString threadId) override
    {
        auto c = controller_.lock();
        auto s = c ? c->sessions_.value(threadId) : nullptr;
        if (!s)
            co_return;
        Task<> settling = s->uploads.settled();
        co_await std::move(settling);
    }
    // shared_from_this() requires that a shared_ptr owns this object, as build() arranges.
    void start(const QString& threadId, const AgentAttachment& attachment) override
    {
        attachments::upload(shared_from_this(), threadId, attachment);
    }

private:
    std::weak_ptr<AgentController> controller_;
    CaseFileUploads orphan_; // for an upload that outlived the controller
};

// What the tools of one turn see of the controller. It is tied to the turn and not just to the
// thread: once the session's turn is reset or replaced, live() turns false. The other calls test
// only that the controller still exists, and do nothing, or fall back to a default, when it does
// not.
class AgentController::Surface final : public TurnSurface {
public:
    Surface(std::weak_ptr<AgentController> controller, QString threadId, std::shared_ptr<RunningTurn> turn,
        std::shared_ptr<AgentClient> client, std::shared_ptr<ChatTranscript> chat)
        : controller_(std::move(controller)), threadId_(std::move(threadId)), turn_(std::move(turn)),
          client_(std::move(client)), chat_(std::move(chat))
    {
    }

    const QString& threadId() const override { return threadId_; }
    const std::shared_ptr<RunningTurn>& turn() const override { return turn_; }
    const std::shared_ptr<AgentClient>& client() const override { return client_; }

    void phase(AgentPhase phase, std::optional<QString> activity) override
    {
        if (auto c = controller_.lock())
            c->setPhase(threadId_, phase, std::move(activity));
    }
    const AppLocalizations& l10n() const override
    {
        if (auto c = controller_.lock())
            return c->l10n();
        return currentL10n();
    }
    // The local c keeps the controller alive until the result has been sent, because submit() logs
    // a failure on it. With the controller gone the result is dropped.
    Task<> reportJson(AgentToolCall call, Json result) override
    {
        auto c = controller_.lock();
        if (!c)
            co_return;
        Task<> sending = c->submit(client_, threadId_, std::move(call), std::move(result));
        co_await std::move(sending);
    }
    // Compares this surface's turn with the session's present one, so a surface of an earlier turn
    // stays dead even after a new turn has begun in the same thread.
    bool live() const override
    {
        auto c = controller_.lock();
        return c && c->isLive(threadId_, turn_);
    }
    void reveal(const QString& documentId, int page) override
    {
        if (auto c = controller_.lock())
            c->revealPage(threadId_, documentId, page);
    }
    void log(const QString& kind, const QString& message, const Json& data) override
    {
        if (auto c = controller_.lock())
            c->log(threadId_, kind, message, data);
    }
    std::shared_ptr<ChatTranscript> chat() const override { return chat_; }
    void addComponent(const QString& type, const Json& props, const DocumentPtr& fallback) override
    {
        if (auto c = controller_.lock())
            c->addComponent(threadId_, type, props, fallback);
    }

private:
    std::weak_ptr<AgentController> controller_;
    QString threadId_;
    std::shared_ptr<RunningTurn> turn_;
    std::shared_ptr<AgentClient> client_;
    std::shared_ptr<ChatTranscript> chat_;
};

// --- base ---

AgentController::AgentController() : clock_(std::make_shared<ChatClock>()) {}

AgentController::~AgentController() = default;

// Built at the first call and kept for the life of the program; the order is that of the card
// table.
const QStringList& AgentController::cardTypes()
{
    static const QStringList types = [] {
        QStringList names;
        for (const CardType& card : cardTypeTable())
            names << card.name.toString();
        return names;
    }();
    return types;
}

// The order matters: archive_ has to be set before startRestore(), which gives back an empty map
// when it is null. Without a local store the controller works as usual but reads and saves no
// chats.
Ptr<AgentState> AgentController::build(Ref& ref)
{
    std::weak_ptr<AgentController> weak = weak_from_this();
    ref.onDispose([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // A pending save is dropped, not written: the container is going away.
        // Each turn ends as a stop ends it, without a word: it leaves its
        // session first, so that its tools see it is over and neither report
        // nor reach for what goes with the container; then its run stops, and
        // a tool waiting for the user's answer is refused.
        for (const QString& id : self->order_) {
            // Needs no null test: each place here that inserts into sessions_ also appends the id
            // to order_.
            const auto& s = self->sessions_.value(id);
            s->saveTimer.cancel();
            s->turn.reset();
            // The field is emptied before stop() is called, because code waiting on the run may
            // resume inside that call and must find no run in the session.
            if (auto run = std::exchange(s->run, nullptr))
                run->stop();
            if (s->approvals) {
                // The ids are held in a list of their own, so that resolving one does not disturb
                // the loop over those still pending.
                const QStringList pending = s->approvals->pendingIds();
                for (const QString& approval : pending)
                    s->approvals->resolve(approval, false, false);
            }
            s->chat->dispose();
        }
        // Archives still to come are not read; a send waiting for one ends.
        self->toRead_.clear();
        self->restoring_.clear();
        self->arrived_.clear();
    });
    attachments_ = std::make_shared<Attachments>(weak);
    std::shared_ptr<LocalStore> store = ref.read(localStoreProvider);
    archive_ = store ? std::make_shared<ChatArchive>(store) : nullptr;
    return std::make_shared<const AgentState>(startRestore());
}

// Null once the container is gone, or when none is provided. Since either can come about during a
// suspension, coroutines ask again afterwards instead of keeping an earlier pointer.
std::shared_ptr<SessionWorkspace> AgentController::workspace() const
{
    return mounted() ? ref().read(sessionWorkspaceProvider) : nullptr;
}

std::shared_ptr<TurnTools> AgentController::tools() const
{
    return mounted() ? ref().read(turnToolsProvider) : nullptr;
}

// Uploads given by the provider take precedence; the controller's own serve when it gives none.
std::shared_ptr<SessionUploads> AgentController::uploads() const
{
    if (!mounted())
        return nullptr;
    if (auto given = ref().read(sessionUploadsProvider))
        return given;
    return attachments_;
}

std::shared_ptr<SnapshotStore> AgentController::snapshots() const
{
    return mounted() ? ref().read(snapshotStoreProvider) : nullptr;
}

// The reference is to an object the provider holds, so coroutines here call this anew after a
// suspension rather than carry the reference across it.
const AppLocalizations& AgentController::l10n() const
{
    if (!mounted())
        return currentL10n();
    return *ref().read(l10nProvider);
}

// Made at first use, with the same clock that restoring raises above the archived ids and stamps.
ChatCards& AgentController::cards()
{
    if (!cards_)
        cards_ = std::make_unique<ChatCards>(*clock_);
    return *cards_;
}

// Prepares the reading of archives and puts a preloaded chat in place. Its turns are returned for
// the first AgentState rather than passed to updateSession(), as build() has not yet produced a
// state that could be updated.
QHash<QString, Ptr<SessionState>> AgentController::startRestore()
{
    QHash<QString, Ptr<SessionState>> restored;
    if (!archive_)
        return restored;
    auto ws = ref().read(sessionWorkspaceProvider);
    const QStringList ids = ws ? ws->threadIds() : QStringList();
    archive_->deleteDroppedDemo(ids);
    const std::shared_ptr<LocalStore>& store = archive_->store();
    std::shared_ptr<PreloadedChat> preloaded = ref().read(chatPreloadProvider)->take(store->root());
    // This also covers a missing workspace, whose id list is empty, so ws needs no test further
    // down.
    if (ids.isEmpty())
        return restored;
    // Every archive waits on disk until its thread is used: a large
    // workspace keeps in memory only the conversations the user looks at.
    restoring_ = QSet<QString>(ids.begin(), ids.end());
    // A second store on the same root, for the worker's reads. What it learns about the files
    // reaches the application's store through adoptReadState().
    reader_ = std::make_shared<LocalStore>(store->root(), store->options());
    // remove() is test and action in one: a preloaded chat whose thread the workspace does not
    // list is ignored, and a listed one leaves the set because its content is already at hand.
    if (preloaded && restoring_.remove(preloaded->threadId)) {
        // Read before the shell was built: in place at once, for the first frame.
        const QString& id = preloaded->threadId;
        adoptReadState(*preloaded->readStore);
        if (preloaded->content) {
            raiseClock(*preloaded->content);
            // Counted before the next line moves the vector away, which would leave its size
            // unknown.
            const int placed = int(preloaded->content->messages.size());
            fill(id, std::move(preloaded->content->messages));
            if (!preloaded->content->turns.isEmpty()) {
                auto state = std::make_shared<SessionState>();
                state->turns = preloaded->content->turns;
                restored.insert(id, std::move(state));
            }
            if (std::shared_ptr<const ChatArchiveEarlier> earlier = std::move(preloaded->earlier)) {
                // Its latest messages only: the earlier ones follow from a worker.
                if (!earlier->highestId.isEmpty())
                    clock_->raiseCounterAbove(earlier->highestId);
                if (earlier->latestTime)
                    clock_->raiseStampTo(*earlier->latestTime);
                // The thread goes back among those being restored, because its archive is not
                // whole yet. saveChat() relies on this mark to join the file with what is on
                // screen instead of overwriting it with the latest messages alone.
                restoring_.insert(id);
                const std::shared_ptr<Session> s = sessions_.value(id);
                s->earlierPending = true;
                s->latestPlaced = placed;
                s->turnsPlaced = int(preloaded->content->turns.size());
                std::weak_ptr<AgentController> weak = weak_from_this();
                // Runs beside the reader loop and outside toRead_; want() leaves the thread alone
                // meanwhile because earlierPending is set.
                spawn(readEarlier(weak, id, std::move(earlier)), [id](std::exception_ptr error) {
                    debugLine(QStringLiteral("chat ") + id + QStringLiteral(" not restored: ") + errorText(error));
                });
            }
        }
    }
    // The open thread is what the first screen shows.
    if (const std::optional<QString> open = ws->activeThreadId())
        want(*open);
    return restored;
}

// Asks for a thread's archive to be read soon. It does nothing for a thread that is not waiting
// for one, that is being read now or when there is no reader, so it may be called at each use of a
// thread.
void AgentController::want(const QString& threadId)
{
    if (!restoring_.contains(threadId) || threadId == reading_ || !reader_)
        return;
    // Its latest messages are in place and the earlier ones on their way.
    if (const auto s = sessions_.value(threadId); s && s->earlierPending)
        return;
    // The thread used last is read next.
    toRead_.removeOne(threadId);
    // Removing first keeps an id from standing in the queue twice: with B, C waiting, a call for C
    // gives C, B.
    toRead_.prepend(threadId);
    if (readerRunning_)
        return;
    // Lets a single loop run at a time. The loop clears the flag when it finds the queue empty;
    // should it throw, the handler below clears it, or no later call could start reading again.
    readerRunning_ = true;
    std::weak_ptr<AgentController> weak = weak_from_this();
    spawn(readArchives(weak), [weak](std::exception_ptr error) {
        debugLine(QStringLiteral("chats not restored: ") + errorText(error));
        if (auto self = weak.lock()) {
            self->readerRunning_ = false;
            self->reading_.clear();
        }
    });
}

// Takes a weak pointer and holds a strong one only between suspensions, so that a long queue does
// not keep the controller alive.
Task<> AgentController::readArchives(std::weak_ptr<AgentController> weak)
{
    // One archive at a time, each put in place on its own turn of the event
    // loop: a stall of the interface thread is one transcript's, not all.
    for (;;) {
        QString id;
        std::shared_ptr<LocalStore> reader;
        {
            // The block ends the strong reference before the read is awaited. The worker then
            // needs just the reader and the id, both copied out here.
            auto self = weak.lock();
            if (!self)
                co_return;
            if (self->toRead_.isEmpty() || !self->mounted()) {
                self->readerRunning_ = false;
                co_return;
            }
            // Taken afresh in each round, so a thread asked for during the last read comes before
            // those that were waiting already.
            id = self->toRead_.takeFirst();
            self->reading_ = id;
            reader = self->reader_;
        }
        // Its latest messages first, for the screen; the earlier ones after,
        // still as this archive's read.
        std::optional<ChatArchiveLatest> latest;
        try {
            auto read = [reader, id] { return ChatArchive(reader).readLatest(id, kLatestMessages); };
            Task<std::optional<ChatArchiveLatest>> reading = inBackground(std::move(read));
            latest = co_await std::move(reading);
        } catch (...) {
            // The thread starts empty, as with an archive it cannot use; the others still come.
            debugLine(QStringLiteral("chat ") + id + QStringLiteral(" not read: ") + errorText(std::current_exception()));
        }
        auto self = weak.lock();
        if (!self)
            co_return;
        if (!self->mounted()) {
            self->reading_.clear();
            self->readerRunning_ = false;
            co_return;
        }
        // Either the read failed, or the archive is short enough to have come whole. Both end in
        // arrive(), a failed one without content.
        if (!latest || !latest->earlier) {
            self->reading_.clear();
            std::optional<ChatArchiveContent> content;
            if (latest)
                content = std::move(latest->content);
            self->arrive(id, std::move(content));
            continue;
        }
        // Fetched before latest is moved into arriveLatest(), and needed after it.
        std::shared_ptr<const ChatArchiveEarlier> earlier = latest->earlier;
        // False means the thread was cleared or deleted, so reading its earlier messages would be
        // wasted work.
        if (!self->arriveLatest(id, std::move(*latest))) {
            self->reading_.clear();
            continue;
        }
        self.reset();
        // reading_ keeps this id throughout, so a want() for the thread does not queue the same
        // archive again.
        Task<> reading = readEarlier(weak, id, std::move(earlier));
        co_await std::move(reading);
        self = weak.lock();
        if (!self)
            co_return;
        self->reading_.clear();
        if (!self->mounted()) {
            self->readerRunning_ = false;
            co_return;
        }
    }
}

// Builds the earlier messages on a worker and hands them to arriveEarlier(). A failure is passed
// on as well, as an empty optional with its text, because the thread must leave the restoring
// state either way and a waiting turn must be released.
Task<> AgentController::readEarlier(std::weak_ptr<AgentController> weak, QString threadId,
                                    std::shared_ptr<const ChatArchiveEarlier> earlier)
{
    std::optional<std::vector<ChatMessage>> messages;
    // Their ids and stamps on a clock of the worker's: the interface thread
    // only raises its own to it.
    ChatClock seen(0);
    QString failure;
    try {
        auto read = [earlier] {
            // The worker fills a clock of its own and returns it with the messages, so going
            // through a long archive for its highest id does not hold up the interface thread and
            // clock_ is not touched from two threads.
            std::pair<std::vector<ChatMessage>, ChatClock> out{ChatArchive::earlierMessages(*earlier), ChatClock(0)};
            for (const ChatMessage& m : out.first) {
                out.second.raiseStampTo(m.createdAt);
                out.second.raiseCounterAbove(m.id());
            }
            return out;
        };
        Task<std::pair<std::vector<ChatMessage>, ChatClock>> reading = inBackground(std::move(read));
        std::pair<std::vector<ChatMessage>, ChatClock> result = co_await std::move(reading);
        messages = std::move(result.first);
        seen = result.second;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    earlier.reset();
    auto self = weak.lock();
    if (!self || !self->mounted())
        co_return;
    if (messages) {
        self->clock_->raiseStampTo(seen.lastStamp());
        // raiseCounterAbove() takes the id to stay above, hence one less: a worker's counter of 42
        // is passed as "41". At zero there is nothing to pass on, and one less would be negative.
        if (seen.counter() > 0)
            self->clock_->raiseCounterAbove(QString::number(seen.counter() - 1));
    }
    self->arriveEarlier(threadId, std::move(messages), failure);
}

void AgentController::adoptReadState(LocalStore& reader)
{
    // What a worker's store found (a newer format, a file it could not
    // read) holds for the application's store as well.
    archive_->store()->adoptReadState(reader);
    // The same reader serves one archive after another, so a notice left in it would be found
    // again with the next.
    if (reader.notices().value())
        reader.notices().clear();
}

// Turns count too, although they only add ids: buildRequest() takes turn ids from this same clock.
void AgentController::raiseClock(const ChatArchiveContent& content)
{
    // Ids and stamps handed out from now on stay above the archive's.
    for (const ChatMessage& m : content.messages) {
        clock_->raiseStampTo(m.createdAt);
        clock_->raiseCounterAbove(m.id());
    }
    for (const TurnRecord& t : content.turns)
        clock_->raiseCounterAbove(t.id);
}

// Places an archive's messages by what the session holds by now. With a and b archived and a
// prompt p already on screen, the transcript becomes a, b, p. That last case is deliberately not
// quiet: the change has to reach scheduleSave(), since the file lacks p.
void AgentController::fill(const QString& threadId, std::vector<ChatMessage> messages)
{
    std::shared_ptr<Session> s = sessions_.value(threadId);
    if (!s) {
        s = newSession(threadId);
        s->chat->replaceAll(std::move(messages));
        // Watching after filling: a restore writes nothing.
        watch(threadId, s);
        sessions_.insert(threadId, s);
        order_.append(threadId);
    } else if (s->chat->isEmpty()) {
        // Opened before its archive came: filled in place, still writing nothing.
        restoringQuietly_ = true;
        // The flag works because the change is reported while replaceAll() runs, on the same
        // thread; scheduleSave() then returns at once.
        s->chat->replaceAll(std::move(messages));
        restoringQuietly_ = false;
    } else {
        // What came since the start (a prompt and its turn) follows the
        // archive, and the whole is saved again.
        messages.insert(messages.end(), s->chat->messages().begin(), s->chat->messages().end());
        s->chat->replaceAll(std::move(messages));
    }
}

// Places a whole archive, messages first and then turns. Archived turns go before those finished
// since, which keeps the list in the order in which the turns ended.
void AgentController::place(const QString& threadId, ChatArchiveContent content)
{
    fill(threadId, std::move(content.messages));
    if (content.turns.isEmpty())
        return;
    // Turns finished since the start follow the archived ones.
    updateSession(threadId, [&](const SessionState& st) {
        QList<TurnRecord> turns = std::move(content.turns);
        turns.append(st.turns);
        return st.copyWith({.turns = std::move(turns)});
    });
}

// Ends the wait for an archive that came whole or could not be read. The thread leaves restoring_
// before anything is placed, so a save that follows writes the transcript plainly instead of
// reading the archive again.
void AgentController::arrive(const QString& threadId, std::optional<ChatArchiveContent> content)
{
    adoptReadState(*reader_);
    if (content)
        raiseClock(*content);
    // Cleared or deleted meanwhile: the late archive is not wanted.
    const bool wanted = restoring_.remove(threadId);
    // Taken out here but completed last: buildRequest() waits on it and reads the transcript when
    // it resumes, so the archive must be in place by then.
    const Completer<> done = arrived_.take(threadId);
    auto ws = workspace();
    std::shared_ptr<Session> s = sessions_.value(threadId);
    if (wanted && !content && s && !s->chat->isEmpty() && ws && ws->hasThread(threadId)) {
        // No archive: what came meanwhile, held back until now, is saved.
        scheduleSave(threadId);
    } else if (wanted && content && ws && ws->hasThread(threadId)) {
        place(threadId, std::move(*content));
    }
    done.complete();
}

// Puts the latest messages on screen and says whether the earlier ones are still wanted. On true
// the thread stays in restoring_ until arriveEarlier() takes it out; on false nothing of the
// archive has been placed.
bool AgentController::arriveLatest(const QString& threadId, ChatArchiveLatest latest)
{
    adoptReadState(*reader_);
    raiseClock(latest.content);
    // Ids and stamps handed out before the earlier messages are read stay
    // above theirs as well.
    if (const ChatArchiveEarlier& earlier = *latest.earlier; !earlier.highestId.isEmpty())
        clock_->raiseCounterAbove(earlier.highestId);
    if (latest.earlier->latestTime)
        clock_->raiseStampTo(*latest.earlier->latestTime);
    if (!restoring_.contains(threadId))
        return false; // cleared or deleted meanwhile: the late archive is not wanted
    auto ws = workspace();
    if (!ws || !ws->hasThread(threadId)) {
        restoring_.remove(threadId);
        // A turn may be waiting for this archive. It is released even though the thread is gone,
        // finds that out itself and ends without sending.
        arrived_.take(threadId).complete();
        return false;
    }
    std::vector<ChatMessage>& messages = latest.content.messages;
    std::shared_ptr<Session> s = sessions_.value(threadId);
    const bool fresh = !s;
    if (fresh) {
        s = newSession(threadId);
        sessions_.insert(threadId, s);
        order_.append(threadId);
    }
    // Known before the transcript reports the messages, to whoever listens.
    s->earlierPending = true;
    // Both counts are read before the messages and turns are moved out below.
    s->latestPlaced = int(messages.size());
    s->turnsPlaced = int(latest.content.turns.size());
    if (fresh) {
        s->chat->replaceAll(std::move(messages));
        // Watching after filling: a restore writes nothing.
        watch(threadId, s);
    } else {
        // What came since the start follows the archive; it is saved once
        // the archive is whole, not before, so the file is never written
        // without its earlier messages.
        restoringQuietly_ = true;
        s->chat->prepend(std::move(messages));
        restoringQuietly_ = false;
    }
    if (!latest.content.turns.isEmpty()) {
        updateSession(threadId, [&](const SessionState& st) {
            QList<TurnRecord> turns = std::move(latest.content.turns);
            turns.append(st.turns);
            return st.copyWith({.turns = std::move(turns)});
        });
    }
    return true;
}

// Completes a transcript that shows only its latest messages. It acts once: the pending mark and
// the counts are cleared first, so a second call, for example after saveChat() has done the
// joining, changes nothing.
void AgentController::placeEarlier(const QString& threadId, std::optional<std::vector<ChatMessage>> earlier)
{
    std::shared_ptr<Session> s = sessions_.value(threadId);
    if (!s || !s->earlierPending)
        return;
    s->earlierPending = false;
    const int placed = std::exchange(s->latestPlaced, 0);
    const int turns = std::exchange(s->turnsPlaced, 0);
    restoringQuietly_ = true;
    // The clock was raised above these messages by whoever read them.
    if (earlier) {
        s->chat->prepend(std::move(*earlier));
    } else {
        // Unreadable after all: the thread holds none of the archive, as when
        // it is read whole, only what came since the start.
        const std::vector<ChatMessage>& now = s->chat->messages();
        // With 3 messages placed from the archive and 2 added since, the first 3 go and the 2
        // stay. The new vector is complete before replaceAll() gets it, which matters because now
        // refers to the transcript's own messages; std::min keeps the start within them if the
        // transcript has shrunk.
        s->chat->replaceAll(std::vector<ChatMessage>(now.begin() + std::min<std::size_t>(std::size_t(placed), now.size()), now.end()));
        if (turns > 0) {
            updateSession(threadId, [turns](const SessionState& st) {
                return st.copyWith({.turns = st.turns.mid(std::min<qsizetype>(turns, st.turns.size()))});
            });
        }
    }
    restoringQuietly_ = false;
}

// Ends a restore begun by arriveLatest() or startRestore(). Nothing is placed if the thread was
// cleared or deleted meanwhile, or if saveChat() joined the archive itself.
void AgentController::arriveEarlier(const QString& threadId, std::optional<std::vector<ChatMessage>> earlier,
                                    const QString& failure)
{
    adoptReadState(*reader_);
    const bool wanted = restoring_.remove(threadId);
    const Completer<> done = arrived_.take(threadId);
    auto ws = workspace();
    std::shared_ptr<Session> s = sessions_.value(threadId);
    if (wanted && s && s->earlierPending && ws && ws->hasThread(threadId)) {
        // Done before a save is scheduled, as that save writes the thread's archive anew.
        if (!earlier)
            archive_->setAsideUnreadable(threadId, failure);
        placeEarlier(threadId, std::move(earlier));
        // Changes made during the restore were only noted. They are saved now that the transcript
        // again holds what the file holds.
        if (std::exchange(s->changedWhileRestoring, false) && !s->chat->isEmpty())
            scheduleSave(threadId);
    }
    done.complete();
}

// Gives up a thread's archive. A read already under way is not interrupted; its result is dropped
// on arrival because the id is no longer in restoring_. A waiting turn is released, so callers
// should expect it to resume.
void AgentController::stopRestoring(const QString& threadId)
{
    if (!restoring_.remove(threadId))
        return;
    toRead_.removeAll(threadId);
    if (auto s = sessions_.value(threadId)) {
        s->earlierPending = false;
        s->latestPlaced = 0;
        s->turnsPlaced = 0;
        s->changedWhileRestoring = false;
    }
    arrived_.take(threadId).complete();
}

// Makes a session without storing or watching it. Callers do both themselves, because a restore
// has to fill the transcript before it is watched, or filling would cause a save.
std::shared_ptr<AgentController::Session> AgentController::newSession(const QString& threadId)
{
    auto s = std::make_shared<Session>();
    s->chat = std::make_shared<ChatTranscript>();
    if (auto t = tools()) {
        std::weak_ptr<AgentController> weak = weak_from_this();
        s->approvals = t->approvals(threadId, s->chat, clock_, [weak, threadId](const QString& title, const QString& outcome) {
            if (auto self = weak.lock())
                self->log(threadId, QStringLiteral("approval"), title, Json{{"status", json::toStd(outcome)}});
        });
    }
    return s;
}

// Gives the thread's session and creates an empty one if needed, so the result is not null. It
// does not ask for the archive; callers that need the conversation call want() as well.
std::shared_ptr<AgentController::Session> AgentController::session(const QString& threadId)
{
    if (auto existing = sessions_.value(threadId))
        return existing;
    auto s = newSession(threadId);
    watch(threadId, s);
    sessions_.insert(threadId, s);
    order_.append(threadId);
    return s;
}

// From here on a change of the transcript leads to a save. The transcript is also the connection's
// context, so the connection ends with it.
void AgentController::watch(const QString& threadId, const std::shared_ptr<Session>& s)
{
    if (threadId == kDraftThread)
        return;
    std::weak_ptr<AgentController> weak = weak_from_this();
    QObject::connect(s->chat.get(), &ChatTranscript::changed, s->chat.get(), [weak, threadId] {
        if (auto self = weak.lock())
            self->scheduleSave(threadId);
    });
}

// Callers get a state even after the container is gone, namely the initial one, and need no null
// test.
Ptr<SessionState> AgentController::sessionState(const QString& threadId) const
{
    if (!mounted())
        return SessionState::initial();
    return state()->of(threadId);
}

// The one way in which session state changes here. fn runs before the call returns, so lambdas may
// capture locals by reference and move from them. It must return a new state and not rely on
// changing the one it is given.
void AgentController::updateSession(const QString& threadId,
    const std::function<Ptr<SessionState>(const SessionState&)>& fn)
{
    if (!mounted())
        return;
    const Ptr<AgentState>& current = state();
    setState(current->with(threadId, fn(*current->of(threadId))));
}

// Text data is stored as it is, without JSON quotes; other values are stored as indented JSON, and
// null leaves the entry without data.
void AgentController::log(const QString& threadId, const QString& kind, const QString& message, const Json& data)
{
    AgentLogEntry entry{DateTime::now(), kind, message, std::nullopt};
    if (data.is_string())
        entry.data = json::toQString(data.get<std::string>());
    else if (!data.is_null())
        entry.data = json::dumpIndented(data);
    updateSession(threadId, [&entry](const SessionState& s) {
        QList<AgentLogEntry> next = s.log;
        next.append(std::move(entry));
        // With 501 entries one is removed from the front, which brings the list back to 500.
        if (next.size() > kLogLimit)
            next.remove(0, next.size() - kLogLimit);
        return s.copyWith({.log = std::move(next)});
    });
}

// The detail is emptied in every case, because it belonged to the activity being replaced.
void AgentController::setPhase(const QString& threadId, AgentPhase phase, std::optional<QString> activity)
{
    updateSession(threadId, [&](const SessionState& s) {
        return s.copyWith({.phase = phase, .activity = std::move(activity), .activityDetail = QString()});
    });
}

// True while just the latest messages are on screen; a thread of which nothing has been placed yet
// gives false.
bool AgentController::restoringEarlier(const QString& threadId) const
{
    const auto s = sessions_.value(threadId);
    return s && s->earlierPending && restoring_.contains(threadId);
}

bool AgentController::savePending(const QString& threadId) const
{
    auto s = sessions_.value(threadId);
    return s && s->saveTimer.isActive();
}

// Notes a change and makes sure a timer is running. It does nothing without an archive or while a
// restore fills the transcript.
void AgentController::scheduleSave(const QString& threadId)
{
    auto s = sessions_.value(threadId);
    if (!s || !archive_ || !mounted() || restoringQuietly_)
        return;
    // A change before the archive is whole is remembered, since saveChat() and arriveEarlier()
    // cannot tell from the messages alone whether something came after the archive.
    if (restoring_.contains(threadId))
        s->changedWhileRestoring = true;
    Scheduler& scheduler = ref().scheduler();
    s->lastChangeMs = scheduler.nowMs();
    // A streamed reply changes the transcript at every piece: the timer
    // started by the first change is moved on when it falls due, instead of
    // a timer replaced at each change.
    if (!s->saveTimer.isActive())
        armSave(threadId, kSaveQuietMs);
}

// The timer holds only a weak reference and looks the session up again when due, so a controller
// or session that has gone is left alone.
void AgentController::armSave(const QString& threadId, std::int64_t delayMs)
{
    auto s = sessions_.value(threadId);
    if (!s)
        return;
    std::weak_ptr<AgentController> weak = weak_from_this();
    s->saveTimer = ref().scheduler().start(delayMs, [weak, threadId] {
        auto self = weak.lock();
        if (!self || !self->mounted())
            return;
        auto session = self->sessions_.value(threadId);
        if (!session)
            return;
        // With changes at 0 and 200 ms, the timer due at 300 finds 100 ms of quiet and starts
        // again for the remaining 200, so the save comes at 500.
        const std::int64_t quietFor = self->ref().scheduler().nowMs() - session->lastChangeMs;
        if (quietFor < kSaveQuietMs)
            self->armSave(threadId, kSaveQuietMs - quietFor);
        else
            self->saveChat(threadId);
    });
}

// Writes a thread now, whatever the quiet time; the timer is cancelled since its work is done
// here. Drafts and threads the workspace no longer has are not written, which keeps a late save
// from bringing back a deleted chat's file.
void AgentController::saveChat(const QString& threadId)
{
    auto s = sessions_.value(threadId);
    if (s)
        s->saveTimer.cancel();
    if (!archive_ || !s || threadId == kDraftThread)
        return;
    auto ws = workspace();
    if (!ws || !ws->hasThread(threadId))
        return;
    Completer<> done;
    if (restoring_.contains(threadId)) {
        // Its archive is on disk as it was: nothing to write while nothing came.
        if (s->chat->isEmpty() || (s->earlierPending && !s->changedWhileRestoring))
            return;
        // What came since goes after the archive, which is read here rather
        // than written over: a save now (the save-now action, a quit) must not wait.
        std::optional<ChatArchiveContent> content = archive_->read(threadId);
        // From here on the archive counts as arrived. A queued read is dropped, and the result of
        // one under way is discarded because the id has left restoring_.
        toRead_.removeAll(threadId);
        restoring_.remove(threadId);
        done = arrived_.take(threadId);
        s->changedWhileRestoring = false;
        if (s->earlierPending) {
            // Its latest messages are in place: the ones before them join them.
            std::optional<std::vector<ChatMessage>> earlier;
            if (content) {
                raiseClock(*content);
                std::vector<ChatMessage>& all = content->messages;
                // The file holds the whole archive, but its last messages are already in the
                // transcript. With 120 in the file and 50 placed, the first 70 remain to be put in
                // front.
                all.resize(all.size() - std::min<std::size_t>(all.size(), std::size_t(s->latestPlaced)));
                earlier = std::move(all);
            }
            placeEarlier(threadId, std::move(earlier));
        } else if (content) {
            raiseClock(*content);
            place(threadId, std::move(*content));
            // Placing the archive before newer messages reports a change and may have started a
            // timer. The write below covers that change already.
            s->saveTimer.cancel();
        }
    }
    // Messages and turns are written together; turns come from the published state because the
    // transcript does not hold them.
    archive_->write(threadId, s->chat->messages(), sessionState(threadId)->turns);
    done.complete();
}

// Saves each session at once, without looking at whether a timer is pending. The loop runs over a
// copy, so it does not depend on order_ staying as it is.
void AgentController::flush()
{
    const QStringList ids = order_;
    for (const QString& id : ids)
        saveChat(id);
}

// May return an empty transcript whose archive is still being read. The caller can keep it, as the
// messages later appear in the same object.
std::shared_ptr<ChatTranscript> AgentController::chatFor(const QString& threadId)
{
    want(threadId);
    return session(threadId)->chat;
}

std::shared_ptr<TurnApprovals> AgentController::approvalsFor(const QString& threadId)
{
    return session(threadId)->approvals;
}

// Refused while the thread is busy, since a running turn would go on adding to the emptied
// transcript. The restoring mark is read before stopRestoring() removes it. The extra save is
// needed because clearing a transcript that was still empty need not report a change, while the
// file on disk is full.
void AgentController::clearConversation(const QString& threadId)
{
    if (sessionState(threadId)->busy())
        return;
    // The archive still being read is not wanted any more: the empty one
    // is written over it, also when nothing was on screen to clear.
    const bool early = restoring(threadId);
    stopRestoring(threadId);
    session(threadId)->chat->clear();
    updateSession(threadId, [](const SessionState&) { return SessionState::initial(); });
    if (early)
        scheduleSave(threadId);
}

// --- turns ---

bool AgentController::isLive(const QString& threadId, const std::shared_ptr<RunningTurn>& turn) const
{
    // A null turn is not live. Without that test it would equal the empty turn of an idle session.
    auto s = sessions_.value(threadId);
    return s && turn && s->turn == turn;
}

// Shows, logs and publishes a failure. The error phase outlasts the turn: closeTurn() reads it to
// mark the progress as failed and then leaves it in place.
void AgentController::fail(const QString& threadId, const QString& message)
{
    session(threadId)->chat->add(cards().failure(message));
    log(threadId, QStringLiteral("error"), message);
    updateSession(threadId, [&](const SessionState& s) {
        return s.copyWith({.phase = AgentPhase::error, .activity = noText(), .error = message});
    });
}

void AgentController::addComponent(const QString& threadId, const QString& type, const Json& props,
    const DocumentPtr& fallback)
{
    const AppLocalizations& texts = l10n();
    // A card type that is not in the table gets a log entry and no card, so one unknown component
    // does not end the turn.
    const CardType* card = findCardType(type);
    if (!card) {
        log(threadId, QStringLiteral("error"), texts.unknownComponent(type), props);
        return;
    }
    Json data = props.is_object() ? props : Json::object();
    // Such a card refers to a stored version, so that later edits do not change what it shows. A
    // document named in the props takes the place of the fallback; if the workspace lacks it, no
    // snapshot is added rather than one of another document.
    if (card->pinsVersion && !data.contains("snapshot")) {
        DocumentPtr document = fallback;
        if (data.contains("documentId") && data["documentId"].is_string()) {
            auto ws = workspace();
            document = ws ? ws->document(json::toQString(data["documentId"].get<std::string>())) : nullptr;
        }
        auto store = snapshots();
        if (document && store) {
            data["documentId"] = json::toStd(document->id());
            data["snapshot"] = json::toStd(store->put(document));
        }
    }
    session(threadId)->chat->add(cards().component(type, data));
    // Logs the props as they came, without the snapshot added above.
    log(threadId, QStringLiteral("ui"), ModelLabels(texts).componentLabel(type), props);
}

// A prompt let into its thread. The session is the one the prompt came to:
// a thread deleted while its uploads settle gets no new one from the turn.
struct AgentController::Admission {
    std::shared_ptr<Session> session;
    QString prompt;
    QList<AgentAttachment> attachments;
    QString promptId; // of the prompt's message in the transcript
    bool early = false; // the thread's archive was still being read
    QList<AgentTurn> history; // the conversation before the prompt, unless early
};

// A turn that has begun: what its run starts from and, once started, the
// run and the reply it streams into. Holding the run keeps its handler, and
// the tool runner in it, until the turn is closed.
struct AgentController::TurnRun {
    std::shared_ptr<Session> session;
    std::shared_ptr<TurnTools> toolSet;
    std::shared_ptr<TurnToolHost> host;
    std::shared_ptr<RunningTurn> turn;
    AgentRequest request;
    std::shared_ptr<StreamedReply> reply;
    std::shared_ptr<RunStream> run;
};

// Carries one prompt from its text to the end of its turn. An empty result from a step means that
// the step has already told the user or cleaned up what was needed, so there is nothing left to
// undo here. started stays in this coroutine's frame, which keeps the run alive until closeTurn().
Task<> AgentController::send(QString threadId, QString text)
{
    // Keeps the controller for every step, each of which may suspend.
    auto self = shared_from_this();
    Task<std::optional<Admission>> admitting = admit(threadId, text.trimmed());
    std::optional<Admission> admitted = co_await std::move(admitting);
    if (!admitted)
        co_return;
    Task<std::optional<TurnRun>> building = buildRequest(threadId, std::move(*admitted));
    std::optional<TurnRun> started = co_await std::move(building);
    if (!started)
        co_return;
    startRun(threadId, *started);
    Task<> running = started->run->done();
    co_await std::move(running);
    closeTurn(threadId, *started);
}

// Decides whether a prompt may start a turn, and adds it to the transcript. The busy test is made
// before and after waiting for uploads, because two prompts can both pass the first one and wait
// together.
Task<std::optional<AgentController::Admission>> AgentController::admit(QString threadId, QString prompt)
{
    if (prompt.isEmpty() || sessionState(threadId)->busy())
        co_return std::nullopt;
    // Read while the attachments settle: the turn needs the conversation.
    want(threadId);
    auto s = session(threadId);
    if (auto ws = workspace())
        ws->touchThread(threadId);

    if (auto up = uploads(); up && up->busy(threadId)) {
        const QString reading = ConversationPresentation::activity(l10n(), QStringLiteral("attachments"));
        // Just the activity text changes during the wait; the thinking phase is set by
        // buildRequest() once the turn exists.
        updateSession(threadId, [&](const SessionState& st) { return st.copyWith({.activity = reading}); });
        Task<> settling = up->settled(threadId);
        co_await std::move(settling);
        // Whichever prompt started a turn meanwhile wins; this one is dropped.
        if (!mounted() || sessionState(threadId)->busy())
            co_return std::nullopt;
    }

    // The attachments are read after the uploads have settled, so their statuses are the final
    // ones. The session, on the other hand, was taken before the wait.
    Admission admitted{.session = s, .prompt = prompt, .attachments = sessionState(threadId)->attachments};
    for (const AgentAttachment& a : admitted.attachments) {
        // An attachment with a path has to be uploaded before it can be used; one without a path
        // is let through. A single file that is not ready stops the prompt before it enters the
        // transcript.
        if (a.path() && a.status() != AttachmentStatus::ready) {
            fail(threadId, l10n().attachmentsNotUploaded());
            co_return std::nullopt;
        }
    }

    // A thread whose archive is still being read takes the prompt at once;
    // the turn waits for the archive, which goes before it, and for the
    // conversation it holds.
    admitted.early = restoring(threadId);
    // Taken before the prompt is added, so the history does not contain the prompt itself, which
    // the request carries separately.
    if (!admitted.early)
        admitted.history = recentConversation(s->chat->messages());
    QStringList names;
    for (const AgentAttachment& a : admitted.attachments)
        names << QStringLiteral("`") + a.name() + QStringLiteral("`");
    // The transcript's message also names the attachments, each in back quotes and separated by a
    // space, while admitted.prompt stays as typed for the request. The id is read before the
    // message is moved away; buildRequest() later finds the prompt by it.
    ChatMessage promptMessage = cards().prompt(AttachmentsLine::add(prompt, names.join(u' ')));
    admitted.promptId = promptMessage.id();
    s->chat->add(std::move(promptMessage));
    // Too long a prompt stays in the transcript, with the failure after it.
    if (prompt.size() > kPromptLimit) {
        fail(threadId, l10n().promptTooLong(int(prompt.size()), int(kPromptLimit)));
        co_return std::nullopt;
    }
    co_return admitted;
}

// Begins the turn and gathers what the run needs. The turn is put in the session before the
// possible wait for the archive, so that cancel() can find and end it. An empty result means it
// ended during that wait and its session has been tidied.
Task<std::optional<AgentController::TurnRun>> AgentController::buildRequest(QString threadId, Admission admitted)
{
    const std::shared_ptr<Session> s = admitted.session;
    std::weak_ptr<Session> weakSession = s;
    auto toolSet = tools();
    // The host reads the list when it asks, not now. The weak pointer keeps the callback from
    // holding the session, and a session that is gone gives an empty list.
    std::shared_ptr<TurnToolHost> host = toolSet ? toolSet->host(threadId, [weakSession] {
        auto live = weakSession.lock();
        return live ? live->turnAttachments : QList<AgentAttachment>();
    })
                                                 : nullptr;
    s->turnAttachments = admitted.attachments;

    auto turn = std::make_shared<RunningTurn>(clock_->id(u"turn"), admitted.prompt);
    s->turn = turn;
    s->progress = std::make_shared<TurnProgress>(s->chat, clock_);
    const QString reviewing = ConversationPresentation::activity(l10n(), QStringLiteral("thinking"));
    // The attachments now belong to the turn, so they leave the session state, and an earlier
    // error is cleared with them.
    updateSession(threadId, [&](const SessionState& st) {
        return st.copyWith({.phase = AgentPhase::thinking, .activity = reviewing, .activityDetail = QString(),
            .attachments = QList<AgentAttachment>(), .error = noText(), .startedAt = turn->startedAt()});
    });

    QList<AgentTurn> history = std::move(admitted.history);
    if (admitted.early) {
        // Asked again, because the archive may have arrived since admit() looked. Waiting then
        // would never end, as nothing would complete a completer created after the arrival.
        if (restoring(threadId)) {
            // The completer is created by this first access. Whoever ends the restore takes it out
            // of the map and completes it.
            Task<> arriving = arrived_[threadId].future();
            co_await std::move(arriving);
            if (!mounted() || s->turn != turn)
                co_return std::nullopt; // stopped meanwhile: cancel() has ended the turn
        }
        if (auto ws = workspace(); !ws || !ws->hasThread(threadId)) {
            // Deleted meanwhile: nothing is sent for a thread that is gone.
            s->turn.reset();
            if (auto progress = std::exchange(s->progress, nullptr))
                progress->finish(QStringLiteral("rejected"));
            s->turnAttachments.clear();
            setPhase(threadId, AgentPhase::idle, std::nullopt);
            co_return std::nullopt;
        }
        // The history is what precedes the prompt once the archive is in front of it: with the
        // prompt at index 12, the first 12 messages are considered. A prompt that is no longer
        // found gives index -1, which becomes 0 and an empty history.
        const std::vector<ChatMessage>& now = s->chat->messages();
        const int at = s->chat->indexOf(admitted.promptId);
        history = recentConversation(std::span<const ChatMessage>(now).first(std::size_t(std::max(at, 0))));
    }

    AgentRequest request;
    request.sessionId = threadId;
    request.prompt = admitted.prompt;
    request.document = host ? host->activeDocument() : nullptr;
    request.attachments = admitted.attachments;
    request.history = history;
    // The viewer's page is sent only if the viewer shows the document of the request; otherwise
    // the number would refer to a different document.
    if (auto ws = workspace(); ws && request.document) {
        DocumentPtr active = ws->activeDocument();
        if (active && active->id() == request.document->id())
            request.currentPage = ws->viewerPage();
    }
    Json attachmentNames = Json::array();
    for (const AgentAttachment& a : admitted.attachments)
        attachmentNames.push_back(json::toStd(a.name()));
    Json data = Json::object();
    data["sessionId"] = json::toStd(threadId);
    data["document"] = request.document ? Json(json::toStd(request.document->metadata().title())) : Json(nullptr);
    data["currentPage"] = request.currentPage ? Json(*request.currentPage) : Json(nullptr);
    data["attachments"] = std::move(attachmentNames);
    data["history"] = history.size();
    log(threadId, QStringLiteral("request"), admitted.prompt, data);
    co_return TurnRun{.session = s, .toolSet = std::move(toolSet), .host = std::move(host), .turn = std::move(turn),
        .request = std::move(request)};
}

// Connects the client's stream to the session. The handlers outlive this call, so they own copies
// of what they use, but hold the controller weakly. Session and TurnRun both get the run, so
// cancel() can stop it while send() waits on it.
void AgentController::startRun(const QString& threadId, TurnRun& started)
{
    const std::shared_ptr<Session>& s = started.session;
    const std::shared_ptr<TurnToolHost> host = started.host;
    const std::shared_ptr<RunningTurn> turn = started.turn;
    std::shared_ptr<AgentClient> client = ref().read(agentClientProvider);
    auto surface = std::make_shared<Surface>(weak_from_this(), threadId, turn, client, s->chat);
    // Stays null without a tool set; a tool call then ends as an error in onToolCall(), which
    // still answers the agent.
    std::shared_ptr<TurnToolRunner> runner =
        started.toolSet ? started.toolSet->runner(surface, clock_, host, turn, s->approvals) : nullptr;

    std::weak_ptr<AgentController> weak = weak_from_this();
    // The log entry shows a clipped form as its message and keeps the full text as its data.
    auto reply = std::make_shared<StreamedReply>(s->chat, clock_, [weak, threadId](const QString& whole) {
        if (auto c = weak.lock())
            c->log(threadId, QStringLiteral("text"), clip(whole), Json(json::toStd(whole)));
    });
    s->reply = reply;
    started.reply = reply;

    auto run = std::make_shared<RunStream>(
        client->run(started.request),
        [weak, threadId, reply](std::exception_ptr error) {
            auto c = weak.lock();
            if (!c)
                return;
            // The reply is closed first, so the failure card stands after the text that had
            // already arrived.
            reply->close();
            c->fail(threadId, describeFailure(c->l10n(), error));
        },
        [weak, threadId, reply, runner, host, turn, client](AgentEvent event) -> Task<> {
            // This handler is a plain function that returns a task, not a coroutine itself: its
            // captures are copied into the parameters of onEvent(), so the task does not depend on
            // the handler staying alive. Without a controller it returns a task that ends at once.
            auto c = weak.lock();
            if (!c)
                return [] () -> Task<> { co_return; }();
            return c->onEvent(threadId, std::move(event), reply, runner, host, turn, client);
        });
    s->run = run;
    started.run = std::move(run);
}

// Ends a turn whose run came to its own end, failed or not. Comparing turns keeps it from touching
// a newer turn or repeating the work of cancel().
void AgentController::closeTurn(const QString& threadId, const TurnRun& ended)
{
    const std::shared_ptr<Session>& s = ended.session;
    if (!mounted() || s->turn != ended.turn)
        return; // cancelled: cancel() has ended the turn
    ended.reply->close();
    const bool failed = sessionState(threadId)->phase == AgentPhase::error;
    if (s->progress)
        s->progress->finish(failed ? QStringLiteral("error") : QStringLiteral("done"));
    // The session is free of the turn before finishTurn() adds the summaries, so what reacts to
    // those changes finds the turn over.
    s->progress.reset();
    s->reply.reset();
    s->turn.reset();
    s->run.reset();
    s->turnAttachments.clear();
    finishTurn(threadId, ended.turn);
    // Back to idle, unless the turn failed: the error is to stay visible until the next turn
    // begins.
    if (sessionState(threadId)->phase != AgentPhase::error)
        updateSession(threadId, [](const SessionState& st) {
            return st.copyWith({.phase = AgentPhase::idle, .activity = noText()});
        });
}

// Handles one event of the run. The parameters are values because the coroutine may be suspended
// in a tool call long after its caller's copies are gone, and self keeps the controller for the
// same time.
Task<> AgentController::onEvent(QString threadId, AgentEvent event, std::shared_ptr<StreamedReply> reply,
    std::shared_ptr<TurnToolRunner> runner, std::shared_ptr<TurnToolHost> host, std::shared_ptr<RunningTurn> turn,
    std::shared_ptr<AgentClient> client)
{
    auto self = shared_from_this();
    if (auto* text = std::get_if<AgentTextDelta>(&event)) {
        reply->add(text->text);
        co_return;
    }
    // Anything but text closes the reply: text after a card starts a new message.
    reply->close();
    if (auto* status = std::get_if<AgentStatusEvent>(&event)) {
        onStatus(threadId, *status, turn);
    } else if (auto* ui = std::get_if<AgentUiEvent>(&event)) {
        addComponent(threadId, ui->component, ui->props, host ? host->activeDocument() : nullptr);
    } else if (auto* evidence = std::get_if<AgentEvidenceEvent>(&event)) {
        addComponent(threadId, QStringLiteral("evidence"), evidence->audit);
    } else if (auto* call = std::get_if<AgentToolCall>(&event)) {
        // The task for this event does not end before the tool has run and its result, or its
        // failure, has been handed over.
        Task<> tool = onToolCall(threadId, *call, runner, client);
        co_await std::move(tool);
    } else if (std::holds_alternative<AgentDone>(event)) {
        log(threadId, QStringLiteral("done"), l10n().runFinished());
    } else if (auto* failure = std::get_if<AgentFailure>(&event)) {
        // The run is not stopped here. The error phase set by fail() tells closeTurn() how the
        // turn went.
        fail(threadId, failure->message);
    }
}

// A visible status replaces activity and detail. A hidden or quiet one changes nothing if an
// activity is already shown, and otherwise puts the generic text there, so the user is not left
// without a sign of work.
void AgentController::onStatus(const QString& threadId, const AgentStatusEvent& event,
    const std::shared_ptr<RunningTurn>& turn)
{
    const bool shown = !event.quiet && !isHiddenStatusKind(event.kind);
    const QString generic = ConversationPresentation::activity(l10n(), event.kind);
    updateSession(threadId, [&](const SessionState& s) {
        if (shown)
            return s.copyWith({.activity = event.label, .activityDetail = event.detail});
        if (s.activity)
            return s.copyWith({});
        return s.copyWith({.activity = generic});
    });
    auto s = session(threadId);
    if (shown && s->progress)
        s->progress->observe(event);
    Json data = Json::object();
    data["label"] = json::toStd(event.label);
    data["detail"] = json::toStd(event.detail);
    log(threadId, QStringLiteral("status"), shown ? event.label : generic, data);
    // A degraded notice is added to the chat once per turn and detail: the same detail sent twice
    // gives one note, a different one gives a second. This holds for quiet events too.
    if (event.kind == QLatin1String("degraded") && !event.detail.isEmpty() && turn &&
        !turn->degradedNotes().contains(event.detail)) {
        turn->degradedNotes().insert(event.detail);
        const QString title = ConversationPresentation::activity(l10n(), QStringLiteral("degraded"));
        s->chat->add(cards().note(QStringLiteral("**") + title + QStringLiteral("**\n\n") + event.detail));
    }
}

// Runs a tool and makes sure the agent hears of a crash. The normal result is not sent from here;
// this method reports only when the runner throws.
Task<> AgentController::onToolCall(QString threadId, AgentToolCall call, std::shared_ptr<TurnToolRunner> runner,
    std::shared_ptr<AgentClient> client)
{
    auto self = shared_from_this();
    auto toolSet = tools();
    // The call's id becomes part of the key, so two calls of the same tool are separate steps: id
    // 7 gives "operation:7".
    if (auto s = session(threadId); s->progress)
        s->progress->add(QStringLiteral("operation:") + call.id,
            toolSet ? toolSet->describe(l10n(), call) : call.name);
    // Carries the error text out of the handler, because C++ does not allow co_await inside a
    // catch block and the report has to be awaited.
    QString crash;
    try {
        if (!runner)
            throw StateError(QStringLiteral("no tool runner"));
        Task<> running = runner->run(call);
        co_await std::move(running);
        co_return;
    } catch (...) {
        auto error = std::current_exception();
        // A cancelled tool has not crashed: it is neither logged nor reported to the agent.
        if (isCancellation(error))
            co_return;
        crash = errorText(error);
    }
    debugLine(QStringLiteral("tool ") + call.name + QStringLiteral(" crashed: ") + crash + u'\n');
    Json data = Json::object();
    data["tool"] = json::toStd(call.name);
    data["error"] = json::toStd(crash);
    log(threadId, QStringLiteral("error"), l10n().toolFailedInternally(), data);
    // The summary goes to the agent: Italian whatever the locale.
    Json failed = ToolResult::failure(QStringLiteral("Errore interno dell'app: ") + crash).toJson();
    Task<> sending = submit(client, threadId, call, std::move(failed));
    co_await std::move(sending);
}

// Sends a tool's result and keeps a failure to itself: it is logged if the container is still
// there and not thrown on, so callers cannot tell from this call whether the result arrived.
Task<> AgentController::submit(std::shared_ptr<AgentClient> client, QString threadId, AgentToolCall call, Json result)
{
    auto self = shared_from_this();
    QString failure;
    try {
        Task<> sending = client->submitToolResult(threadId, call.id, std::move(result));
        co_await std::move(sending);
        co_return;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (mounted())
        log(threadId, QStringLiteral("error"), l10n().toolResultNotSent(), Json(json::toStd(failure)));
}

// Collects what the turn changed, for the chat and for undo; both closeTurn() and cancel() end
// here. If close() gives nothing, no summary, record or save follows.
void AgentController::finishTurn(const QString& threadId, const std::shared_ptr<RunningTurn>& turn)
{
    auto store = snapshots();
    // Gives the turn a key for each document version it asks about. With a snapshot store the
    // version is stored as well, which is what undoTurn() later looks up; without one there is
    // only the key, and nothing to go back to.
    std::optional<RunningTurn::Closed> closed = turn->close([store](const DocumentPtr& document) {
        return store ? store->put(document) : versionKey(*document);
    });
    if (!closed)
        return;
    for (const Json& summary : closed->summaries) {
        Json props = summary;
        props["threadId"] = json::toStd(threadId);
        addComponent(threadId, QStringLiteral("change_summary"), props);
    }
    updateSession(threadId, [&](const SessionState& s) {
        QList<TurnRecord> turns = s.turns;
        turns.append(closed->record);
        return s.copyWith({.turns = std::move(turns)});
    });
    // Asked for explicitly because the record lives in the session state: a turn without summaries
    // changes no transcript, so the watcher would not notice it.
    scheduleSave(threadId);
}

// Ends the running turn at the user's wish, with or without a run. Changes made so far are kept
// and recorded through finishTurn(), so they can still be undone. Without a turn the call does
// nothing and leaves no note, which lets deleteChat() call it freely.
void AgentController::cancel(const QString& threadId)
{
    auto s = sessions_.value(threadId);
    // A turn without its run yet waits for its thread's archive.
    if (!s || (!s->run && !s->turn))
        return;
    // The turn leaves the session before the run stops: the send() that
    // waits on the run resumes inside stop() and must see it is no longer its turn,
    // and the runner's surface is no longer live.
    auto run = std::exchange(s->run, nullptr);
    auto turn = std::exchange(s->turn, nullptr);
    auto reply = std::exchange(s->reply, nullptr);
    auto progress = std::exchange(s->progress, nullptr);
    if (run)
        run->stop();
    if (reply)
        reply->close();
    if (progress)
        progress->finish(QStringLiteral("rejected"));
    if (turn)
        finishTurn(threadId, turn);
    // Refused after the turn has left the session, so a tool that resumes on the refusal finds its
    // surface no longer live.
    if (s->approvals) {
        const QStringList pending = s->approvals->pendingIds();
        for (const QString& id : pending)
            s->approvals->resolve(id, false, false);
    }
    s->turnAttachments.clear();
    const AppLocalizations& texts = l10n();
    s->chat->add(cards().note(QStringLiteral("_") + texts.turnStopped() + QStringLiteral("._")));
    log(threadId, QStringLiteral("error"), texts.turnStoppedByUser());
    updateSession(threadId, [](const SessionState& st) {
        return st.copyWith({.phase = AgentPhase::idle, .activity = noText()});
    });
}

// An answer for a thread without a session is ignored; none is created for it.
void AgentController::resolveApproval(const QString& threadId, const QString& approvalId, bool approved)
{
    auto s = sessions_.value(threadId);
    if (s && s->approvals)
        s->approvals->resolve(approvalId, approved, false);
}

// Puts one document back to how it was before the given turn; other documents of that turn stay as
// they are. It returns false, with nothing changed, if the turn, its change to the document, the
// stored version or the document itself cannot be found.
bool AgentController::undoTurn(const QString& threadId, const QString& turnId, const QString& documentId)
{
    // Held for the whole method: record and change point into this state, and the log entry at the
    // end replaces the published one.
    const Ptr<SessionState> st = sessionState(threadId);
    const TurnRecord* record = nullptr;
    for (const TurnRecord& t : st->turns) {
        if (t.id == turnId) {
            record = &t;
            break;
        }
    }
    const TurnChange* change = record ? record->changeFor(documentId) : nullptr;
    auto store = snapshots();
    DocumentPtr version = change && store ? store->get(change->before) : nullptr;
    auto ws = workspace();
    if (!version || !ws || !ws->document(documentId))
        return false;
    const AppLocalizations& texts = l10n();
    ws->restore(version, texts.undoAgentTurn());
    log(threadId, QStringLiteral("result"), texts.turnReverted(version->metadata().title()));
    return true;
}

// Creates a thread for a prompt written before any thread existed, and sends it there. The result
// comes when the whole turn has ended, not when the chat opens.
Task<> AgentController::startChat(QString projectId, QString prompt, std::optional<QString> documentId)
{
    auto self = shared_from_this();
    auto ws = workspace();
    if (!ws)
        co_return;
    const QString threadId = ws->createThread(projectId, titleFromPrompt(prompt), documentId);
    // Copied before the draft is emptied. The new thread gets the list before the uploads start,
    // since they work on the attachments of the thread they are given.
    const QList<AgentAttachment> moved = sessionState(kDraftThread)->attachments;
    updateSession(kDraftThread, [](const SessionState& s) { return s.copyWith({.attachments = QList<AgentAttachment>()}); });
    updateSession(threadId, [&](const SessionState& s) { return s.copyWith({.attachments = moved}); });
    ws->openThread(threadId);
    // Started before send(), so that admit() can see the uploads as busy and wait for them instead
    // of refusing attachments that are not ready.
    if (auto up = uploads())
        for (const AgentAttachment& a : moved)
            up->start(threadId, a);
    Task<> sending = send(threadId, prompt);
    co_await std::move(sending);
}

// The order keeps the chat from being written again: cancel() adds a note and may start a save, so
// the timer is stopped after it, and the archive is removed after that. stopRestoring() makes an
// archive still being read count as unwanted.
void AgentController::deleteChat(const QString& threadId)
{
    cancel(threadId);
    stopRestoring(threadId);
    if (auto s = sessions_.value(threadId))
        s->saveTimer.cancel();
    if (archive_)
        archive_->remove(threadId);
    auto ws = workspace();
    if (ws)
        ws->deleteThread(threadId);
    std::shared_ptr<AgentClient> client = mounted() ? ref().read(agentClientProvider) : nullptr;
    // The deletion on the agent's side is not waited for. If it fails there is only a debug line,
    // and the chat stays deleted here.
    if (client)
        spawn(client->deleteCaseFile(threadId), [threadId](std::exception_ptr error) {
            debugLine(QStringLiteral("could not delete case file ") + threadId + QStringLiteral(": ") + errorText(error));
        });
}

// --- attachments ---

LeftOut AgentController::pickAttachments(const QString& threadId)
{
    // Once the container is gone nothing can be picked, and the empty result names no file as left
    // out.
    if (!mounted())
        return {};
    std::shared_ptr<AttachmentPicker> picker = ref().read(attachmentPickerProvider);
    return picker ? attachments::pick(attachments_, *picker, threadId) : LeftOut();
}

LeftOut AgentController::addFiles(const QString& threadId, const QList<AttachableFile>& files)
{
    return mounted() ? attachments::addFiles(attachments_, threadId, files) : LeftOut();
}

void AgentController::removeAttachment(const QString& threadId, const AgentAttachment& attachment)
{
    if (mounted())
        attachments::remove(attachments_, threadId, attachment);
}

// Opens the page in the thread's own preview. The panel is brought up only if that thread is the
// open one, so a turn working in the background does not disturb what the user is looking at.
void AgentController::revealPage(const QString& threadId, const QString& documentId, int page)
{
    auto ws = workspace();
    if (!ws)
        return;
    ws->openPreviewTab(threadId, documentId);
    ws->revealFor(documentId, page);
    if (ws->activeThreadId() == threadId)
        ws->showPreviewPanel();
}

// --- providers ---

const NotifierProvider<AgentController> agentProvider;

// Narrows the controller's state to one thread, so a listener depends on that thread's
// SessionState and not on the whole AgentState.
const ProviderFamily<Ptr<SessionState>, QString> sessionProvider([](Ref& ref, const QString& threadId) {
    return ref.watch(agentProvider.select([threadId](const Ptr<AgentState>& s) { return s->of(threadId); }));
});

} // namespace quillory
