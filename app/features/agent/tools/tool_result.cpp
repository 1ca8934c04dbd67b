/*
 * Writes a tool outcome as JSON; optionals are tested for presence, so a data holding JSON null
 * still gets its key.
 */
#include "features/agent/tools/tool_result.h"

namespace quillory {

Json ToolResult::toJson() const
{
    Json out = Json::object();
    out["ok"] = ok;
    out["summary"] = json::toStd(summary);
    if (focus)
        out["focusPage"] = *focus;
    if (data)
        out["data"] = *data;
    return out;
}

} // namespace quillory
