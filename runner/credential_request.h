#pragma once
// The credential calls of the application channel, checked and carried out
// against a vault. Checking runs on the interface thread; carrying out may run
// on a worker (it touches only the request and the vault).

#include "credential_name.h"
#include "credential_vault.h"
#include "engine/method_codec.h"

#include <string>
#include <variant>

namespace quillory::runner {

struct CredentialRequest {
    enum class Operation { Read, Write, Delete };
    Operation operation = Operation::Read;
    std::string target; // "Jelvor/" + entry name
    std::string value;  // Write only; wiped by performCredentialRequest
};

// Checks a call's arguments before its method name (so any method with bad
// arguments gets the argument error). Returns the request to carry out, or
// the reply to give at once: an "invalid" error, or not implemented for an
// unknown method with valid arguments.
std::variant<CredentialRequest, engine::MethodReply> checkCredentialCall(const engine::MethodCall& call);

// Carries the request out against the vault and returns the reply. Wipes the
// request's value and every copy of a credential it made, except the text in
// a successful read's reply (the caller wipes that after sending it).
engine::MethodReply performCredentialRequest(CredentialRequest& request, CredentialVault& vault);

} // namespace quillory::runner
