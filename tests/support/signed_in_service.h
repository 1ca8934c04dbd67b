#pragma once

#include "features/access/desktop_credentials.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/memory_vault.h"
#include "support/service_double.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillory::testing {

// What a fixture talking to the agent's service needs first: a home folder of
// the test's own, the service double listening with the agent's routes, and
// credentials over a memory vault with a device id and an acknowledged key.
// The fixture's SetUp calls startService() (routes of its own go on after it)
// and its TearDown restoreHome().
class SignedInService {
protected:
    void startService(const QString& key = QStringLiteral("key-1"))
    {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        ASSERT_TRUE(service.listen());
        installAgentRoutes(service);
        credentials = std::make_unique<DesktopCredentials>(std::make_shared<MemoryVault>());
        awaitTask(credentials->initialize());
        awaitTask(credentials->save(key, true, true));
    }
    void restoreHome() { qputenv("HOME", savedHome); }

    QTemporaryDir home;
    QByteArray savedHome;
    ServiceDouble service;
    std::unique_ptr<DesktopCredentials> credentials;
};

} // namespace quillory::testing
