/*
 * Finds a tool's definition by name and lets it build the title from the call's arguments, with a
 * general title for an unknown name. ToolCallText reads the arguments leniently: a missing one
 * gives null or empty text, not an error.
 */
#include "features/agent/tools/describe_tool_call.h"

#include "features/agent/tools/tool_catalogue.h"

namespace quillory {

const Json* ToolCallText::argument(const char* key) const
{
    if (!arguments.is_object())
        return nullptr;
    auto it = arguments.find(key);
    // An explicit JSON null counts as a missing argument.
    return it == arguments.end() || it->is_null() ? nullptr : &*it;
}

QString ToolCallText::page() const
{
    const Json* value = argument("page");
    return value && value->is_number() ? l10n.toolTitlePageSuffix(json::scalarText(*value)) : QString();
}

QString ToolCallText::block() const
{
    const Json* value = argument("block");
    return value ? json::scalarText(*value) : QString();
}

QString describeToolCall(const AppLocalizations& l10n, const QString& name, const Json& arguments)
{
    const ToolDefinition* tool = toolDefinition(name);
    return tool ? tool->title(ToolCallText{l10n, arguments}) : l10n.toolTitleOther();
}

} // namespace quillory
