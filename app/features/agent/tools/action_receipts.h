#pragma once

#include "core/async/async.h"
#include "features/agent/domain/agent_event.h"
#include "features/agent/tools/tool_result.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// Runs each tool call id at most once within one turn. A repeat with the
// same content gets the first run's result again (pending or finished); a
// repeat with other content is refused without running anything.
class ActionReceipts {
public:
    // None: the run was abandoned (the turn ended while it waited).
    using Outcome = std::optional<ToolResult>;
    using RunFn = std::function<Task<Outcome>()>;

    // The compact JSON of [tool name, arguments]: equal texts, equal content
    // (the order of the argument keys counts).
    static QString fingerprint(const AgentToolCall& call);

    // The result for this call id, performing the run only for a new id. A
    // run that fails with any error gives the interrupted-action result.
    Task<Outcome> once(AgentToolCall call, RunFn run);

private:
    struct Entry {
        QString fingerprint;
        bool finished = false;
        Outcome outcome;
        Completer<Outcome> done;
    };
    static Task<Outcome> settle(std::shared_ptr<Entry> entry, RunFn run);
    static Task<Outcome> wait(std::shared_ptr<Entry> entry);
    static Task<Outcome> refused();

    QHash<QString, std::shared_ptr<Entry>> entries_;
};

} // namespace quillory
