#pragma once

#include "core/async/async.h"
#include "features/agent/tools/tool_result.h"

#include <memory>

namespace quillory {

class ThreadToolHost;
class ToolArguments;
struct ToolRun;

// The work of each document tool, as the catalogue names it. Each checks
// all its arguments first and then applies at most one list of operations;
// a refusal throws, and the executor turns it into a failed result.
namespace document_tools {

ToolResult createDocument(ThreadToolHost& host, const ToolArguments& args);
ToolResult readDocument(const ToolRun& run);
ToolResult addPage(const ToolRun& run);
ToolResult deletePage(const ToolRun& run);
ToolResult updatePage(const ToolRun& run);
ToolResult replaceText(const ToolRun& run);
ToolResult insertBlock(const ToolRun& run);
ToolResult updateBlock(const ToolRun& run);
ToolResult removeBlock(const ToolRun& run);
ToolResult addTable(const ToolRun& run);
ToolResult addImage(const ToolRun& run);
ToolResult changeLayout(const ToolRun& run);
ToolResult setTheme(const ToolRun& run);
ToolResult updateMetadata(const ToolRun& run);
Task<ToolResult> exportPdf(std::shared_ptr<ThreadToolHost> host);

} // namespace document_tools

} // namespace quillory
