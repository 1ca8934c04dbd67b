#pragma once

#include "core/state/providers.h"
#include "features/storage/local_store.h"

#include <memory>

namespace quillory {

// The one store of the process, made on the first read and kept for the
// life of the process. The value may be null: every user treats a missing
// store as one where nothing is read or written (tests override it).
inline const Provider<std::shared_ptr<LocalStore>> localStoreProvider(
    [](Ref&) { return std::shared_ptr<LocalStore>(LocalStore::open()); });

} // namespace quillory
