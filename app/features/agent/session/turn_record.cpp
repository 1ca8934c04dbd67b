/*
 * Looks up a turn's changes by document and converts the turn to JSON and back. toJson writes each
 * change as a pair of version keys under its document id; fromJson rebuilds the list from those
 * pairs. It tolerates a bad end time or a malformed pair, but gives up on a turn without a
 * readable start.
 */
#include "features/agent/session/turn_record.h"

namespace quillory {

const TurnChange* TurnRecord::changeFor(const QString& documentId) const
{
    // The returned pointer leads into changes, so it holds only until that list is modified.
    for (const TurnChange& change : changes)
        if (change.documentId == documentId)
            return &change;
    return nullptr;
}

Json TurnRecord::toJson() const
{
    Json changesJson = Json::object();
    // The document id is the key, so of two entries for one document only the later would remain.
    for (const TurnChange& change : changes)
        changesJson[json::toStd(change.documentId)] = Json::array({json::toStd(change.before), json::toStd(change.after)});
    Json out = Json::object();
    out["id"] = json::toStd(id);
    out["prompt"] = json::toStd(prompt);
    out["startedAt"] = json::toStd(startedAt.toIso8601());
    out["endedAt"] = json::toStd(endedAt.toIso8601());
    out["tools"] = tools;
    out["changes"] = std::move(changesJson);
    return out;
}

std::optional<TurnRecord> TurnRecord::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    // Wrong types are read first: they end the whole archive, a bad date only this turn.
    const QString startedText = json::optString(value, "startedAt").value_or(QString());
    const std::optional<QString> endedText = json::optString(value, "endedAt");
    TurnRecord record;
    record.id = json::optString(value, "id").value_or(QString());
    record.prompt = json::optString(value, "prompt").value_or(QString());
    record.tools = int(json::optInteger(value, "tools").value_or(0));
    const std::optional<DateTime> started = DateTime::parseIso8601(startedText);
    if (!started)
        return std::nullopt;
    record.startedAt = started->toLocal();
    std::optional<DateTime> ended = endedText ? DateTime::parseIso8601(*endedText) : std::nullopt;
    // A missing or unreadable end falls back to the start: a turn begun at 10:00 then also ends at
    // 10:00.
    record.endedAt = ended ? ended->toLocal() : record.startedAt;
    // Unlike the members above, a "changes" value of another type does not throw; the turn is read
    // with no changes.
    if (const Json* changes = value.contains("changes") && value["changes"].is_object() ? &value["changes"] : nullptr) {
        for (auto it = changes->begin(); it != changes->end(); ++it) {
            const Json& pair = it.value();
            // Drops only this pair. The size is tested first, so the two indexes exist when they
            // are read.
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                continue;
            record.changes.append({json::toQString(it.key()), json::toQString(pair[0].get<std::string>()),
                json::toQString(pair[1].get<std::string>())});
        }
    }
    return record;
}

} // namespace quillory
