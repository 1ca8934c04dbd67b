#pragma once

#include "service_double.h"

#include "core/json/json.h"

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
ScriptedReply runReply(const Json& script, int status = 200);

// The agent's endpoints with plain, successful answers, for trying the
// application end to end and as defaults in tests:
//   POST   /v1/agent/runs                       a short reply that echoes the prompt
//   POST   /v1/agent/runs/{id}/tool-results     200 {}
//   POST   /v1/sessions/{id}/attachments        the upload answer for the file sent
//   DELETE /v1/sessions/{id}/attachments(/{name})  200 {}
//   GET    /v1/sessions/{id}/source(/file)      404
//   POST   /v1/documents/review                 a complete review without findings
void installAgentRoutes(ServiceDouble& service);

// A complete review without findings, for the given revision.
Json cleanReview(const QString& revision);

} // namespace quillory::testing
