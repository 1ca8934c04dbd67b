#include "features/workspace/active_document_provider.h"

namespace quillory {

// Until the workspace state is wired in, no document is active.
const Provider<DocumentPtr> activeDocumentProvider([](Ref&) { return DocumentPtr(); });

} // namespace quillory
