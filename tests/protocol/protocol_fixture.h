#pragma once

#include "support/memory_vault.h"
#include "features/access/credential_vault.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/data/http_agent_client.h"
#include "l10n/app_localizations.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/service_double.h"

#include "support/qt_print.h"
#include "support/signed_in_service.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::testing {

// The service double with the agent's routes, credentials with a device id
// and an acknowledged key, and a client whose limits are short.
class ProtocolTest : public ::testing::Test, public SignedInService {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startService());
        credentials->setArea(QStringLiteral("document"));
        limits.runSilence = std::chrono::milliseconds(400);
        limits.sourceHead = std::chrono::milliseconds(400);
        limits.sourceBody = std::chrono::milliseconds(400);
        limits.reviewTotal = std::chrono::milliseconds(600);
    }

    void TearDown() override { restoreHome(); }

    // A base address with a path of its own: requests still go to the root.
    QUrl base() const { return QUrl(service.baseUrl().toString() + QStringLiteral("/api")); }

    std::shared_ptr<HttpAgentClient> makeClient(const QUrl& address)
    {
        return std::make_shared<HttpAgentClient>(AgentServerConfig(address, QStringLiteral("key-1")), *credentials,
            [this]() -> const AppLocalizations& { return *l10n; }, limits);
    }
    std::shared_ptr<HttpAgentClient> makeClient() { return makeClient(base()); }

    std::shared_ptr<const AppLocalizations> l10n = lookupAppLocalizations(QStringLiteral("it"));
    AgentClientLimits limits;
};

} // namespace quillory::testing
