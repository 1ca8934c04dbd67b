#pragma once

#include "core/json/json.h"
#include "core/state/identity.h"
#include "core/time/date_time.h"
#include "features/agent/domain/agent_attachment.h"
#include "features/agent/session/turn_record.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quillory {

// Where a thread's conversation stands. The order is part of the contract
// (labels and stored forms use the names).
enum class AgentPhase { idle, thinking, working, waiting, error };

// Busy sessions refuse a new prompt and a clearing, and count as running.
inline bool isBusy(AgentPhase phase)
{
    return phase == AgentPhase::thinking || phase == AgentPhase::working || phase == AgentPhase::waiting;
}

// "idle", "thinking", "working", "waiting", "error" (ModelLabels::phaseLabel takes these).
QString phaseName(AgentPhase phase);

// One line of a thread's session log.
struct AgentLogEntry {
    DateTime time;
    // "request", "text", "status", "tool", "result", "error", "approval",
    // "ui", "attachment" or "done".
    QString kind;
    QString message;
    // A text as given, or structured data as JSON with a two-space indent.
    std::optional<QString> data;
};

// The published side of one thread's conversation. Immutable: every change
// is a new object, made with copyWith.
struct SessionState {
    AgentPhase phase = AgentPhase::idle;
    std::optional<QString> activity;
    QString activityDetail;
    QList<AgentAttachment> attachments;
    std::optional<QString> error;
    std::optional<DateTime> startedAt;
    QList<AgentLogEntry> log;      // oldest first, at most 500
    QList<TurnRecord> turns;       // oldest first

    // What copyWith replaces: an absent member keeps the current value. For
    // activity, error and startedAt the outer optional says "replace", the
    // inner one may be none:  .activity = noText()  clears the activity.
    struct Change {
        std::optional<AgentPhase> phase = {};
        std::optional<std::optional<QString>> activity = {};
        std::optional<QString> activityDetail = {};
        std::optional<QList<AgentAttachment>> attachments = {};
        std::optional<std::optional<QString>> error = {};
        std::optional<std::optional<DateTime>> startedAt = {};
        std::optional<QList<AgentLogEntry>> log = {};
        std::optional<QList<TurnRecord>> turns = {};
    };
    Ptr<SessionState> copyWith(const Change& change) const;

    bool busy() const { return isBusy(phase); }

    // The one shared default: every thread without an entry reads as this.
    static const Ptr<SessionState>& initial();
};

// A replacement value "none" for the optional members of SessionState::Change
// (a bare std::nullopt would mean "keep").
inline std::optional<QString> noText() { return std::nullopt; }
inline std::optional<DateTime> noTime() { return std::nullopt; }

// Every thread's SessionState. Immutable; a change replaces one entry of a
// copied map, so the other threads keep their identical objects.
class AgentState {
public:
    AgentState() = default;
    explicit AgentState(QHash<QString, Ptr<SessionState>> byThread) : byThread_(std::move(byThread)) {}

    const QHash<QString, Ptr<SessionState>>& byThread() const { return byThread_; }
    // The thread's state, or the shared default when it has none yet.
    Ptr<SessionState> of(const QString& threadId) const;
    // Threads whose phase is busy (error is not).
    int running() const;

    Ptr<AgentState> with(const QString& threadId, Ptr<SessionState> state) const;

private:
    QHash<QString, Ptr<SessionState>> byThread_;
};

// A reply's one-line form in the log: white space runs become one space, the
// ends are trimmed, and past 120 UTF-16 units it is cut (never inside a
// surrogate pair) and ends with "…".
QString clip(const QString& text);

} // namespace quillory
