#pragma once

// How many of our awaits are suspended right now, kept by every awaiter of
// ours (OneShot, the HTTP reply's). The program's end runs what is left of
// its work until none is (settleRemainingWork).

namespace quillory {

int suspendedAwaits();

namespace detail {
// An await of ours suspends (+1) or resumes, or its frame goes (-1).
void countSuspendedAwait(int delta);
} // namespace detail

} // namespace quillory
