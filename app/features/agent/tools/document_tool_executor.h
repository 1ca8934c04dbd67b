#pragma once

#include "core/async/async.h"
#include "features/agent/domain/agent_event.h"
#include "features/agent/tools/thread_tool_host.h"
#include "features/agent/tools/tool_result.h"
#include "features/document/service/document_service.h"

#include <memory>

namespace quillory {

// Carries out the catalogue's document tools on the thread's bound
// document. Every tool checks all its arguments first and then applies at
// most one list of operations, so a refused call changes nothing. Summaries
// are Italian sentences addressed to the agent.
class DocumentToolExecutor {
public:
    explicit DocumentToolExecutor(std::shared_ptr<ThreadToolHost> host,
                                  const DocumentService& service = DocumentService::instance());

    // Never fails: every refusal or error becomes a failed result.
    Task<ToolResult> execute(AgentToolCall call);

private:
    std::shared_ptr<ThreadToolHost> host_;
    const DocumentService& service_;
};

} // namespace quillory
