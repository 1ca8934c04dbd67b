/*
 * Turns a channel call into a reply in two steps that share nothing but the request. The check
 * either fills a request or answers at once, so a request that comes out of it holds a target with
 * a valid entry name and, for a write, a bounded value. The second step makes one vault call, maps
 * its status to a reply, wipes the plain text and logs failures.
 */
#include "credential_request.h"

#include "engine/window_channel.h"

#include <QDebug>

namespace quillory::runner {

using engine::MethodReply;
namespace wc = engine::window_channel;

namespace {
constexpr const char* missingArguments = "Missing credential arguments";
constexpr const char* invalidName = "Invalid credential name";
constexpr const char* invalidLength = "Invalid credential length";
// The texts the application knows from the Windows runner; the code "vault"
// is what it acts on.
constexpr const char* readFailed = "Windows credential store unavailable";
constexpr const char* writeFailed = "Windows credential write failed";
constexpr const char* deleteFailed = "Windows credential deletion failed";
} // namespace

std::variant<CredentialRequest, MethodReply> checkCredentialCall(const engine::MethodCall& call)
{
    if (!call.arguments.isMap())
        return MethodReply::error(wc::invalidCode, missingArguments);
    const engine::Value* key = call.arguments.find("key");
    if (!key || !key->isString() || !isValidCredentialName(key->toString()))
        return MethodReply::error(wc::invalidCode, invalidName);

    CredentialRequest request;
    // Built only after the name has passed, so the vault is never handed an unchecked target.
    request.target = std::string(credentialTargetPrefix) + key->toString();
    if (call.method == wc::readCredential) {
        request.operation = CredentialRequest::Operation::Read;
    } else if (call.method == wc::writeCredential) {
        const engine::Value* value = call.arguments.find("value");
        // Counts bytes, not characters: 2560 pass, 2561 do not. An empty string passes and is
        // stored as such.
        if (!value || !value->isString() || value->toString().size() > maxCredentialValueBytes)
            return MethodReply::error(wc::invalidCode, invalidLength);
        request.operation = CredentialRequest::Operation::Write;
        request.value = value->toString();
    } else if (call.method == wc::deleteCredential) {
        request.operation = CredentialRequest::Operation::Delete;
    } else {
        return MethodReply::notImplemented();
    }
    return request;
}

MethodReply performCredentialRequest(CredentialRequest& request, CredentialVault& vault)
{
    using Status = CredentialVault::Status;
    std::string detail;
    MethodReply reply;
    switch (request.operation) {
    case CredentialRequest::Operation::Read: {
        std::string value;
        const Status status = vault.read(request.target, value, detail);
        // A missing entry is a success with an empty value, so the application can tell it from a
        // vault that failed.
        if (status == Status::Ok)
            reply = MethodReply::success(engine::Value(value));
        else if (status == Status::NotFound)
            reply = MethodReply::success(engine::Value());
        else
            reply = MethodReply::error(wc::vaultCode, readFailed);
        // The reply has to be built first, since it takes its text from this string.
        engine::secureWipe(value);
        break;
    }
    case CredentialRequest::Operation::Write: {
        const Status status = vault.write(request.target, request.value, detail);
        reply = status == Status::Ok ? MethodReply::success(engine::Value())
                                     : MethodReply::error(wc::vaultCode, writeFailed);
        break;
    }
    case CredentialRequest::Operation::Delete: {
        const Status status = vault.remove(request.target, detail);
        // NotFound counts as success: the entry is gone either way, so deleting twice is no error.
        reply = status == Status::Failed ? MethodReply::error(wc::vaultCode, deleteFailed)
                                         : MethodReply::success(engine::Value());
        break;
    }
    }
    // Placed after the switch so that failed writes are wiped as well as stored ones.
    engine::secureWipe(request.value);
    if (reply.isError())
        qDebug().noquote() << "Quillory: credential vault failed for" << QString::fromStdString(request.target) << ":"
                           << QString::fromStdString(detail);
    return reply;
}

} // namespace quillory::runner
