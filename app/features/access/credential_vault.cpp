/*
 * Turns each vault read or write into one channel call whose argument map holds the entry's name
 * under "key". A failure reaches the caller as an exception from the awaited task, including the
 * one thrown when there is no channel.
 */
#include "features/access/credential_vault.h"

namespace quillory {

namespace {
std::shared_ptr<CredentialChannel>& processChannel()
{
    static std::shared_ptr<CredentialChannel> channel;
    return channel;
}
} // namespace

void setCredentialChannel(std::shared_ptr<CredentialChannel> channel)
{
    processChannel() = std::move(channel);
}

std::shared_ptr<CredentialChannel> credentialChannel()
{
    return processChannel();
}

SystemCredentialVault::SystemCredentialVault(std::shared_ptr<CredentialChannel> channel) : channel_(std::move(channel)) {}

std::shared_ptr<CredentialChannel> SystemCredentialVault::channel() const
{
    // A channel given to the constructor wins; otherwise the lookup happens at each call, so a
    // vault built before setCredentialChannel() works once that has run.
    auto channel = channel_ ? channel_ : credentialChannel();
    if (!channel)
        throw CredentialChannelError(QStringLiteral("vault"), QStringLiteral("no credential channel"));
    return channel;
}

// Braced temporaries inside co_await expressions trip GCC 12: locals here.
QCoro::Task<std::optional<QString>> SystemCredentialVault::read(QString name)
{
    // This copy keeps the channel alive through the wait even if another is set meanwhile.
    const auto ch = channel();
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("key"), name);
    const QVariant reply = co_await ch->invoke(QString::fromLatin1("readCredential"), arguments);
    if (reply.isNull())
        co_return std::nullopt;
    if (reply.typeId() != QMetaType::QString)
        throw CredentialChannelError(QString::fromLatin1("vault"), QString::fromLatin1("the reply is not a text"));
    co_return reply.toString();
}

QCoro::Task<void> SystemCredentialVault::write(QString name, QString text)
{
    const auto ch = channel();
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("key"), name);
    arguments.insert(QString::fromLatin1("value"), text);
    co_await ch->invoke(QString::fromLatin1("writeCredential"), arguments);
}

} // namespace quillory
