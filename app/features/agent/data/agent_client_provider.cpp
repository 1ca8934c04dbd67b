#include "features/agent/data/agent_client_provider.h"

#include "features/access/access_texts.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/data/agent_server_config.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/data/unavailable_agent_client.h"
#include "features/workspace/review/document_review_providers.h"
#include "l10n/app_localizations.h"

namespace quillory {

const Provider<std::shared_ptr<AgentClient>> agentClientProvider([](Ref& ref) -> std::shared_ptr<AgentClient> {
    const AppLocalizations& l10n = currentL10n();
    const AccessTexts& texts = AccessTexts::of(l10n);
    std::optional<AgentServerConfig> config;
    try {
        config = AgentServerConfig::load(texts);
    } catch (const AgentConfigException& e) {
        return std::make_shared<UnavailableAgentClient>(e.message());
    }
    auto client = std::make_shared<HttpAgentClient>(
        *config, DesktopCredentials::instance(), []() -> const AppLocalizations& { return currentL10n(); });
    // Replaced, it lets the runs under way finish; ending with its container
    // (the program's end) it stops them: nobody is left to take the results.
    ProviderContainer* container = &ref.container();
    ref.onDispose([client, container] {
        if (container->isEnding())
            client->abort();
        else
            client->close();
    });
    return client;
});

std::vector<Override> agentServiceOverrides()
{
    return {documentReviewerProvider.overrideWith([](Ref& ref) -> std::shared_ptr<DocumentReviewer> {
        const std::shared_ptr<AgentClient> client = ref.watch(agentClientProvider);
        if (auto reviewer = std::dynamic_pointer_cast<HttpAgentClient>(client))
            return reviewer;
        throw DocumentReviewFailure(DocumentReviewFailure::noReviewer());
    })};
}

} // namespace quillory
