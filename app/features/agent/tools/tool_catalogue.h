#pragma once

#include "core/async/async.h"
#include "core/json/json.h"
#include "features/agent/tools/tool_result.h"
#include "l10n/app_localizations.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <span>
#include <variant>

namespace quillory {

class ThreadToolHost;
class ToolArguments;
struct ToolRun;

// What the title of a tool call reads of the call. Never fails, whatever
// the arguments hold; arguments that are no object count as none.
struct ToolCallText {
    const AppLocalizations& l10n;
    const Json& arguments;

    // The argument with that key; nullptr when absent or null.
    const Json* argument(const char* key) const;
    // " · pagina 3" when "page" is a number, written as the agent wrote it.
    QString page() const;
    // "block" as the agent wrote it; "" without one.
    QString block() const;
};

// The ways a tool's call is carried out.
// On the thread's open document, at once.
struct EditsDocument {
    ToolResult (*run)(const ToolRun&);
};
// With or without an open document.
struct MakesDocument {
    ToolResult (*run)(ThreadToolHost&, const ToolArguments&);
};
// On the open document, awaiting the host.
struct AwaitsHost {
    Task<ToolResult> (*run)(std::shared_ptr<ThreadToolHost>);
};
// By the WhatsApp companion, through the tool runner.
struct CompanionTool {
    // Refused unless its "contactId" came from a contact search of this
    // program run.
    bool onlyToFoundContact = false;
    // The contacts of its result count as found from then on.
    bool findsContacts = false;
};
using ToolHandler = std::variant<EditsDocument, MakesDocument, AwaitsHost, CompanionTool>;

// One tool: its name, what the agent is told of it, how its calls run and
// how they are titled. The name is written here only.
struct ToolDefinition {
    const char* name;
    const char* description;
    // Makes the JSON Schema object, with exactly "type", "properties" and
    // "required".
    Json (*parameters)();
    bool requiresApproval = false;
    bool mutates = false;
    ToolHandler handler;
    QString (*title)(const ToolCallText&) = nullptr;
};

// Every tool, in the order the agent is told of them.
std::span<const ToolDefinition> toolCatalogue();
// The tool with that name; nullptr when there is none.
const ToolDefinition* toolDefinition(QStringView name);

} // namespace quillory
