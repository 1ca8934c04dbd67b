#pragma once

#include "core/async/async.h"
#include "core/state/providers.h"
#include "features/agent/domain/agent_attachment.h"
#include "features/agent/domain/agent_event.h"
#include "features/document/model/quill_document.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillory {

class AppLocalizations;
class ChatClock;
class ChatTranscript;
class RunningTurn;
class TurnSurface;

// The tool side of a thread as a turn sees it: the thread's documents and
// attachments for one turn.
class TurnToolHost {
public:
    virtual ~TurnToolHost() = default;
    // The thread's bound document, or null.
    virtual DocumentPtr activeDocument() const = 0;
};

// Carries out one turn's tool calls (card, approval, run, report).
class TurnToolRunner {
public:
    virtual ~TurnToolRunner() = default;
    virtual Task<> run(AgentToolCall call) = 0;
};

// The pending approval cards of one thread.
class TurnApprovals {
public:
    virtual ~TurnApprovals() = default;
    virtual QStringList pendingIds() const = 0;
    // An id that is no longer pending is ignored.
    virtual void resolve(const QString& approvalId, bool approved, bool expired) = 0;
};

// Makes the tool objects of threads and turns.
class TurnTools {
public:
    virtual ~TurnTools() = default;
    // outcome(title, "approved" | "rejected" | "expired") for the session log.
    using ApprovalOutcome = std::function<void(const QString& title, const QString& outcome)>;
    virtual std::shared_ptr<TurnApprovals> approvals(const QString& threadId, std::shared_ptr<ChatTranscript> chat,
        std::shared_ptr<ChatClock> clock, ApprovalOutcome onOutcome) = 0;
    // attachments: the session's attachments of the turn in flight, read when needed.
    virtual std::shared_ptr<TurnToolHost> host(const QString& threadId,
        std::function<QList<AgentAttachment>()> attachments) = 0;
    // The one-line title of a tool call (cards, progress steps).
    virtual QString describe(const AppLocalizations& l10n, const AgentToolCall& call) const = 0;
    virtual std::shared_ptr<TurnToolRunner> runner(std::shared_ptr<TurnSurface> surface,
        std::shared_ptr<ChatClock> clock, std::shared_ptr<TurnToolHost> host, std::shared_ptr<RunningTurn> turn,
        std::shared_ptr<TurnApprovals> approvals) = 0;
};

// The tool objects of the application; tests override it.
extern const Provider<std::shared_ptr<TurnTools>> turnToolsProvider;

// The uploads of one thread's attachments to its case file.
class SessionUploads {
public:
    virtual ~SessionUploads() = default;
    virtual bool busy(const QString& threadId) const = 0;
    // Completes when every upload of the thread in flight now has settled.
    virtual Task<> settled(QString threadId) = 0;
    // Starts the upload of an attachment of the thread without waiting.
    virtual void start(const QString& threadId, const AgentAttachment& attachment) = 0;
};

// Null unless a test puts its own uploads in: the controller then uses each
// thread's case-file queue of its runtime session.
extern const Provider<std::shared_ptr<SessionUploads>> sessionUploadsProvider;

} // namespace quillory
