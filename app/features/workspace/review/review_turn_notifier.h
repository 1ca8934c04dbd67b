#pragma once

#include "core/state/providers.h"

#include <QString>

#include <optional>

namespace quillory {

// The agent turn the review tab shows, or none (then it shows its latest
// turn with changes). Users assign the state directly with setState.
class ReviewTurnNotifier : public Notifier<std::optional<QString>> {
public:
    std::optional<QString> build(Ref&) override { return std::nullopt; }
};

inline const NotifierProvider<ReviewTurnNotifier> reviewTurnProvider;

} // namespace quillory
