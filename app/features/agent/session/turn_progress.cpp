/*
 * Keeps one turn's step list and publishes the whole card after each accepted change: the first
 * publish adds it to the transcript, later ones replace it under the same id. The constructor
 * takes the id and start time from the clock before it adds the first step, which needs both.
 * Steps are accepted only while status_ is "running"; finish changes that and publishes a last
 * time.
 */
#include "features/agent/session/turn_progress.h"

#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_transcript.h"

#include <algorithm>

namespace quillory {

TurnProgress::TurnProgress(std::shared_ptr<ChatTranscript> chat, std::shared_ptr<ChatClock> clock)
    : chat_(std::move(chat))
{
    id_ = clock->id(u"progress");
    startedAt_ = clock->stamp();
    // The same label in both languages.
    add(QStringLiteral("initializing"), QStringLiteral("Avvio della richiesta"));
}

int TurnProgress::seconds() const
{
    // Whole seconds, rounded down: 1,999,999 microseconds give 1. The clamp turns a system clock
    // set back into 0 and stops at 86400, one day.
    const std::int64_t micros = DateTime::now().microsSinceEpoch() - startedAt_.microsSinceEpoch();
    return int(std::clamp<std::int64_t>(micros / 1'000'000, 0, 86400));
}

void TurnProgress::add(const QString& kind, const QString& label, const QString& detail)
{
    if (status_ != QLatin1String("running") || label.trimmed().isEmpty())
        return;
    Json step = Json::object();
    step["kind"] = json::toStd(kind);
    step["label"] = json::toStd(label);
    step["detail"] = json::toStd(detail);
    step["at"] = seconds();
    if (!steps_.empty()) {
        Json& last = steps_.back();
        // Only the detail is renewed: a step first added at second 4 and repeated at second 9
        // still shows 4.
        if (last["kind"] == step["kind"] && last["label"] == step["label"]) {
            step["at"] = last["at"];
            last = std::move(step);
            publish();
            return;
        }
    }
    steps_.push_back(std::move(step));
    publish();
}

void TurnProgress::observe(const AgentStatusEvent& event)
{
    if (event.quiet)
        return;
    add(event.kind, event.label, event.detail);
}

void TurnProgress::finish(const QString& status)
{
    if (status_ != QLatin1String("running"))
        return;
    status_ = status;
    publish();
}

void TurnProgress::publish()
{
    ChatMessage card = ChatCards::progress(id_, startedAt_, steps_, status_ == QLatin1String("running"), seconds(), status_);
    if (!published_) {
        chat_->add(card);
        published_ = true;
        return;
    }
    chat_->replace(id_, card);
}

} // namespace quillory
