#pragma once

#include "core/async/async.h"
#include "core/json/json.h"
#include "core/state/app_exception.h"
#include "features/agent/data/agent_event_stream.h"
#include "features/agent/data/agent_request.h"
#include "features/agent/domain/agent_attachment.h"
#include "features/agent/domain/source_document.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace quillory {

class AppLocalizations;

// A reply of the service that is not a success, or an operation the
// unavailable client refuses; the message is the user's text.
class AgentServiceError : public AppException {
public:
    explicit AgentServiceError(const QString& message, int status = 0) : AppException(message), m_status(status) {}
    // The reply's HTTP status; 0 when no reply was involved.
    int status() const { return m_status; }

private:
    int m_status;
};

// The application's door to the hosted agent service for everything a
// conversation needs. Read it only through agentClientProvider.
class AgentClient {
public:
    virtual ~AgentClient() = default;

    // The run's events; nothing is sent until the stream is first read.
    // Never throws: every failure is one AgentFailure at the stream's end.
    virtual std::shared_ptr<AgentEventStream> run(AgentRequest request) = 0;

    // result: the tool result's JSON object.
    virtual Task<> submitToolResult(QString sessionId, QString callId, Json result) = 0;
    virtual Task<std::optional<AttachmentCard>> uploadAttachment(QString sessionId, AgentAttachment attachment) = 0;
    // A case file or attachment the service no longer has counts as deleted.
    virtual Task<> deleteAttachment(QString sessionId, QString serverName) = 0;
    virtual Task<> deleteCaseFile(QString sessionId) = 0;
    // name: a source's file name, or "sha256:" and its hash. None when the
    // service has no such page.
    virtual Task<std::optional<SourceDocument>> readSource(QString sessionId, QString name, int page, bool withFile) = 0;

    virtual QString displayName() const = 0;
    // Why the service cannot be used; none when it can.
    virtual std::optional<QString> reason() const = 0;

    // Ends the client: requests under way finish, later ones fail.
    virtual void close() {}
    // Ends the client and stops the requests under way too: their awaiters
    // get a closed HttpError.
    virtual void abort() { close(); }
};

// The user's text for a failed upload or a run whose handling failed.
QString describeFailure(const AppLocalizations& l10n, const std::exception& error);
QString describeFailure(const AppLocalizations& l10n, const std::exception_ptr& error);

} // namespace quillory
