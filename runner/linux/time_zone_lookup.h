#pragma once
// The C library's time zone, read once. With TZ unset, glibc looks at
// /etc/localtime again (a stat) on every local-time conversion, under a lock
// that every thread shares: a workspace read converts a few stored dates
// per document, and its readers on the worker threads then queue on that
// lock. TZ naming that same file makes glibc read it once and keep it; Qt
// takes that value for the system's own zone too. A zone changed while the
// program runs is then seen at its next start.

namespace quillory::runner {

// Sets TZ to ":/etc/localtime" when it is unset (an explicit TZ is kept).
// Call at the very start of main, before any thread exists.
void readTimeZoneOnce();

} // namespace quillory::runner
