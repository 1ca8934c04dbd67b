#pragma once
// The outline editor of one document of n pages, shown in a window of the
// panel's usual size on a fake clock that never moves by itself: what the
// editor benchmarks build on.
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "storage/workspace_builders.h"
#include "ui/document/outline_editor.h"

#include <QApplication>

#include <memory>

namespace quillory::bench {

struct EditorBench {
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    OutlineEditor* editor = nullptr;

    // The workspace only; `open` shows the editor.
    explicit EditorBench(int pages, int paragraphs = 2)
    {
        auto w = std::make_shared<StoredWorkspace>();
        w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
        w->documents.append(
            {QStringLiteral("a"), testing::makeDocument(QStringLiteral("a"), QStringLiteral("p1"), pages, paragraphs)});
        w->threads = {{QStringLiteral("ta"), testing::makeThread(QStringLiteral("ta"), QStringLiteral("p1"),
                                                                 QStringLiteral("A"), QStringLiteral("a"))}};
        w->activeThreadId = QStringLiteral("ta");
        container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>()),
                          firstRunWorkspaceProvider.overrideWithValue(StoredWorkspacePtr(w)),
                          reviewRequestProvider.overrideWithValue(
                              ReviewRequest([](ProviderContainer&, const DocumentPtr&) {}))},
            .scheduler = &scheduler});
        container->read(workspaceProvider);
        window = std::make_unique<QWidget>();
        window->resize(760, 900);
        window->show();
        QApplication::processEvents();
    }

    ~EditorBench() { close(); }

    // The editor on screen: built, laid out and painted.
    void open()
    {
        editor = new OutlineEditor(*container, window.get());
        editor->setGeometry(window->rect());
        editor->show();
        QApplication::sendPostedEvents();
        window->repaint();
    }

    void close()
    {
        delete editor;
        editor = nullptr;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

} // namespace quillory::bench
