#include "features/agent/session/running_turn.h"

namespace quillory {

RunningTurn::RunningTurn(QString id, QString prompt)
    : id_(std::move(id)), prompt_(std::move(prompt)), startedAt_(DateTime::now())
{
}

void RunningTurn::record(const DocumentPtr& before, const DocumentPtr& after)
{
    if (!before || !after)
        return;
    const QString& id = before->id();
    if (!before_.contains(id)) {
        before_.insert(id, before);
        order_.append(id);
    }
    after_.insert(after->id(), after);
}

} // namespace quillory
