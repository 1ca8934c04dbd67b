#pragma once

// The live preview of the active document: the last PDF rendered of it in
// the page view, with the render's status at the top right and the viewer
// controls floating at the bottom. Before the document's first PDF exists
// it shows a placeholder page; when rendering failed with no earlier PDF,
// the failure. It keeps the shared viewer state in step with the page view
// (only it writes page, page count and zoom back) and jumps to every page
// revealed from elsewhere.

#include "core/state/provider_container.h"
#include "features/workspace/viewer/rendered_pdf.h"
#include "ui/common/binding.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace quillory {

class CrossFadeStack;
class EmptyState;
class PdfPageView;
class PdfPreviewControls;
class PdfViewerController;
class Pill;

class PdfPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 160;
    static constexpr int statusTop = 12;
    static constexpr int statusRight = 16;
    static constexpr int controlsBottom = 16;

    explicit PdfPreview(ProviderContainer& container, QWidget* parent = nullptr);
    ~PdfPreview() override;

    // "ready" while a PDF is on show, else "loading".
    bool isReady() const;
    // The page view of the PDF on show; null while loading.
    PdfPageView* pageView() const;
    // The version of the render on show, or none.
    std::optional<int> shownVersion() const { return shownVersion_; }
    QWidget* placeholder() const { return skeleton_; }
    EmptyState* failure() const { return failure_; }
    Pill* statusPill() const { return status_; }
    PdfPreviewControls* controls() const { return controls_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showRender(const AsyncValue<RenderedPdfPtr>& render, const std::optional<QString>& documentId);
    void showLoading(const AsyncValue<RenderedPdfPtr>& render);
    void showStatus(const AsyncValue<RenderedPdfPtr>& render);
    void attach(const std::shared_ptr<PdfViewerController>& controller);
    void onReveal();
    void placeOverlays();

    ProviderContainer& container_;
    CrossFadeStack* stack_;
    QWidget* loading_;
    QWidget* skeleton_;
    EmptyState* failure_;
    QWidget* ready_;
    PdfPageView* view_;
    Pill* status_;
    PdfPreviewControls* controls_;
    std::optional<int> shownVersion_;
    std::optional<QString> shownDocument_;
    std::shared_ptr<PdfViewerController> controller_;
    AsyncValue<RenderedPdfPtr> render_;
    std::optional<QString> documentId_;
    bool first_ = true;
    Watch renderWatch_;
    Watch documentWatch_;
    Watch controllerWatch_;
    Subscription revealListen_;
};

} // namespace quillory
