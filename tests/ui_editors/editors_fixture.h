#pragma once

#include "support/show_window.h"
#include "ui_common/ui_common_fixture.h"
#include "workspace/workspace_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

namespace quillory::testing {

// The sample workspace (thread ta bound to document a, active; a and b of
// two pages, each a heading and two paragraphs) on a fake clock, with the
// views under test in a shown, active window of their own.
class EditorsFixture : public WorkspaceFixture {
protected:
    void SetUp() override { useTheme(Brightness::light); }
    void TearDown() override
    {
        window.reset();
        container.reset();
    }

    void begin(StoredWorkspacePtr initial = {}, std::vector<Override> more = {})
    {
        start(std::move(initial), false, std::move(more));
        window = std::make_unique<QWidget>();
    }

    // Shows the view at a size in the window, which is made the active one.
    template<typename V>
    V* showView(V* view, QSize size = QSize(640, 800))
    {
        EXPECT_TRUE(showFitted(window.get(), view, size, WindowWait::active));
        return view;
    }

    int undoCount(const QString& documentId) { return state()->historyOf(documentId)->undoCount(); }
    QString lastUndoLabel(const QString& documentId)
    {
        const auto* entry = state()->historyOf(documentId)->lastUndo();
        return entry ? entry->label : QString();
    }

    std::unique_ptr<QWidget> window;
};

} // namespace quillory::testing
