#include "features/agent/attachments/case_file_uploads.h"

#include "core/platform/debug_output.h"
#include "features/agent/data/agent_client.h"
#include "l10n/app_localizations.h"

namespace quillory {

namespace {

Completer<> completed()
{
    Completer<> done;
    done.complete();
    return done;
}

// Awaits a marker and swallows how it ended: the next job starts either way.
Task<> after(Completer<> previous)
{
    try {
        co_await previous.future();
    } catch (...) {
    }
}

} // namespace

// ---- lanes ------------------------------------------------------------------

UploadLanes::UploadLanes() : lanes_{completed(), completed()} {}

std::shared_ptr<UploadLanes> UploadLanes::application()
{
    static const std::shared_ptr<UploadLanes> lanes = std::make_shared<UploadLanes>();
    return lanes;
}

Task<> UploadLanes::bounded(std::function<Task<>()> work)
{
    const auto keep = shared_from_this();
    // The lanes take turns, whether or not the other one is idle.
    const std::size_t lane = counter_++ % lanes_.size();
    const Completer<> previous = lanes_[lane];
    const Completer<> mine;
    lanes_[lane] = mine;
    co_await after(previous);
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    mine.complete();
    if (failure)
        std::rethrow_exception(failure);
}

// ---- one thread's uploads -----------------------------------------------------

struct CaseFileUploads::State {
    std::shared_ptr<UploadLanes> lanes;
    QHash<std::uint64_t, const void*> jobs; // job -> the selection it uploads
    Completer<> chain = completed();
    QSet<const void*> cancelled;
    QSet<QString> freshNames;
    std::uint64_t nextJob = 0;

    bool hasJobFor(const void* selection) const
    {
        for (const void* job : jobs) {
            if (job == selection)
                return true;
        }
        return false;
    }
};

namespace {

using State = CaseFileUploads::State;

Task<> uploadOnce(std::shared_ptr<State> state, std::shared_ptr<AgentClient> client, QString threadId,
    AgentAttachment attachment, Ptr<AppLocalizations> l10n, CaseFileUploads::LogFunction log,
    CaseFileUploads::ChangeFunction change)
{
    const void* selection = attachment.selection();
    if (state->cancelled.contains(selection))
        co_return; // removed before its turn: the service is never asked
    std::optional<AttachmentCard> card;
    std::exception_ptr failure;
    try {
        card = co_await client->uploadAttachment(threadId, attachment);
    } catch (...) {
        failure = std::current_exception();
    }

    if (state->cancelled.contains(selection)) {
        // Removed while uploading: undo a new file, report nothing.
        if (failure) {
            log(describeFailure(*l10n, failure));
        } else if (card && card->isNew) {
            try {
                co_await client->deleteAttachment(threadId, card->name);
            } catch (...) {
                log(describeFailure(*l10n, std::current_exception()));
            }
        }
        co_return;
    }
    if (failure) {
        change(attachment.withStatus(AttachmentStatus::failed, std::nullopt, describeFailure(*l10n, failure)));
        co_return;
    }
    if (!card) {
        change(attachment); // no service: back to how it was
        co_return;
    }
    if (card->isNew)
        state->freshNames.insert(card->name);
    const QString summary = card->summary(*l10n);
    change(attachment.withStatus(card->readable ? AttachmentStatus::ready : AttachmentStatus::failed, card->name, summary));
    log(card->name + QStringLiteral(": ") + summary);
}

Task<> runJob(std::shared_ptr<State> state, Completer<> previous, Completer<> done, std::uint64_t job,
    std::function<Task<>()> work)
{
    co_await after(previous);
    try {
        co_await state->lanes->bounded(std::move(work));
    } catch (...) {
        debugLine(QStringLiteral("attachment upload: ") + errorText(std::current_exception()));
    }
    if (const void* selection = state->jobs.take(job))
        state->cancelled.remove(selection);
    done.complete();
}

Task<> waitFor(Completer<> marker)
{
    co_await after(std::move(marker));
}

} // namespace

CaseFileUploads::CaseFileUploads(std::shared_ptr<UploadLanes> lanes) : state_(std::make_shared<State>())
{
    state_->lanes = std::move(lanes);
}

void CaseFileUploads::upload(std::shared_ptr<AgentClient> client, QString threadId, AgentAttachment attachment,
    Ptr<AppLocalizations> l10n, LogFunction log, ChangeFunction change)
{
    change(attachment.withStatus(AttachmentStatus::uploading));
    // Set up before it runs: it is pending and the next one waits for it.
    const Completer<> previous = state_->chain;
    const Completer<> done;
    state_->chain = done;
    const std::uint64_t job = ++state_->nextJob;
    state_->jobs.insert(job, attachment.selection());
    auto work = [state = state_, client = std::move(client), threadId = std::move(threadId), attachment,
                    l10n = std::move(l10n), log = std::move(log), change = std::move(change)] {
        return uploadOnce(state, client, threadId, attachment, l10n, log, change);
    };
    spawn(runJob(state_, previous, done, job, std::move(work)), {});
}

void CaseFileUploads::cancel(const AgentAttachment& attachment)
{
    // Only a pending upload can be skipped or undone; the mark ends with it.
    if (state_->hasJobFor(attachment.selection()))
        state_->cancelled.insert(attachment.selection());
}

bool CaseFileUploads::release(const QString& serverName)
{
    return state_->freshNames.remove(serverName);
}

Task<> CaseFileUploads::settled() const
{
    // Uploads run in order: the last one started ends after all the others.
    return waitFor(state_->chain);
}

bool CaseFileUploads::busy() const
{
    return !state_->jobs.isEmpty();
}

const QSet<QString>& CaseFileUploads::freshNames() const
{
    return state_->freshNames;
}

} // namespace quillory
