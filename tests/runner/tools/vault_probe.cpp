// Makes one call of the application channel against the system vault, through
// the runner's real handler and worker, and prints the reply on one line:
//   success null | success string <hex of the UTF-8 bytes> | error <code> <message> | notImplemented
// Usage: vault_probe <method> <key> [<value as hex>]
// Each call is its own process, so every call meets the session bus named by
// its own environment.

#include "credential_vault.h"
#include "engine/method_channel.h"
#include "engine/window_channel.h"
#include "window_channel_host.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace quillory::engine;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vault_probe <method> <key> [<value as hex>]\n");
        return 2;
    }
    LocalMessengerPair pair;
    quillory::runner::WindowChannelHost host(pair.host(), quillory::runner::makeSystemCredentialVault());
    MethodChannel channel(pair.app(), window_channel::name);

    ValueMap args{{"key", argv[2]}};
    if (argc > 3)
        args.insert("value", QByteArray::fromHex(argv[3]).toStdString());
    channel.invokeMethod(argv[1], Value(args), [](const MethodReply& reply) {
        if (reply.isSuccess() && reply.value.isNull())
            std::printf("success null\n");
        else if (reply.isSuccess() && reply.value.isString())
            std::printf("success string %s\n", QByteArray::fromStdString(reply.value.toString()).toHex().constData());
        else if (reply.isSuccess())
            std::printf("success %s\n", reply.value.describe().c_str());
        else if (reply.isError())
            std::printf("error %s %s\n", reply.code.c_str(), reply.message.c_str());
        else
            std::printf("notImplemented\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
