#pragma once

#include "core/async/async.h"
#include "core/state/identity.h"
#include "features/agent/domain/agent_attachment.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace quillory {

class AgentClient;
class AppLocalizations;

// The application's two upload lanes: each upload, when its turn in its
// thread comes, takes the next lane in turn and starts when that lane's
// previous upload has ended (however it ended), so that at most two uploads
// are in flight across every thread.
class UploadLanes : public std::enable_shared_from_this<UploadLanes> {
public:
    UploadLanes();
    // The lanes shared by every thread of the application.
    static std::shared_ptr<UploadLanes> application();

    // Runs the work in its lane's turn; its failure is passed on to the
    // caller but never blocks the lane.
    Task<> bounded(std::function<Task<>()> work);

private:
    std::array<Completer<>, 2> lanes_;
    std::uint64_t counter_ = 0;
};

// One thread's upload queue to its case file on the service: uploads run
// strictly one after another in the order started, each through the shared
// lanes. Everything runs on the interface thread; outcomes arrive through
// the functions given to upload().
class CaseFileUploads {
public:
    using LogFunction = std::function<void(const QString&)>;
    using ChangeFunction = std::function<void(const AgentAttachment&)>;

    explicit CaseFileUploads(std::shared_ptr<UploadLanes> lanes = UploadLanes::application());

    // Reports the attachment as uploading at once, then uploads it after
    // the thread's earlier uploads. change gets the outcome (ready or failed
    // with the service's summary or the failure's user text, or the
    // attachment as given when no service is configured); log gets a line
    // about it. Nothing is reported for an attachment cancelled meanwhile; a
    // file that upload added anew is deleted from the case file again.
    void upload(std::shared_ptr<AgentClient> client, QString threadId, AgentAttachment attachment,
        Ptr<AppLocalizations> l10n, LogFunction log, ChangeFunction change);
    // Skips the attachment's upload when it has not run yet, or undoes it
    // when it is under way.
    void cancel(const AgentAttachment& attachment);
    // Whether this process added the case-file name as a new file; the name
    // is forgotten.
    bool release(const QString& serverName);
    // Completes when every upload pending at the time of the call has ended.
    Task<> settled() const;
    // Uploads started and not ended.
    bool busy() const;

    const QSet<QString>& freshNames() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace quillory
