#include "features/workspace/active_document_provider.h"

#include "features/workspace/workspace_notifier.h"

namespace quillory {

// The active thread's bound document; a new version of it, or another
// document becoming active, is another object.
const Provider<DocumentPtr> activeDocumentProvider([](Ref& ref) {
    return ref.watch(workspaceProvider.select([](const WorkspaceStatePtr& s) { return s->activeDocument(); }));
});

} // namespace quillory
