#pragma once

#include "features/agent/data/agent_client.h"
#include "features/agent/data/agent_server_config.h"
#include "features/workspace/review/document_reviewer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace quillory {

class AppLocalizations;
class DesktopCredentials;

// The time limits of the service client; tests shorten them.
struct AgentClientLimits {
    std::chrono::milliseconds connect{10000};      // every request: opening the connection
    std::chrono::milliseconds runSilence{180000};  // a run's body: between two chunks
    std::chrono::milliseconds sourceHead{30000};   // a source read: the reply head...
    std::chrono::milliseconds sourceBody{30000};   // ...and then its whole body
    std::chrono::milliseconds reviewTotal{190000}; // a review: from sending to the end of the reply
};

// Largest attachment that is uploaded: 40 MiB.
inline constexpr qint64 kMaxUploadBytes = 41943040;

// The service client over HTTP(S). Every call shares one HTTP client; runs
// and reviews in flight keep it open after close(). Reviews run one at a
// time in the order they were asked for.
class HttpAgentClient final : public AgentClient, public DocumentReviewer {
public:
    using L10nSource = std::function<const AppLocalizations&()>;

    // l10n gives the localisation of the moment; every user text is made
    // when its failure happens.
    HttpAgentClient(AgentServerConfig config, DesktopCredentials& credentials, L10nSource l10n,
        AgentClientLimits limits = {});
    ~HttpAgentClient() override;

    std::shared_ptr<AgentEventStream> run(AgentRequest request) override;
    Task<> submitToolResult(QString sessionId, QString callId, Json result) override;
    Task<std::optional<AttachmentCard>> uploadAttachment(QString sessionId, AgentAttachment attachment) override;
    Task<> deleteAttachment(QString sessionId, QString serverName) override;
    Task<> deleteCaseFile(QString sessionId) override;
    Task<std::optional<SourceDocument>> readSource(QString sessionId, QString name, int page, bool withFile) override;
    Task<DocumentReview> reviewDocument(DocumentPtr document, std::optional<QByteArray> pdf) override;

    QString displayName() const override { return QStringLiteral("Quillory"); }
    std::optional<QString> reason() const override { return std::nullopt; }

    void close() override;
    void abort() override;

    const AgentServerConfig& config() const;
    // Runs and reviews under way.
    int inFlight() const;
    // Whether the shared HTTP client has been closed.
    bool isHttpClosed() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

// A session id or name as one URI component: everything but letters, digits
// and - _ . ! ~ * ' ( ) percent-encoded from its UTF-8 bytes.
QString encodeUriComponent(const QString& text);

} // namespace quillory
