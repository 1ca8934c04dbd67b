#pragma once

#include "core/state/identity.h"
#include "features/update/install_problem.h"
#include "features/update/release.h"
#include "features/update/update_phase.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillory {

// What the self-update shows: its phase, the running program's version and
// build, the release on offer and the flags of the last check and attempt.
// Immutable; every change makes a new value.
struct UpdateState {
    UpdatePhase phase = UpdatePhase::idle;
    std::optional<QString> version;
    std::optional<std::int64_t> build;
    std::optional<Release> release;
    // Download progress 0 to 1; 1.0 once settled.
    double progress = 0;
    // A feed check is under way.
    bool checking = false;
    // The last check failed.
    bool checkFailed = false;
    std::optional<InstallProblem> problem;
    // An installation of this release (or a newer one) was attempted and the
    // program still runs an older build.
    bool lastAttemptFailed = false;

    // The phase is downloading, ready, installing or blocked.
    bool offered() const;

    // The given fields replace the old ones; one not given (or given as
    // none) keeps its value, so version, build, release and problem are
    // never cleared here, and lastAttemptFailed always stays.
    struct Change {
        std::optional<UpdatePhase> phase = {};
        std::optional<QString> version = {};
        std::optional<std::int64_t> build = {};
        std::optional<Release> release = {};
        std::optional<double> progress = {};
        std::optional<bool> checking = {};
        std::optional<bool> checkFailed = {};
        std::optional<InstallProblem> problem = {};
    };
    Ptr<UpdateState> copyWith(const Change& change) const;

    // Phase off or idle with nothing else set.
    static Ptr<UpdateState> starting(UpdatePhase phase);
};

} // namespace quillory
