/*
 * Derives from the catalogue the forms in which tools are handed on: the full list of specs, the
 * list without companion tools, the JSON text and a lookup by name. The others take their specs
 * from appToolSpecs(), which copies the catalogue on its first call. Lists and text are
 * function-local statics, built once, so the references and pointers returned stay valid while the
 * program runs.
 */
#include "features/agent/tools/tool_spec.h"

#include "features/agent/tools/tool_catalogue.h"

#include <string>

namespace quillory {

ToolSpec ToolSpec::fromJson(const Json& json)
{
    // Checked first so that a non-object fails with a message about the tool itself rather than
    // about a missing key.
    if (!json.is_object())
        throw JsonTypeError("a tool must be an object");
    const Json& parameters = json::requireObject(json, "parameters");
    return ToolSpec{json::requireString(json, "name"), json::requireString(json, "description"), parameters,
                    json::requireBool(json, "requiresApproval"), json::requireBool(json, "mutates")};
}

Json ToolSpec::toJson() const
{
    Json out = Json::object();
    out["name"] = json::toStd(name);
    out["description"] = json::toStd(description);
    out["parameters"] = parameters;
    out["requiresApproval"] = requiresApproval;
    out["mutates"] = mutates;
    return out;
}

const std::vector<ToolSpec>& appToolSpecs()
{
    static const std::vector<ToolSpec> specs = [] {
        std::vector<ToolSpec> list;
        for (const ToolDefinition& tool : toolCatalogue())
            list.push_back(ToolSpec{QString::fromUtf8(tool.name), QString::fromUtf8(tool.description),
                                    tool.parameters(), tool.requiresApproval, tool.mutates});
        return list;
    }();
    return specs;
}

const std::vector<ToolSpec>& documentToolSpecs()
{
    static const std::vector<ToolSpec> specs = [] {
        std::vector<ToolSpec> list;
        const std::span<const ToolDefinition> tools = toolCatalogue();
        for (std::size_t i = 0; i < tools.size(); ++i) {
            // The index fits both lists because appToolSpecs() adds exactly one spec per catalogue
            // entry, in order. With a companion tool at 1 among three entries, specs 0 and 2 are
            // copied. Filtering in appToolSpecs() would break this pairing.
            if (!std::holds_alternative<CompanionTool>(tools[i].handler))
                list.push_back(appToolSpecs()[i]);
        }
        return list;
    }();
    return specs;
}

const char* toolCatalogueText()
{
    // The text the agent has always been given: two-space indent and a line
    // break at either end.
    static const std::string text = [] {
        Json all = Json::array();
        for (const ToolSpec& spec : appToolSpecs())
            all.push_back(spec.toJson());
        return "\n" + all.dump(2) + "\n";
    }();
    return text.c_str();
}

const ToolSpec* toolSpec(const QString& name)
{
    for (const ToolSpec& spec : appToolSpecs()) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

} // namespace quillory
