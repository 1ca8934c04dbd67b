#pragma once

#include "core/state/providers.h"
#include "features/document/service/document_service.h"

#include <memory>

namespace quillory {

// The one stateless document service; it never changes.
inline const Provider<Ptr<DocumentService>> documentServiceProvider(
    [](Ref&) { return Ptr<DocumentService>(&DocumentService::instance(), [](const DocumentService*) {}); });

} // namespace quillory
