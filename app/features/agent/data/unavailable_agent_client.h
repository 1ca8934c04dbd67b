#pragma once

#include "features/agent/data/agent_client.h"

namespace quillory {

// Stands in for the service client when the service configuration cannot be
// loaded: a run fails with the reason, a source read fails with it, and
// everything else completes without effect.
class UnavailableAgentClient final : public AgentClient {
public:
    explicit UnavailableAgentClient(QString reason) : m_reason(std::move(reason)) {}

    std::shared_ptr<AgentEventStream> run(AgentRequest request) override;
    Task<> submitToolResult(QString sessionId, QString callId, Json result) override;
    Task<std::optional<AttachmentCard>> uploadAttachment(QString sessionId, AgentAttachment attachment) override;
    Task<> deleteAttachment(QString sessionId, QString serverName) override;
    Task<> deleteCaseFile(QString sessionId) override;
    Task<std::optional<SourceDocument>> readSource(QString sessionId, QString name, int page, bool withFile) override;

    // The same in both languages.
    QString displayName() const override { return QStringLiteral("Non collegato"); }
    std::optional<QString> reason() const override { return m_reason; }

private:
    QString m_reason;
};

} // namespace quillory
