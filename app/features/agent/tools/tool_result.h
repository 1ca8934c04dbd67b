#pragma once

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace quillory {

// The outcome of one tool call. `summary` is Italian in every locale: it is
// addressed to the agent (on failure it is the reason). `focus` is the
// 1-based page the preview should show.
struct ToolResult {
    bool ok = false;
    QString summary;
    std::optional<int> focus;
    std::optional<Json> data;

    static ToolResult success(QString summary, std::optional<int> focus = std::nullopt,
                              std::optional<Json> data = std::nullopt)
    {
        return ToolResult{true, std::move(summary), focus, std::move(data)};
    }
    static ToolResult failure(QString summary) { return ToolResult{false, std::move(summary), std::nullopt, std::nullopt}; }

    // {"ok", "summary"} then "focusPage" and "data" only when set: the
    // result sent to the service and the data of its log entry.
    Json toJson() const;
};

} // namespace quillory
