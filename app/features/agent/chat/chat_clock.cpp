/*
 * Keeps two independent sequences, creation times and id numbers, and lets the raise methods move
 * each one forward but not back. Restored times and ids must be passed in before new ones are
 * handed out.
 */
#include "features/agent/chat/chat_clock.h"

#include <limits>

namespace quillory {

ChatClock::ChatClock() : counter_(DateTime::now().millisSinceEpoch()) {}

DateTime ChatClock::stamp()
{
    DateTime now = DateTime::now();
    if (now <= lastStamp_)
        now = lastStamp_.addMillis(1).toLocal();
    lastStamp_ = now;
    return now;
}

QString ChatClock::id(QStringView prefix)
{
    QString out = prefix.toString();
    out += QString::number(counter_);
    ++counter_;
    return out;
}

void ChatClock::raiseStampTo(const DateTime& time)
{
    if (time > lastStamp_)
        lastStamp_ = time.toLocal();
}

void ChatClock::raiseCounterAbove(QStringView id)
{
    qsizetype start = id.size();
    // ASCII digits only, since isDigit() accepts those of other scripts too.
    while (start > 0 && id[start - 1].isDigit() && id[start - 1].unicode() < 128)
        --start;
    if (start == id.size())
        return;
    bool ok = false;
    const std::int64_t number = id.mid(start).toLongLong(&ok);
    // A number beyond what the counter can pass cannot be repeated either.
    if (!ok || number == std::numeric_limits<std::int64_t>::max())
        return;
    // With the counter at 500, "a499" changes nothing and "a500" moves it to 501.
    if (number >= counter_)
        counter_ = number + 1;
}

} // namespace quillory
