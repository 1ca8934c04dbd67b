/*
 * Runs the same credentials over the real channel instead of the in-memory one. Each call goes
 * from the application's end of a messenger pair to the runner's host, which answers from a vault
 * in memory, and errors come back along the same path. This covers what the in-memory channel
 * cannot: the encoding of values and the error codes on their way across.
 */
#include "access_fixture.h"
#include "features/access/desktop_credentials.h"
#include "features/access/engine_credential_channel.h"

#include "memory_credential_vault.h"
#include "window_channel_host.h"

using namespace quillory;
using namespace quillory::testing;

namespace {

// The application's credentials over the real channel, served in-process by
// the runner's channel host with an in-memory vault.
class EngineCredentialChannelTest : public AccessTest {
protected:
    // Declared first, because the host and the channel are each built on one end of it.
    engine::LocalMessengerPair pair;
    std::shared_ptr<runner::MemoryCredentialVault> vault = std::make_shared<runner::MemoryCredentialVault>();
    runner::WindowChannelHost host{pair.host(), vault, runner::WindowChannelHost::Execution::Inline};
    std::shared_ptr<EngineCredentialChannel> channel = std::make_shared<EngineCredentialChannel>(pair.app());
};

TEST_F(EngineCredentialChannelTest, CredentialsRoundTripThroughTheRunner)
{
    DesktopCredentials first(std::make_shared<SystemCredentialVault>(channel));
    awaitTask(first.initialize());
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(first.deviceId());
    // The è checks that text outside ASCII survives the way there and back.
    awaitTask(first.save(QStringLiteral("chiave-è"), true, true));

    DesktopCredentials second(std::make_shared<SystemCredentialVault>(channel));
    awaitTask(second.initialize());
    EXPECT_TRUE(second.ready());
    EXPECT_EQ(second.deviceId(), first.deviceId());
    EXPECT_EQ(second.key(), QStringLiteral("chiave-è"));
    EXPECT_TRUE(second.validated());
    EXPECT_TRUE(second.disclosure());
}

TEST_F(EngineCredentialChannelTest, RunnerErrorCodesArriveAsChannelErrors)
{
    SystemCredentialVault system(channel);
    try {
        // The runner's side refuses a name it does not know, although its vault is available.
        awaitTask(system.read(QStringLiteral("not-ours")));
        ADD_FAILURE();
    } catch (const CredentialChannelError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("invalid"));
    }
    vault->setUnavailable(true);
    try {
        awaitTask(system.write(QStringLiteral("jelvor.access.v1"), QStringLiteral("x")));
        ADD_FAILURE();
    } catch (const CredentialChannelError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("vault"));
    }
    // The same unavailable vault, seen one level up: the start does not throw but reports it
    // through its state.
    DesktopCredentials credentials(std::make_shared<SystemCredentialVault>(channel));
    awaitTask(credentials.initialize());
    EXPECT_TRUE(credentials.vaultUnavailable());
    EXPECT_FALSE(credentials.ready());
}

} // namespace
