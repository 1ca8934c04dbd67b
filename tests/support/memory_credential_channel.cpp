#include "support/memory_credential_channel.h"

#include <QRegularExpression>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace quillory::testing {

bool MemoryCredentialChannel::validName(const QVariant& name)
{
    static const QRegularExpression pattern(QStringLiteral("^jelvor\\.[a-z0-9._-]*$"));
    if (name.typeId() != QMetaType::QString)
        return false;
    const QString text = name.toString();
    return text.size() <= 80 && pattern.match(text).hasMatch();
}

QCoro::Task<QVariant> MemoryCredentialChannel::invoke(QString method, QVariantMap arguments)
{
    // Channel replies always come later, never inside the call.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const QVariant name = arguments.value(QString::fromLatin1("key"));
    calls.append(method + QLatin1Char(' ') + name.toString());
    if (!validName(name))
        throw CredentialChannelError(QString::fromLatin1("invalid"), QString::fromLatin1("bad entry name"));
    const QString key = name.toString();
    if (method == QLatin1String("readCredential")) {
        if (failReads)
            throw CredentialChannelError(QString::fromLatin1("vault"), QString::fromLatin1("vault unavailable"));
        if (!entries.contains(key))
            co_return QVariant();
        if (key == corruptReadsOf)
            co_return QVariant(entries.value(key) + QString::fromLatin1("x"));
        co_return QVariant(entries.value(key));
    }
    if (method == QLatin1String("writeCredential")) {
        const QVariant value = arguments.value(QString::fromLatin1("value"));
        if (value.typeId() != QMetaType::QString || value.toString().toUtf8().size() > 2560)
            throw CredentialChannelError(QString::fromLatin1("invalid"), QString::fromLatin1("bad value"));
        if (failWrites)
            throw CredentialChannelError(QString::fromLatin1("vault"), QString::fromLatin1("vault unavailable"));
        entries.insert(key, value.toString());
        co_return QVariant();
    }
    throw CredentialChannelError(QString::fromLatin1("invalid"), QString::fromLatin1("unknown method"));
}

} // namespace quillory::testing
