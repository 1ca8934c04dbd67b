#pragma once

#include "core/async/async.h"
#include "features/agent/domain/agent_attachment.h"
#include "features/agent/session/turn_tools.h"
#include "features/document/model/quill_document.h"
#include "features/document/service/doc_operation.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillory {

// The document side of one chat thread as the tools see it. The workspace
// implementation is WorkspaceToolHost; tests may provide their own.
class ThreadToolHost : public TurnToolHost {
public:
    // The thread's own bound document (not the one on screen), or null.
    DocumentPtr activeDocument() const override = 0;
    // Applies the operations to the bound document as one undo step
    // labelled "Agente · {label}". Throws DocumentOperationException.
    virtual void applyOperations(const std::vector<DocOperation>& operations, const QString& label) = 0;
    // Adds the new document to the workspace and binds it to the thread.
    virtual void openNewDocument(const DocumentPtr& document) = 0;
    // Exports the bound document (review gate and save dialog included):
    // the written path, or none when there is no document or the user
    // cancelled. Passes the export's failures on.
    virtual Task<std::optional<QString>> exportActiveDocument() = 0;
    // The first attachment of the turn in flight with this name.
    virtual std::optional<AgentAttachment> attachment(const QString& name) const = 0;
};

} // namespace quillory
