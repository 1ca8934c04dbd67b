#pragma once

// A whole agent turn without screens: the service double over loopback
// HTTP, the real client, a local store in a temporary folder, and small
// doubles of the workspace and the tool side that record what they were asked.

#include "support/memory_vault.h"
#include "core/async/completer.h"
#include "core/state/state.h"
#include "features/access/credential_vault.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/attachments/attachment_picker.h"
#include "features/agent/chat/chat_message.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/running_turn.h"
#include "features/agent/session/session_workspace.h"
#include "features/agent/session/turn_surface.h"
#include "features/agent/session/turn_tools.h"
#include "features/document/data/doc_templates.h"
#include "features/document/service/document_service.h"
#include "features/storage/local_store_provider.h"
#include "features/document/export/snapshot_store.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/service_double.h"
#include "support/signed_in_service.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::testing {

// Threads, documents and the view as plain maps; calls are recorded.
class FakeWorkspace : public SessionWorkspace {
public:
    QStringList threadIds() const override { return threads; }
    bool hasThread(const QString& id) const override { return threads.contains(id); }
    DocumentPtr document(const QString& id) const override { return documents.value(id); }
    std::optional<QString> activeThreadId() const override { return activeThread; }
    DocumentPtr activeDocument() const override
    {
        return activeThread ? documents.value(boundDocument.value(*activeThread)) : nullptr;
    }
    std::optional<int> viewerPage() const override { return page; }
    void touchThread(const QString& id) override { calls << "touch:" + id; }
    QString createThread(const QString& projectId, const std::optional<QString>& title,
        const std::optional<QString>& documentId) override
    {
        const QString id = QStringLiteral("new-%1").arg(threads.size());
        threads << id;
        if (documentId)
            boundDocument.insert(id, *documentId);
        calls << "create:" + projectId + ":" + title.value_or("-");
        return id;
    }
    void openThread(const QString& id) override
    {
        activeThread = id;
        calls << "open:" + id;
    }
    void deleteThread(const QString& id) override
    {
        threads.removeAll(id);
        calls << "delete:" + id;
    }
    void restore(const DocumentPtr& version, const QString& label) override
    {
        if (!documents.contains(version->id()))
            return;
        documents.insert(version->id(), version);
        calls << "restore:" + versionKey(*version) + ":" + label;
    }
    void openPreviewTab(const QString& threadId, const QString& documentId) override
    {
        calls << "tab:" + threadId + ":" + documentId;
    }
    void revealFor(const QString& documentId, int p) override { calls << QStringLiteral("reveal:%1:%2").arg(documentId).arg(p); }
    void showPreviewPanel() override { calls << "panel"; }

    QStringList threads;
    QMap<QString, DocumentPtr> documents;
    QMap<QString, QString> boundDocument; // thread -> document id
    std::optional<QString> activeThread;
    std::optional<int> page;
    QStringList calls;
};

class FakeApprovals : public TurnApprovals {
public:
    QStringList pendingIds() const override { return pending; }
    void resolve(const QString& id, bool approved, bool expired) override
    {
        if (!pending.removeOne(id))
            return;
        resolved << QStringLiteral("%1:%2:%3").arg(id, approved ? "yes" : "no", expired ? "expired" : "-");
        if (onResolve)
            onResolve(id, approved);
    }
    QStringList pending;
    QStringList resolved;
    std::function<void(const QString&, bool)> onResolve;
};

class FakeHost : public TurnToolHost {
public:
    FakeHost(FakeWorkspace& ws, QString threadId) : ws_(ws), threadId_(std::move(threadId)) {}
    DocumentPtr activeDocument() const override
    {
        return ws_.documents.value(ws_.boundDocument.value(threadId_));
    }

private:
    FakeWorkspace& ws_;
    QString threadId_;
};

// Tools the service double can call:
//   "retitle" {"page": n, "title": t}  renames a page of the bound document
//   "ask"                              waits for an approval, then reports
//   "crash"                            throws
class FakeTools : public TurnTools {
public:
    explicit FakeTools(FakeWorkspace& ws) : ws_(ws) {}

    std::shared_ptr<TurnApprovals> approvals(const QString& threadId, std::shared_ptr<ChatTranscript>,
        std::shared_ptr<ChatClock>, ApprovalOutcome) override
    {
        auto a = std::make_shared<FakeApprovals>();
        approvalsByThread.insert(threadId, a);
        return a;
    }
    std::shared_ptr<TurnToolHost> host(const QString& threadId, std::function<QList<AgentAttachment>()>) override
    {
        return std::make_shared<FakeHost>(ws_, threadId);
    }
    QString describe(const AppLocalizations&, const AgentToolCall& call) const override
    {
        return QStringLiteral("Strumento ") + call.name;
    }
    std::shared_ptr<TurnToolRunner> runner(std::shared_ptr<TurnSurface> surface, std::shared_ptr<ChatClock>,
        std::shared_ptr<TurnToolHost> host, std::shared_ptr<RunningTurn> turn,
        std::shared_ptr<TurnApprovals> approvals) override;

    FakeWorkspace& ws_;
    QMap<QString, std::shared_ptr<FakeApprovals>> approvalsByThread;
    QStringList ran;
};

// Uploads that stay in flight until the test lets them settle.
class FakeUploads : public SessionUploads {
public:
    bool busy(const QString& threadId) const override { return inFlight.contains(threadId); }
    Task<> settled(QString threadId) override
    {
        if (!inFlight.contains(threadId))
            co_return;
        // Only the future: a completer kept here would never be dropped.
        Task<> waiting = inFlight.value(threadId).future();
        co_await std::move(waiting);
    }
    void start(const QString& threadId, const AgentAttachment& attachment) override
    {
        started << threadId + ":" + attachment.name();
    }
    void settle(const QString& threadId) { inFlight.take(threadId).complete(); }

    QMap<QString, Completer<>> inFlight;
    QStringList started;
};

class TurnTest : public ::testing::Test, public SignedInService {
protected:
    void SetUp() override;
    void TearDown() override;

    // A container over the same store folder: a "restart" makes a new one.
    void start();
    // The controller once every archive it was asked for is in place,
    // unless the test looks at the time before (awaitArchives false).
    AgentController& controller();
    // The thread's transcript, its archive read first (unless awaitArchives is false).
    std::shared_ptr<ChatTranscript> chat(const QString& id);
    Ptr<SessionState> state(const QString& id) { return container->read(sessionProvider(id)); }

    // The run replies of a thread, by its session id.
    void script(const QString& threadId, const Json& steps);
    // A thread bound to a fresh document from the first template.
    void addThread(const QString& id, bool bound = true);
    // Sends without waiting; ended becomes true when the turn has ended.
    void sendInBackground(const QString& id, const QString& text, bool& ended);

    // One line per message: kind and the short facts tests compare.
    QStringList transcript(const QString& id);
    static QString lineOf(const ChatMessage& message);
    QStringList logKinds(const QString& id);
    QString chatFile(const QString& id) const;

    AgentClientLimits limits;
    std::shared_ptr<LocalStore> store;
    FakeWorkspace ws;
    std::shared_ptr<FakeTools> toolSet = std::make_shared<FakeTools>(ws);
    std::shared_ptr<FakeUploads> uploads = std::make_shared<FakeUploads>();
    bool awaitArchives = true;
    // Off: the controller uploads through its own case-file queues.
    bool useFakeUploads = true;
    std::shared_ptr<AttachmentPicker> picker;
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;
    QMap<QString, Json> scripts;
};

} // namespace quillory::testing
