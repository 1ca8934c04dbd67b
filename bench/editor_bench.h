/*
 * Builds an in-memory workspace around one generated document and puts an editor on it on demand.
 * The constructor turns JSON into a document, hands the workspace to a container through provider
 * overrides and shows an empty window. After that open() builds the editor as a child of that
 * window, and close() takes it away again. Posted events are sent at each stage, so work queued by
 * one does not spill into the next. Call close() before a second open(), since one pointer holds
 * the editor.
 */
#pragma once
// The outline editor of one document of n pages, shown in a window of the
// panel's usual size on a fake clock that never moves by itself: what the
// editor benchmarks build on.
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "storage/workspace_builders.h"
#include "ui/document/outline_editor.h"

#include <QApplication>

#include <memory>

namespace quillory::bench {

// Members are destroyed from last to first: the window goes before the container, and the
// container before the scheduler it was given by pointer.
struct EditorBench {
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    OutlineEditor* editor = nullptr;

    // The workspace only; `open` shows the editor. Plain pages hold a
    // heading and paragraphs; rich ones also a list, a table, metrics and
    // a quote.
    explicit EditorBench(int pages, int paragraphs = 2, bool rich = false)
    {
        Json json = testing::documentJson(QStringLiteral("a"), QStringLiteral("p1"), pages, paragraphs);
        if (rich)
            for (int i = 0; i < pages; ++i) {
                Json& blocks = json["pages"][i]["blocks"];
                // The page index keeps block ids apart across the document: page 3 gets r3-l,
                // r3-t, r3-m and r3-q.
                const std::string id = "r" + std::to_string(i) + "-";
                blocks.push_back({{"id", id + "l"}, {"type", "bullets"}, {"items", {"Canone annuo", "Spese a carico del conduttore"}}});
                blocks.push_back({{"id", id + "t"}, {"type", "table"}, {"columns", {"Voce", "Importo", "Scadenza"}},
                                  {"rows", Json::array({Json::array({"Canone", "12.000", "31/01"}),
                                                        Json::array({"Deposito", "3.000", "31/01"}),
                                                        Json::array({"Spese", "900", "30/06"})})},
                                  {"caption", "Tabella"}});
                blocks.push_back({{"id", id + "m"}, {"type", "metrics"},
                                  {"items", {{{"label", "Canone"}, {"value", "12k"}, {"delta", "+4%"}},
                                             {{"label", "Durata"}, {"value", "6 anni"}, {"delta", ""}},
                                             {{"label", "Rate"}, {"value", "4"}, {"delta", ""}}}}});
                blocks.push_back({{"id", id + "q"}, {"type", "quote"}, {"text", "Pacta sunt servanda."}, {"author", "Brocardo"}});
            }
        auto w = std::make_shared<StoredWorkspace>();
        w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
        w->documents.append({QStringLiteral("a"), QuillDocument::fromJson(json)});
        w->threads = {{QStringLiteral("ta"), testing::makeThread(QStringLiteral("ta"), QStringLiteral("p1"),
                                                                 QStringLiteral("A"), QStringLiteral("a"))}};
        w->activeThreadId = QStringLiteral("ta");
        // The workspace comes in through the first-run override; the store is a null pointer and
        // the review callback does nothing.
        container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>()),
                          firstRunWorkspaceProvider.overrideWithValue(StoredWorkspacePtr(w)),
                          reviewRequestProvider.overrideWithValue(
                              ReviewRequest([](ProviderContainer&, const DocumentPtr&) {}))},
            .scheduler = &scheduler});
        // Read here so that the first read of the workspace falls in the constructor, outside
        // open().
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
        // Posted layout requests go first, so that the synchronous repaint draws the editor at its
        // final geometry.
        QApplication::sendPostedEvents();
        window->repaint();
    }

    void close()
    {
        // The container and window are still alive here, and a deleted child leaves its parent, so
        // the window will not delete it again. Deleting null does nothing, which lets the
        // destructor call this after an explicit close() or with no open() at all.
        delete editor;
        editor = nullptr;
        // Deferred deletes are asked for by type because processEvents() does not promise to
        // deliver them outside a running event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

} // namespace quillory::bench
