/*
 * Test fixtures that give each access test a temporary home folder and, in the derived fixture, a
 * listening service double with initialized credentials. The server file is the link between them:
 * its "url" entry holds the double's address.
 */
#pragma once

#include "core/json/json.h"
#include "features/access/credential_vault.h"
#include "features/access/desktop_credentials.h"
#include "support/await_task.h"
#include "support/kept_variable.h"
#include "support/memory_credential_channel.h"
#include "support/service_double.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace quillory::testing {

// A home folder of its own for every test, with no administrator address.
class AccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("USERPROFILE");
        qunsetenv("QUILLORY_URL");
    }

    QString home() const { return home_.path(); }
    QString serverFilePath() const { return home_.path() + QStringLiteral("/.quillory/server.json"); }

    void writeServerFile(const QByteArray& content) const
    {
        QDir().mkpath(home_.path() + QStringLiteral("/.quillory"));
        QFile f(serverFilePath());
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    void pointServerFileAt(const QUrl& url) const
    {
        writeServerFile(json::dumpBytes(Json{{"url", json::toStd(url.toString())}}));
    }
    std::optional<QByteArray> readServerFile() const
    {
        QFile f(serverFilePath());
        // A file that cannot be opened gives nullopt, which keeps it apart from an empty file.
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }

private:
    // These members are built before SetUp changes the variables, so they start out with the outer
    // values in place.
    KeptVariable savedHome_{"HOME"};
    KeptVariable savedProfile_{"USERPROFILE"};
    KeptVariable savedUrl_{"QUILLORY_URL"};
    QTemporaryDir home_;
};

// The service double listening, the administrator address pointing at it,
// and credentials ready over a memory channel of the system's vault.
class ServiceAccessTest : public AccessTest {
protected:
    void SetUp() override
    {
        // Runs first because the server file is written under the home folder it sets up.
        AccessTest::SetUp();
        // The double must be listening before its address is written to the file.
        ASSERT_TRUE(service.listen());
        pointServerFileAt(service.baseUrl());
        awaitTask(credentials.initialize());
        ASSERT_TRUE(credentials.ready());
    }

    ServiceDouble service;
    // Declared before credentials, whose initializer uses it; tests can reach the same channel the
    // vault works on.
    std::shared_ptr<MemoryCredentialChannel> channel = std::make_shared<MemoryCredentialChannel>();
    DesktopCredentials credentials{std::make_shared<SystemCredentialVault>(channel)};
};

// A port on 127.0.0.1 where nobody listens.
quint16 refusedPort();

} // namespace quillory::testing
