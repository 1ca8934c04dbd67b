#pragma once

#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "features/workspace/workspace_repository.h"
#include "storage/workspace_builders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillory::testing {

// A workspace in a container of its own: two projects, documents a and b in
// p1 and c in p2, thread ta bound to a (active), tb bound to b, tn without a
// document. Timers run on a fake scheduler; every review the workspace asks
// for is recorded instead of sent; with a store, the data folder is a fresh
// temporary one that already holds that workspace.
class WorkspaceFixture : public ::testing::Test {
public:
    static StoredWorkspacePtr sample()
    {
        auto w = std::make_shared<StoredWorkspace>();
        w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio")),
                       std::make_shared<const Project>(QStringLiteral("p2"), QStringLiteral("Cause"))};
        for (const auto& [id, project] : {std::pair{"a", "p1"}, std::pair{"b", "p1"}, std::pair{"c", "p2"}})
            w->documents.append({QString::fromLatin1(id), makeDocument(QString::fromLatin1(id), QString::fromLatin1(project), 2)});
        w->threads = {{QStringLiteral("ta"), makeThread(QStringLiteral("ta"), QStringLiteral("p1"), QStringLiteral("A"), QStringLiteral("a"))},
                      {QStringLiteral("tb"), makeThread(QStringLiteral("tb"), QStringLiteral("p1"), QStringLiteral("B"), QStringLiteral("b"))},
                      {QStringLiteral("tn"), makeThread(QStringLiteral("tn"), QStringLiteral("p2"), QStringLiteral("N"))}};
        w->activeThreadId = QStringLiteral("ta");
        return w;
    }

protected:
    void start(StoredWorkspacePtr initial = {}, bool withStore = false, std::vector<Override> more = {})
    {
        if (!initial)
            initial = sample();
        if (withStore) {
            ASSERT_TRUE(temp.isValid());
            LocalStore::Options options;
            options.retryPause = [] {};
            store = std::make_shared<LocalStore>(temp.filePath(QStringLiteral("data")), options);
            WorkspaceRepository(store).save(*initial);
        }
        std::vector<Override> overrides = {
            localStoreProvider.overrideWithValue(store), firstRunWorkspaceProvider.overrideWithValue(initial),
            reviewRequestProvider.overrideWithValue(
                [this](ProviderContainer&, const DocumentPtr& d) { reviewed.push_back(d); })};
        overrides.insert(overrides.end(), more.begin(), more.end());
        container = std::make_unique<ProviderContainer>(
            ContainerOptions{.overrides = overrides, .scheduler = realClock ? nullptr : &scheduler});
        container->read(workspaceProvider);
    }

    WorkspaceNotifier& workspace() { return *container->notifier(workspaceProvider); }
    WorkspaceStatePtr state() { return container->read(workspaceProvider); }
    DocumentPtr doc(const QString& id) { return state()->documents().value(id); }
    ChatThreadPtr thread(const QString& id) { return state()->threads().value(id); }

    QByteArray indexBytes() const
    {
        QFile f(QDir(store->root()).filePath(LocalStore::workspaceName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool removeIndex() const { return QFile::remove(QDir(store->root()).filePath(LocalStore::workspaceName)); }

    QTemporaryDir temp;
    FakeScheduler scheduler;
    // Timers on the system clock instead, where the timed save runs on a worker.
    bool realClock = false;
    std::shared_ptr<LocalStore> store;
    std::vector<DocumentPtr> reviewed;
    std::unique_ptr<ProviderContainer> container;
};

} // namespace quillory::testing
