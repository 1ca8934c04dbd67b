#include "ui/common/elapsed_time.h"

#include "ui/common/time_texts.h"

#include <algorithm>

namespace quillory {

ElapsedTime::ElapsedTime(Props props, QWidget* parent, Scheduler& scheduler)
    : ElidedLabel(QString(), parent), scheduler_(scheduler)
{
    setObjectName(QStringLiteral("ElapsedTime"));
    setMaxLines(1);
    setAnnounced(false);
    setProps(std::move(props));
}

void ElapsedTime::setProps(Props props)
{
    props_ = std::move(props);
    if (props_.font)
        setFont(*props_.font);
    if (props_.tint)
        setTint(*props_.tint);
    refreshText();
    restartTimer();
}

std::int64_t ElapsedTime::shownSeconds() const
{
    if (props_.running && props_.start) {
        const std::int64_t elapsed =
            (DateTime::now().microsSinceEpoch() - props_.start->microsSinceEpoch()) / 1'000'000;
        return std::clamp<std::int64_t>(elapsed, 0, maxSeconds);
    }
    return props_.seconds;
}

void ElapsedTime::refreshText()
{
    setText(elapsedLabel(shownSeconds()));
}

void ElapsedTime::restartTimer()
{
    timer_.cancel();
    if (props_.running && isVisible())
        timer_ = scheduler_.start(tickMs, [this] { tick(); });
}

void ElapsedTime::tick()
{
    refreshText();
    timer_ = scheduler_.start(tickMs, [this] { tick(); });
}

void ElapsedTime::showEvent(QShowEvent* event)
{
    refreshText();
    restartTimer();
    ElidedLabel::showEvent(event);
}

void ElapsedTime::hideEvent(QHideEvent* event)
{
    timer_.cancel();
    ElidedLabel::hideEvent(event);
}

} // namespace quillory
