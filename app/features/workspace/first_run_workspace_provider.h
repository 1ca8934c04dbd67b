#pragma once

#include "core/state/providers.h"
#include "features/workspace/workspace_repository.h"
#include "l10n/l10n_provider.h"

namespace quillory {

// The first-run workspace, its one project named with the localised
// first-project text ("Generale"; English "General").
inline const Provider<StoredWorkspacePtr> firstRunWorkspaceProvider(
    [](Ref& ref) { return firstRunWorkspace(ref.watch(l10nProvider)->firstProject()); });

} // namespace quillory
