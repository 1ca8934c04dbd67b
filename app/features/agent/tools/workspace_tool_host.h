#pragma once

#include "core/state/providers.h"
#include "features/agent/tools/thread_tool_host.h"
#include "features/agent/tools/tool_export.h"

#include <QList>
#include <QString>

#include <functional>

namespace quillory {

// One thread's document side over the workspace: the thread's own bound
// document, edits through WorkspaceNotifier.apply as labelled agent steps,
// new documents bound to the thread, and the export service.
class WorkspaceToolHost final : public ThreadToolHost {
public:
    // attachments: the attachments of the turn in flight, read when needed.
    WorkspaceToolHost(ProviderContainer& container, QString threadId,
                      std::function<QList<AgentAttachment>()> attachments);

    const QString& threadId() const { return threadId_; }

    DocumentPtr activeDocument() const override;
    // Throws DocumentOperationException (noDocument without a document).
    void applyOperations(const std::vector<DocOperation>& operations, const QString& label) override;
    void openNewDocument(const DocumentPtr& document) override;
    Task<std::optional<QString>> exportActiveDocument() override;
    std::optional<AgentAttachment> attachment(const QString& name) const override;

private:
    ProviderContainer& container_;
    QString threadId_;
    std::function<QList<AgentAttachment>()> attachments_;
};

} // namespace quillory
