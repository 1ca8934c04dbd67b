/*
 * Derives new update states from old ones without altering them: copyWith() copies the whole
 * value, then overwrites the fields the change carries.
 */
#include "features/update/update_state.h"

namespace quillory {

bool UpdateState::offered() const
{
    switch (phase) {
    case UpdatePhase::downloading:
    case UpdatePhase::ready:
    case UpdatePhase::installing:
    case UpdatePhase::blocked: return true;
    case UpdatePhase::off:
    case UpdatePhase::idle: return false;
    }
    // Reached only by a value outside the enumerators, which counts as not offered.
    return false;
}

Ptr<UpdateState> UpdateState::copyWith(const Change& change) const
{
    auto next = std::make_shared<UpdateState>(*this);
    if (change.phase)
        next->phase = *change.phase;
    if (change.version)
        next->version = change.version;
    if (change.build)
        next->build = change.build;
    if (change.release)
        next->release = change.release;
    if (change.progress)
        next->progress = *change.progress;
    // Tests whether a value was given, not the value itself, so a given false does replace true.
    if (change.checking)
        next->checking = *change.checking;
    if (change.checkFailed)
        next->checkFailed = *change.checkFailed;
    if (change.problem)
        next->problem = change.problem;
    return next;
}

// Other fields keep their defaults, so progress starts at 0.
Ptr<UpdateState> UpdateState::starting(UpdatePhase phase)
{
    auto state = std::make_shared<UpdateState>();
    state->phase = phase;
    return state;
}

} // namespace quillory
