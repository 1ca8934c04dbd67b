// Makes one call of the application channel against the system vault, through
// the runner's real handler and worker, and prints the reply on one line:
//   success null | success string <hex of the UTF-8 bytes> | error <code> <message> | notImplemented
// Usage: vault_probe <method> <key> [<value as hex>]
//        vault_probe --lines   (calls read from standard input, one a line)
// Each probe is its own process, so it meets the session bus named by its own
// environment.

#include "credential_vault.h"
#include "engine/method_channel.h"
#include "engine/window_channel.h"
#include "window_channel_host.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

using namespace quillory::engine;

namespace {

std::string describe(const MethodReply& reply)
{
    if (reply.isSuccess() && reply.value.isNull())
        return "success null";
    if (reply.isSuccess() && reply.value.isString())
        return "success string " + QByteArray::fromStdString(reply.value.toString()).toHex().toStdString();
    if (reply.isSuccess())
        return "success " + reply.value.describe();
    if (reply.isError())
        return "error " + reply.code + " " + reply.message;
    return "notImplemented";
}

// One call, waited for with the loop turning (the reply comes back from the worker).
std::string call(MethodChannel& channel, const std::string& method, const std::string& key, const char* hexValue)
{
    ValueMap args{{"key", key}};
    if (hexValue)
        args.insert("value", QByteArray::fromHex(hexValue).toStdString());
    std::optional<std::string> line;
    QEventLoop loop;
    channel.invokeMethod(method, Value(args), [&](const MethodReply& reply) {
        line = describe(reply);
        loop.quit();
    });
    if (!line)
        loop.exec();
    return *line;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || (argc < 3 && std::strcmp(argv[1], "--lines") != 0)) {
        std::fprintf(stderr, "usage: vault_probe <method> <key> [<value as hex>] | vault_probe --lines\n");
        return 2;
    }
    LocalMessengerPair pair;
    quillory::runner::WindowChannelHost host(pair.host(), quillory::runner::makeSystemCredentialVault());
    MethodChannel channel(pair.app(), window_channel::name);
    if (std::strcmp(argv[1], "--lines") != 0) {
        std::printf("%s\n", call(channel, argv[1], argv[2], argc > 3 ? argv[3] : nullptr).c_str());
        std::fflush(stdout);
        return 0;
    }
    // Several calls in one process, one line of standard input each
    // ("<method> <key> [<value as hex>]"), one answer line each, until the
    // input ends: what one copy of the program meets over time.
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::istringstream words(buffer);
        std::string method, key, hex;
        words >> method >> key >> hex;
        std::printf("%s\n", call(channel, method, key, hex.empty() ? nullptr : hex.c_str()).c_str());
        std::fflush(stdout);
    }
    return 0;
}
