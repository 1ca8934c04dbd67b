#pragma once

#include "core/json/json.h"
#include "core/time/date_time.h"
#include "features/agent/domain/agent_event.h"

#include <QString>

#include <memory>

namespace quillory {

class ChatClock;
class ChatTranscript;

// The progress card of one turn: its steps with the elapsed time, shown from
// the first moment of the turn, refreshed in place and finished once.
class TurnProgress {
public:
    // Adds the first step ("initializing") and shows the card.
    TurnProgress(std::shared_ptr<ChatTranscript> chat, std::shared_ptr<ChatClock> clock);

    // Nothing once finished or for a blank label. A step of the same kind and
    // label as the last one replaces it and keeps its time.
    void add(const QString& kind, const QString& label, const QString& detail = QString());
    // A step for a service status event; quiet events add nothing.
    void observe(const AgentStatusEvent& event);
    // "done", "error" or "rejected"; only the first call counts.
    void finish(const QString& status);

    const QString& id() const { return id_; }
    const QString& status() const { return status_; }
    const Json& steps() const { return steps_; }

private:
    int seconds() const;
    void publish();

    std::shared_ptr<ChatTranscript> chat_;
    QString id_;
    DateTime startedAt_;
    Json steps_ = Json::array();
    bool published_ = false;
    QString status_ = QStringLiteral("running");
};

} // namespace quillory
