/*
 * Seeds a provider container with a small sample workspace and gives tests the means to act on it
 * and read it back. SetUp injects the sample through provider overrides, hosts made by hostFor
 * work on that container for one thread, and state, doc and thread read the outcome from the same
 * container. The export path and the attachments are plain members consulted at call time, so a
 * test can change them after SetUp and the next call sees the change.
 */
#pragma once

// A real workspace in a container of its own, for the tools: thread "t1"
// bound to the legal opinion "doc-1", thread "t2" (active) bound to "memo",
// thread "t0" without a document. Timers on a fake scheduler, reviews
// dropped, no data folder; the export answers with a path it records.

#include "core/state/state.h"
#include "features/agent/tools/tool_export.h"
#include "features/agent/tools/workspace_tool_host.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>

namespace quillory::testing {

class WorkspaceToolTest : public ::testing::Test {
protected:
    static StoredWorkspacePtr sample()
    {
        const DateTime at = DateTime::fromMicros(1'760'000'000'000'000);
        auto w = std::make_shared<StoredWorkspace>();
        w->projects = {std::make_shared<const Project>(QStringLiteral("proj-1"), QStringLiteral("Studio"))};
        // The map entry and t2's binding both take the id from the memo itself, so they stay in
        // step if the helper's id changes.
        const DocumentPtr memo = onePageDocument()->copyWith(QStringLiteral("proj-1"));
        w->documents = {{QStringLiteral("doc-1"), legalOpinion()}, {memo->id(), memo}};
        auto thread = [&at](const char* id, std::optional<QString> documentId) {
            return std::pair{QString::fromLatin1(id),
                             std::make_shared<const ChatThread>(QString::fromLatin1(id), QStringLiteral("proj-1"),
                                                                QStringLiteral("Chat"), at, at, documentId)};
        };
        w->threads = {thread("t1", QStringLiteral("doc-1")), thread("t2", memo->id()), thread("t0", std::nullopt)};
        w->activeThreadId = QStringLiteral("t2");
        return w;
    }

    void SetUp() override
    {
        // The sample is built anew for each test, so edits made by one test do not reach the next.
        container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>()),
                          firstRunWorkspaceProvider.overrideWithValue(sample()),
                          reviewRequestProvider.overrideWithValue([](ProviderContainer&, const DocumentPtr&) {}),
                          toolExportProvider.overrideWithValue(ToolExport([this](DocumentPtr document) {
                              return exportTo(std::move(document), exportPath);
                          }))},
            .scheduler = &scheduler});
        container->read(workspaceProvider);
    }

    // The coroutine is a static function with by-value parameters: they are copied into its frame,
    // so the task does not depend on the lambda that started it.
    static Task<std::optional<QString>> exportTo(DocumentPtr, std::optional<QString> path) { co_return path; }

    std::shared_ptr<WorkspaceToolHost> hostFor(const char* threadId)
    {
        // The host gets a callable rather than a list, so each lookup sees the attachments as they
        // are at that moment.
        return std::make_shared<WorkspaceToolHost>(*container, QString::fromLatin1(threadId),
                                                   [this] { return attachments; });
    }

    WorkspaceStatePtr state() { return container->read(workspaceProvider); }
    DocumentPtr doc(const QString& id) { return state()->documents().value(id); }
    ChatThreadPtr thread(const char* id) { return state()->threads().value(QString::fromLatin1(id)); }

    // Declared before the container, which keeps a pointer to it, so the scheduler is destroyed
    // after the container.
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;
    QList<AgentAttachment> attachments;
    std::optional<QString> exportPath = QStringLiteral("/tmp/Parere Alfa.pdf");
};

} // namespace quillory::testing
