#pragma once

#include "core/json/json.h"

#include <QString>

#include <vector>

namespace quillory {

// One tool the hosted agent may call on this computer. `parameters` is a
// JSON Schema object with exactly "type", "properties" and "required".
struct ToolSpec {
    QString name;
    QString description;
    Json parameters = Json::object();
    bool requiresApproval = false;
    bool mutates = false;

    // Reads "name", "description", "parameters", "requiresApproval" and
    // "mutates"; throws JsonError for a missing key or another type.
    static ToolSpec fromJson(const Json& json);
    // The same five keys in that order.
    Json toJson() const;
};

// What the agent is told of each tool of the catalogue, in its order.
const std::vector<ToolSpec>& appToolSpecs();
// The same without the WhatsApp companion's tools, in the same order.
const std::vector<ToolSpec>& documentToolSpecs();
// The first catalogue entry with that name; nullptr when there is none.
const ToolSpec* toolSpec(const QString& name);

// Every spec as one JSON text (two-space indent), as the agent is told it.
const char* toolCatalogueText();

} // namespace quillory
