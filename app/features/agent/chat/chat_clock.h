#pragma once

#include "core/time/date_time.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace quillory {

// The one source of transcript message times and ids of a session
// controller, shared by all threads. Times only grow, by at least 1 ms per
// stamp, even when the system clock steps back; ids are a prefix and a
// running number that starts at the start-up time in milliseconds, so a new
// run normally continues above the ids of archived messages.
class ChatClock {
public:
    // Counter from the current time (the settable clock of core/time).
    ChatClock();
    explicit ChatClock(std::int64_t counter) : counter_(counter) {}

    // The next creation time: now, or 1 ms after the last stamp when now is
    // not later than it. Local time.
    DateTime stamp();
    // prefix + the counter in decimal; the counter then grows by one.
    QString id(QStringView prefix);

    std::int64_t counter() const { return counter_; }
    const DateTime& lastStamp() const { return lastStamp_; }

    // After restoring archives: later stamps come after this time.
    void raiseStampTo(const DateTime& time);
    // After restoring archives: later ids never repeat this one, whatever the
    // system clock did meanwhile. The number is the id's trailing digits; an
    // id without any is ignored.
    void raiseCounterAbove(QStringView id);

private:
    std::int64_t counter_;
    DateTime lastStamp_ = DateTime::fromMicros(0);
};

} // namespace quillory
