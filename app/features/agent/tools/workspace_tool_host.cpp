/*
 * Answers a thread's document requests from the workspace state. activeDocument() looks the thread
 * up again on each call, so edits and exports follow the document the thread is bound to at that
 * moment. Edits and new documents go through the workspace notifier, and nothing is cached here
 * but the thread id and the callback for attachments.
 */
#include "features/agent/tools/workspace_tool_host.h"

#include "features/document/service/document_operation_exception.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"

namespace quillory {

WorkspaceToolHost::WorkspaceToolHost(ProviderContainer& container, QString threadId,
                                     std::function<QList<AgentAttachment>()> attachments)
    : container_(container), threadId_(std::move(threadId)), attachments_(std::move(attachments))
{
}

DocumentPtr WorkspaceToolHost::activeDocument() const
{
    const WorkspaceStatePtr state = container_.read(workspaceProvider);
    const ChatThreadPtr thread = state->threads().value(threadId_);
    if (!thread || !thread->documentId())
        return nullptr;
    // A bound id that is not among the workspace's documents gives a null pointer, the same result
    // as a thread without a binding.
    return state->documents().value(*thread->documentId());
}

void WorkspaceToolHost::applyOperations(const std::vector<DocOperation>& operations, const QString& label)
{
    const DocumentPtr document = activeDocument();
    if (!document)
        throw DocumentOperationException::noDocument();
    const QString undoLabel = container_.read(l10nProvider)->agentHistoryLabel(label);
    container_.notifier(workspaceProvider)->apply(operations, document->id(), undoLabel);
}

void WorkspaceToolHost::openNewDocument(const DocumentPtr& document)
{
    container_.notifier(workspaceProvider)->addDocument(document, threadId_);
}

Task<std::optional<QString>> WorkspaceToolHost::exportActiveDocument()
{
    const DocumentPtr document = activeDocument();
    if (!document)
        co_return std::nullopt;
    // The exporter is a local of the coroutine, so it lives in the frame until the awaited export
    // has ended.
    const ToolExport exporter = container_.read(toolExportProvider);
    Task<std::optional<QString>> written = exporter(document);
    co_return co_await std::move(written);
}

std::optional<AgentAttachment> WorkspaceToolHost::attachment(const QString& name) const
{
    if (!attachments_)
        return std::nullopt;
    // When two attachments share a name, the first in the list wins.
    for (const AgentAttachment& attachment : attachments_()) {
        if (attachment.name() == name)
            return attachment;
    }
    return std::nullopt;
}

} // namespace quillory
