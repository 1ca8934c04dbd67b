#pragma once

#include "core/async/completer.h"
#include "features/document/render/render_providers.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "ui_pdf/pdf_fixture.h"
#include "support/await_task.h"
#include "support/show_window.h"
#include "ui_common/ui_common_fixture.h"
#include "workspace/workspace_fixture.h"

#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace quillory::testing {

// The sample workspace (thread ta bound to document a and active, tb bound
// to b, tn without a document; a has ten pages, b and c two) in a container
// whose PDF renders make one A4 page per document page at once, or when
// the test lets them go, and fail for a document whose title starts with
// "fail". The views under test sit in a shown window of their own.
class PanelFixture : public WorkspaceFixture {
protected:
    static std::shared_ptr<StoredWorkspace> panelSample()
    {
        auto w = std::make_shared<StoredWorkspace>(*sample());
        w->documents[0].second = makeDocument(QStringLiteral("a"), QStringLiteral("p1"), 10);
        return w;
    }

    void SetUp() override { useTheme(Brightness::light); }
    void TearDown() override
    {
        window.reset();
        container.reset();
        useTheme(Brightness::light);
    }

    void begin(std::vector<Override> more = {}, StoredWorkspacePtr initial = {})
    {
        more.push_back(pdfRenderProvider.overrideWith([this](Ref&) -> RenderFunction {
            return [this](DocumentPtr document) { return renderOf(std::move(document)); };
        }));
        start(initial ? initial : panelSample(), false, std::move(more));
        window = std::make_unique<QWidget>();
    }

    // Shows the view at a size in the window and waits until it is on screen.
    template<typename V>
    V* showView(V* view, QSize size = QSize(600, 800))
    {
        EXPECT_TRUE(showFitted(window.get(), view, size));
        return view;
    }

    // Lets every render that waits finish.
    void releaseRenders()
    {
        auto gates = std::move(gates_);
        gates_.clear();
        for (auto& gate : gates)
            gate.complete();
    }

    ViewerNotifier& viewer() { return *container->notifier(viewerProvider); }
    ViewerStatePtr viewerState() { return container->read(viewerProvider); }

    bool holdRenders = false;
    std::vector<DocumentPtr> renders;
    std::unique_ptr<QWidget> window;

private:
    Task<QByteArray> renderOf(DocumentPtr document)
    {
        renders.push_back(document);
        if (holdRenders) {
            Task<> held = heldRender();
            co_await std::move(held);
        }
        if (document->metadata().title().startsWith(QLatin1String("fail")))
            throw AppException(QStringLiteral("La pagina 2 non entra nel foglio."));
        co_return samplePdf(int(document->pages().size()));
    }

    // The gate of a held render lives only in gates_: a test that ends
    // without releasing it drops it, which cancels the render. A copy kept
    // in the render's own frame would keep it waiting, and the frame alive,
    // for good.
    Task<> heldRender()
    {
        Completer<> gate;
        gates_.push_back(gate);
        return gate.future();
    }

    std::vector<Completer<>> gates_;
};

} // namespace quillory::testing
