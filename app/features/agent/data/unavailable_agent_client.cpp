#include "features/agent/data/unavailable_agent_client.h"

namespace quillory {

std::shared_ptr<AgentEventStream> UnavailableAgentClient::run(AgentRequest)
{
    return AgentEventStream::ofEvents({AgentFailure{m_reason}});
}

Task<> UnavailableAgentClient::submitToolResult(QString, QString, Json) { co_return; }

Task<std::optional<AttachmentCard>> UnavailableAgentClient::uploadAttachment(QString, AgentAttachment)
{
    co_return std::nullopt;
}

Task<> UnavailableAgentClient::deleteAttachment(QString, QString) { co_return; }

Task<> UnavailableAgentClient::deleteCaseFile(QString) { co_return; }

Task<std::optional<SourceDocument>> UnavailableAgentClient::readSource(QString, QString, int, bool)
{
    throw AgentServiceError(m_reason);
    co_return std::nullopt;
}

} // namespace quillory
