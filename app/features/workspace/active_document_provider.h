#pragma once

#include "core/state/providers.h"
#include "features/document/model/quill_document.h"

namespace quillory {

// The document of the active thread, or null. Everything that follows the
// open document (the live preview, the viewer) watches this one provider.
extern const Provider<DocumentPtr> activeDocumentProvider;

} // namespace quillory
