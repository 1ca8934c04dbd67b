/*
 * Implements the immutable session states and the text helpers beside them. A change makes a new
 * SessionState with copyWith, and with() puts it into a new map, so holders of an older state do
 * not see it change.
 */
#include "features/agent/session/session_state.h"

#include <algorithm>

namespace quillory {

QString phaseName(AgentPhase phase)
{
    switch (phase) {
    case AgentPhase::idle:
        return QStringLiteral("idle");
    case AgentPhase::thinking:
        return QStringLiteral("thinking");
    case AgentPhase::working:
        return QStringLiteral("working");
    case AgentPhase::waiting:
        return QStringLiteral("waiting");
    case AgentPhase::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("idle");
}

Ptr<SessionState> SessionState::copyWith(const Change& change) const
{
    auto next = std::make_shared<SessionState>(*this);
    if (change.phase)
        next->phase = *change.phase;
    // The dereference yields the inner optional, so a replacement holding none clears activity
    // instead of keeping it.
    if (change.activity)
        next->activity = *change.activity;
    if (change.activityDetail)
        next->activityDetail = *change.activityDetail;
    if (change.attachments)
        next->attachments = *change.attachments;
    if (change.error)
        next->error = *change.error;
    if (change.startedAt)
        next->startedAt = *change.startedAt;
    if (change.log)
        next->log = *change.log;
    if (change.turns)
        next->turns = *change.turns;
    return next;
}

const Ptr<SessionState>& SessionState::initial()
{
    // One object for the whole process, so threads without an entry compare equal by pointer.
    static const Ptr<SessionState> value = std::make_shared<const SessionState>();
    return value;
}

Ptr<SessionState> AgentState::of(const QString& threadId) const
{
    auto it = byThread_.constFind(threadId);
    return it == byThread_.constEnd() ? SessionState::initial() : it.value();
}

int AgentState::running() const
{
    int n = 0;
    for (const auto& state : byThread_)
        if (state->busy())
            ++n;
    return n;
}

Ptr<AgentState> AgentState::with(const QString& threadId, Ptr<SessionState> state) const
{
    QHash<QString, Ptr<SessionState>> copy = byThread_;
    copy.insert(threadId, std::move(state));
    return std::make_shared<const AgentState>(std::move(copy));
}

QString clip(const QString& text)
{
    constexpr qsizetype limit = 120;
    QString flat;
    // The loop can overshoot by a space and a character: from 120 units it may reach 122, hence
    // limit + 2.
    flat.reserve(std::min(text.size(), limit + 2));
    bool inSpace = false;
    for (QChar c : text) {
        // One character past the limit settles it: a long reply is not
        // flattened whole to keep its first line.
        if (flat.size() > limit)
            break;
        if (c.isSpace()) {
            inSpace = true;
            continue;
        }
        // The space is written only once a further character follows, which trims both ends.
        if (inSpace && !flat.isEmpty())
            flat += u' ';
        inSpace = false;
        flat += c;
    }
    if (flat.size() <= limit)
        return flat;
    // Of 121 units or more, 120 are kept and the ellipsis makes 121; if the 120th opens a
    // surrogate pair, 119 are kept.
    qsizetype cut = limit;
    // Never leave half of a surrogate pair at the end.
    if (flat.at(cut - 1).isHighSurrogate())
        --cut;
    return flat.left(cut) + QChar(0x2026);
}

} // namespace quillory
