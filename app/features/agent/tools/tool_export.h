#pragma once

#include "core/async/async.h"
#include "core/state/providers.h"
#include "features/document/model/quill_document.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillory {

// The full export of a document as the export tool runs it: render, service
// review, save dialog and write. The written path, or none when the user
// cancelled; the export's failures pass on.
using ToolExport = std::function<Task<std::optional<QString>>(DocumentPtr)>;

// The export service over the workspace, the renderer and the review, with
// the system's save dialog. Tests override it.
extern const Provider<ToolExport> toolExportProvider;

} // namespace quillory
