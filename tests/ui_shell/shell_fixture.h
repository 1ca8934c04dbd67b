#pragma once

#include "core/state/state.h"
#include "features/access/desktop_credentials.h"
#include "features/access/service_status_provider.h"
#include "features/storage/local_store.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "features/workspace/workspace_repository.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/kept_variable.h"
#include "support/memory_vault.h"
#include "support/service_double.h"
#include "support/show_window.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/app_messenger.h"
#include "workspace/workspace_fixture.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillory::testing {

// The key the service double knows.
inline const QString goodKey = QStringLiteral("jlv_") + QString(43, QLatin1Char('A'));

// A home of its own, the service double on 127.0.0.1 knowing goodKey (its
// address in QUILLORY_URL), the process's credentials over an empty vault in
// memory, a data folder holding the sample workspace, and a window 1280 x 800
// to put the views in, with a messenger and the dialogs over it.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        qunsetenv("USERPROFILE");
        ASSERT_TRUE(service.listen());
        installAllRoutes(service, goodKey);
        qputenv("QUILLORY_URL", service.baseUrl().toString().toUtf8());
        vault = std::make_shared<MemoryVault>();
        DesktopCredentials::instance().setVault(vault);
        forgetKey();
        DesktopCredentials::instance().setArea(QStringLiteral("chat"));

        LocalStore::Options options;
        options.retryPause = [] {};
        storeOptions = options;
        WorkspaceRepository(std::make_shared<LocalStore>(dataRoot(), storeOptions)).save(*WorkspaceFixture::sample());

        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        messenger = new AppMessenger(window.get());
        messengerKey().attach(messenger);
        navigatorKey().attach(window.get());
        ASSERT_TRUE(showWindow(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        container.reset();
        messengerKey().attach(nullptr);
        navigatorKey().attach(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString dataRoot() const { return home.filePath(QStringLiteral("data")); }

    // A fresh container over the data folder (the earlier one goes first).
    ProviderContainer& makeContainer(bool gateOn = true, std::vector<Override> more = {})
    {
        container.reset();
        std::vector<Override> overrides = {
            localStoreProvider.overrideWithValue(std::make_shared<LocalStore>(dataRoot(), storeOptions)),
            desktopAccessEnabledProvider.overrideWithValue(gateOn),
            reviewRequestProvider.overrideWithValue(
                [this](ProviderContainer&, const DocumentPtr& d) { reviewed.push_back(d); })};
        overrides.insert(overrides.end(), more.begin(), more.end());
        container = std::make_unique<ProviderContainer>(ContainerOptions{.overrides = overrides});
        return *container;
    }

    // Puts the view in the window, filling it.
    template<typename W>
    W* place(W* view)
    {
        window->layout()->addWidget(view);
        view->show();
        // A click lands where the user sees a button only once the layouts,
        // nested ones included, have run.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return view;
    }

    // The process's credentials without a key (an entry of its own: reading
    // none keeps what was read before).
    void forgetKey()
    {
        vault->entries.insert(QString::fromLatin1(DesktopCredentials::accessEntry), QStringLiteral("{}"));
        awaitTask(DesktopCredentials::instance().initialize());
    }

    // A stored, validated key with the notice acknowledged.
    void storeGoodKey() { awaitTask(DesktopCredentials::instance().save(goodKey, true, true)); }

    template<typename D>
    // Guarded: a dialog deletes itself once it closes, while a test still waits on it.
    QPointer<D> openDialog(const char* name = nullptr)
    {
        D* found = nullptr;
        waitUntil([&] {
            for (D* d : window->findChildren<D*>())
                if (d->isVisible() && (!name || d->objectName() == QLatin1String(name)))
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    // The requests the double received on a path.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : service.requests())
            if (r.path == path)
                out << r;
        return out;
    }

    KeptVariable keptHome{"HOME"};
    KeptVariable keptConfig{"XDG_CONFIG_HOME"};
    KeptVariable keptProfile{"USERPROFILE"};
    KeptVariable keptUrl{"QUILLORY_URL"};
    QTemporaryDir home;
    ServiceDouble service;
    std::shared_ptr<MemoryVault> vault;
    LocalStore::Options storeOptions;
    std::vector<DocumentPtr> reviewed;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    AppMessenger* messenger = nullptr;
};

} // namespace quillory::testing
