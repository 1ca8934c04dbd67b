#pragma once

#include "service_double.h"

#include "core/json/json.h"

#include <optional>

namespace quillory::testing {

// A run reply played from a script of steps, in order:
//   an event object                 -> one line of JSON ({"type": "text", ...})
//   {"pause": ms}                   -> wait
//   {"keepAlive": {"every": ms, "times": n}}
//                                   -> n times: wait, then a line holding one space
//                                      (what the service sends while a tool call waits)
//   {"raw": "text"}                 -> the bytes as they are (broken lines, CR LF, halves)
//   {"stall": true}                 -> nothing more, the connection stays open
//   {"cut": true}                   -> the connection closes mid-body
//   {"waitFor": key, "every": ms}   -> nothing more until the double releases the key
//                                      (toolResultKey: the tool result arrived), a line
//                                      holding one space every ms meanwhile
ScriptedReply runReply(const Json& script, int status = 200);

// The headers every request class must carry, refused the way the service
// refuses them (the refusal's reply, or none when the request may pass):
//   every request                   X-Jelvor-Area                  422, "loc" naming the header
//   the agent API (/v1/agent/...,   authorization "Bearer <key>"   401 {"detail"}
//     /v1/sessions/..., /v1/tools,  X-Protocol-Version "1"         422 when missing, 426 for another version
//     /v1/documents/...)
//   POST /v1/agent/runs             X-Source-Links-Version "1"     422 when missing, 426 for another version
//   POST /v1/client/presence        authorization "Bearer <key>"   401 {"detail"}
//   every POST                      a JSON content type            422, "loc" ["body"]
// acceptedKey: the one key the service knows; none accepts any non-empty key.
std::optional<ScriptedReply> refusedHeaders(const RecordedRequest& request, const std::optional<QString>& acceptedKey);

// Guards the double with refusedHeaders for that key (see setGuard).
void checkServiceHeaders(ServiceDouble& service, const std::optional<QString>& acceptedKey = std::nullopt);

// The service's own endpoints, accepting one key, and the header checks:
//   GET  /v1/tools            200 {"tools": []}
//   GET  /v1/client/status    200 {"schema": 1, "maintenance": false}
//   POST /v1/client/presence  the same
void installServiceRoutes(ServiceDouble& service, const QString& acceptedKey);

// The agent's endpoints with plain, successful answers, for trying the
// application end to end and as defaults in tests, and the header checks
// (any non-empty key passes unless one is given):
//   POST   /v1/agent/runs                       a short reply that echoes the prompt
//   POST   /v1/agent/runs/{id}/tool-results     200 {}, and releases toolResultKey(id, callId)
//   POST   /v1/sessions/{id}/attachments        the upload answer for the file sent
//   DELETE /v1/sessions/{id}/attachments(/{name})  200 {}
//   GET    /v1/sessions/{id}/source(/file)      404
//   POST   /v1/documents/review                 a complete review without findings
// Routes a test sets afterwards replace these handlers and keep the checks.
void installAgentRoutes(ServiceDouble& service, const std::optional<QString>& acceptedKey = std::nullopt);

// What a run waits for until the tool result of the call arrives.
QString toolResultKey(const QString& sessionId, const QString& callId);

// Both of the above: everything the application asks of the service.
void installAllRoutes(ServiceDouble& service, const QString& acceptedKey);

// A complete review without findings, for the given revision.
Json cleanReview(const QString& revision);

} // namespace quillory::testing
