/*
 * Keeps, for each document a turn touches, the version before its first change and the one after
 * its latest, and on close turns these pairs into a turn record and summary cards. Closing leaves
 * the collected state as it was.
 */
#include "features/agent/session/running_turn.h"

#include "features/agent/chat/tool_result_cards.h"

#include <chrono>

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
    // With edits v1 to v2 and v2 to v3, before_ keeps v1 and after_ ends at v3, so the summary
    // spans the turn.
    if (!before_.contains(id)) {
        before_.insert(id, before);
        order_.append(id);
    }
    after_.insert(after->id(), after);
}

std::optional<RunningTurn::Closed> RunningTurn::close(const Put& put) const
{
    if (order_.isEmpty())
        return std::nullopt;
    const DateTime endedAt = DateTime::now();
    const std::chrono::microseconds elapsed(endedAt.microsSinceEpoch() - startedAt_.microsSinceEpoch());
    Closed closed;
    closed.record.id = id_;
    closed.record.prompt = prompt_;
    closed.record.startedAt = startedAt_;
    closed.record.endedAt = endedAt;
    closed.record.tools = tools_;
    for (const QString& documentId : order_) {
        const DocumentPtr before = before_.value(documentId);
        const DocumentPtr after = after_.value(documentId);
        Json summary = summarizeChanges(after, before, elapsed, put, tools_, id_);
        // Reads the keys before summary may be moved away below; the record lists a document even
        // when no page changed.
        closed.record.changes.append({documentId, json::stringOr(summary, "before"), json::stringOr(summary, "after")});
        const Json* pages = json::optArray(summary, "pages");
        if (pages && !pages->empty())
            closed.summaries.append(std::move(summary));
    }
    return closed;
}

} // namespace quillory
