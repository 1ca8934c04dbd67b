/*
 * Fills in a missing TZ and loads it; an empty one counts as set.
 */
#include "linux/time_zone_lookup.h"

#include <cstdlib>
#include <ctime>

namespace quillory::runner {

void readTimeZoneOnce()
{
    if (std::getenv("TZ") != nullptr)
        return;
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace quillory::runner
