/*
 * Shows the active document's PDF by switching a stack between a loading layer, with a placeholder
 * sheet or a failure, and a ready layer with the page view. The document and render watches each
 * store their value and call showRender, which opens a new version in the page view or falls back
 * to showLoading. What the page view reports goes through the viewer notifier into the viewer
 * state, which supplies the page and zoom for the next open. The status pill and the controls lie
 * outside the stack, so placeOverlays positions them by hand.
 */
#include "ui/pdf/pdf_preview.h"

#include "features/document/render/pdf_renderer.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/viewer/pdf_viewer_controller.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/common/cross_fade_stack.h"
#include "ui/common/empty_state.h"
#include "ui/common/icons.h"
#include "ui/common/outlined_box.h"
#include "ui/common/pill.h"
#include "ui/common/plain_text.h"
#include "ui/common/skeleton.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/pdf/pdf_preview_controls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace quillory {

namespace {

// No document gives no id, which showRender takes as nothing to show.
std::optional<QString> idOf(const DocumentPtr& document)
{
    return document ? std::optional<QString>(document->id()) : std::nullopt;
}

// A page-shaped placeholder while the document's first PDF is made: an A4
// sheet 32 pixels inside the area, with bars where a title and text would be.
class PageSkeleton : public QWidget {
public:
    static constexpr int edge = 32;

    explicit PageSkeleton(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PageSkeleton"));
        sheet_ = new OutlinedBox({.padding = QMargins(40, 40, 40, 40), .radius = 4, .fill = ColorRole::surface}, this);
        auto* content = new QWidget(sheet_);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // A bar without a width gets no alignment and so fills the column; one with a width stays
        // at the left.
        auto bar = [column, content](std::optional<int> width, int height, double radius = 4) {
            auto* skeleton = new Skeleton(width, height, radius, content);
            column->addWidget(skeleton, 0, width ? Qt::AlignLeft : Qt::Alignment());
        };
        bar(90, 8);
        column->addSpacing(36);
        bar(220, 20);
        column->addSpacing(20);
        bar(std::nullopt, 8);
        column->addSpacing(8);
        bar(std::nullopt, 8);
        column->addSpacing(8);
        bar(180, 8);
        column->addSpacing(28);
        auto* boxes = new QHBoxLayout();
        boxes->setSpacing(10);
        for (int i = 0; i < 3; ++i) {
            auto* box = new Skeleton(std::nullopt, 56, 6, content);
            box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            boxes->addWidget(box, 1);
        }
        column->addLayout(boxes);
        column->addStretch(1);
        sheet_->setChild(content);
    }

    QWidget* sheet() const { return sheet_; }

protected:
    // Fits the sheet to the width first, then to the height if it came out too tall. In an area of
    // 1064 x 664, w is 1000 and h is 600; the full width would need a height of about 1414, so the
    // sheet becomes about 424 x 600 at (320, 32).
    void resizeEvent(QResizeEvent*) override
    {
        // An area smaller than its two edges gives 0, not a negative size.
        const double w = std::max(0, width() - 2 * edge);
        const double h = std::max(0, height() - 2 * edge);
        // The largest A4 sheet that fits.
        double sheetW = w;
        double sheetH = w / kA4AspectRatio;
        if (sheetH > h) {
            sheetH = h;
            sheetW = h * kA4AspectRatio;
        }
        sheet_->setGeometry(int(std::lround((width() - sheetW) / 2)), int(std::lround((height() - sheetH) / 2)),
                            int(std::lround(sheetW)), int(std::lround(sheetH)));
    }

private:
    OutlinedBox* sheet_;
};

} // namespace

PdfPreview::PdfPreview(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("PdfPreview"));
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new CrossFadeStack(this);
    stack_->setFadeDuration(fadeMs);
    layout->addWidget(stack_);

    // The loading layer: the placeholder page or the failure.
    loading_ = new QWidget(stack_);
    loading_->setObjectName(QStringLiteral("PreviewLoading"));
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    skeleton_ = new PageSkeleton(loading_);
    failure_ = new EmptyState({}, loading_);
    failure_->setObjectName(QStringLiteral("PreviewFailure"));
    failure_->hide();
    // Both share one column and at most one is unhidden, so that one fills the layer.
    loadingColumn->addWidget(skeleton_);
    loadingColumn->addWidget(failure_);

    ready_ = new QWidget(stack_);
    ready_->setObjectName(QStringLiteral("PreviewReady"));
    auto* readyColumn = new QVBoxLayout(ready_);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    view_ = new PdfPageView(ready_);
    view_->setAccessibleName(container_.read(l10nProvider)->previewModePreview());
    view_->setBackdrop(ColorRole::canvas);
    readyColumn->addWidget(view_);
    stack_->addPage(loading_);
    stack_->addPage(ready_);
    stack_->setCurrent(loading_, false);

    status_ = new Pill({.outlined = true}, this);
    status_->setObjectName(QStringLiteral("PreviewStatus"));
    status_->hide();
    controls_ = new PdfPreviewControls(container_, this);
    controls_->hide();

    // Only the preview writes what the viewer reports back.
    connect(view_, &PdfViewport::documentLoaded, this,
            [this](int pages) { container_.notifier(viewerProvider)->onLoaded(pages); });
    connect(view_, &PdfViewport::pageChanged, this,
            [this](int page) { container_.notifier(viewerProvider)->onPageChanged(page); });
    connect(view_, &PdfViewport::zoomChanged, this,
            [this](double zoom) { container_.notifier(viewerProvider)->onZoomChanged(zoom); });
    connect(view_, &PdfViewport::documentFailed, this, [this](const QString& message) {
        const Ptr<AppLocalizations> l10n = container_.read(l10nProvider);
        // Without a version, the next showRender opens the PDF again even if its version is the
        // same. shownDocument_ is kept, so a PDF of the same document still counts as a
        // continuation.
        shownVersion_.reset();
        failure_->setProps({.icon = icons::alertTriangle, .title = l10n->previewRenderFailedTitle(), .message = message});
        skeleton_->hide();
        failure_->show();
        status_->hide();
        controls_->hide();
        stack_->setCurrent(loading_);
    });

    controllerWatch_ = Watch(container_, pdfViewerControllerProvider,
                             [this](const std::shared_ptr<PdfViewerController>& c) { attach(c); });
    // Only the id counts: a new version of the document is no change here.
    documentWatch_ = Watch(container_, activeDocumentProvider, [this](const DocumentPtr& document) {
        std::optional<QString> id = idOf(document);
        // With no document at the start, both ids are empty and compare equal; first_ still lets
        // that first call reach showRender.
        if (id == documentId_ && !first_)
            return;
        first_ = false;
        documentId_ = std::move(id);
        showRender(render_, documentId_);
    });
    // The id and the render can change in either order. Each handler passes on the other's last
    // stored value, and the loading layer shows until the two match.
    renderWatch_ = Watch(container_, renderedPdfProvider, [this](const AsyncValue<RenderedPdfPtr>& value) {
        render_ = value;
        showRender(render_, documentId_);
    });
    // Follows the reveal request and not the page: the view's own scrolling also changes the page
    // in this state, and following that would make the view jump while it is being scrolled.
    revealListen_ = container_.listen(viewerProvider.select([](const ViewerStatePtr& s) { return s->revealRequest(); }),
                                      [this](const int*, const int&) { onReveal(); });
}

PdfPreview::~PdfPreview()
{
    // The controller is shared and may outlive the preview, while view_ is deleted with its parent
    // after this body. A controller that has since moved to another view is left alone.
    if (controller_ && controller_->view() == view_)
        controller_->detach();
}

bool PdfPreview::isReady() const
{
    return stack_->current() == ready_;
}

PdfPageView* PdfPreview::pageView() const
{
    return isReady() ? view_ : nullptr;
}

void PdfPreview::attach(const std::shared_ptr<PdfViewerController>& controller)
{
    // The old controller is detached only while it still holds this view; if it was given another
    // one, that link must stay.
    if (controller_ && controller_ != controller && controller_->view() == view_)
        controller_->detach();
    controller_ = controller;
    if (controller_)
        controller_->attach(view_);
}

// Brings the preview in line with a render and a document id. It runs for a change of either, so a
// version already on show is not opened again: only the status and the overlays are refreshed, and
// the reader's place is kept.
void PdfPreview::showRender(const AsyncValue<RenderedPdfPtr>& render, const std::optional<QString>& documentId)
{
    const RenderedPdfPtr shown = documentId ? RenderedPdfView::pagesOf(render, *documentId) : nullptr;
    if (!shown) {
        showLoading(render);
        return;
    }
    if (shownVersion_ != shown->version) {
        // A new render is a new viewer, opened at the page and zoom the
        // viewer state holds (read, not followed).
        const ViewerStatePtr state = container_.read(viewerProvider);
        // Has to be worked out before shownDocument_ is overwritten. When version 4 follows
        // version 3 of one document it is true, and the old page images stand in until the new
        // ones are ready; for another document, or after showLoading, it is false.
        const bool sameDocument = shownDocument_ == shown->documentId;
        shownVersion_ = shown->version;
        shownDocument_ = shown->documentId;
        view_->open(shown->bytes, state->page(), state->zoom(), sameDocument);
    }
    stack_->setCurrent(ready_);
    showStatus(render);
    controls_->setVisible(true);
    // Comes last, because it skips hidden overlays and needs the size hint of the status text just
    // set.
    placeOverlays();
}

void PdfPreview::showLoading(const AsyncValue<RenderedPdfPtr>& render)
{
    // With both forgotten, the next PDF is opened whatever its version, and no earlier images
    // stand in for its pages.
    shownVersion_.reset();
    shownDocument_.reset();
    view_->close();
    status_->hide();
    controls_->hide();
    // An error with a new attempt under way shows the placeholder; the failure appears only when
    // nothing is loading.
    if (render.hasError() && !render.isLoading()) {
        const Ptr<AppLocalizations> l10n = container_.read(l10nProvider);
        failure_->setProps({.icon = icons::alertTriangle, .title = l10n->previewRenderFailedTitle(), .message = render.errorText()});
        skeleton_->hide();
        failure_->show();
    } else {
        failure_->hide();
        skeleton_->show();
    }
    stack_->setCurrent(loading_);
}

// Runs only when there is a PDF to show, so a failed render becomes a warning on the pill and the
// pages stay readable.
void PdfPreview::showStatus(const AsyncValue<RenderedPdfPtr>& render)
{
    const Ptr<AppLocalizations> l10n = container_.read(l10nProvider);
    switch (RenderedPdfView::status(render)) {
    case PreviewStatus::rendering:
        status_->setProps({.label = l10n->previewRendering(), .busy = true, .outlined = true});
        // Removes the error text that an outdated status may have left.
        status_->setToolTip({});
        status_->show();
        break;
    case PreviewStatus::outdated:
        status_->setProps({.label = l10n->previewOutdated(),
                           .color = ColorRole::warning,
                           .icon = icons::alertTriangle,
                           .outlined = true});
        setPlainToolTip(status_, render.errorText());
        status_->show();
        break;
    case PreviewStatus::upToDate: status_->hide(); break;
    }
    status_->raise();
}

// The listener's values are ignored and the page is read from the viewer state. With 5 pages
// loaded, a reveal of page 5 jumps and one of page 7 does not.
void PdfPreview::onReveal()
{
    const ViewerStatePtr state = container_.read(viewerProvider);
    // Before the viewer has the pages, the next one opens at the page anyway.
    if (controller_ && controller_->pageCount() >= state->page())
        controller_->jumpToPage(state->page());
}

void PdfPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void PdfPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Back from the editor, another tab or the library: placed for the size
    // the preview has now.
    placeOverlays();
}

// In a preview of 800 x 600, a pill 120 wide gets x = 800 - 16 - 120 = 664, and controls of 300 x
// 40 get x = 250 and y = 600 - 16 - 40 = 544. Both are raised because the stack covers the same
// area.
void PdfPreview::placeOverlays()
{
    // Also while the preview itself is hidden: the overlays are placed for
    // when it shows, not left where they were made.
    if (!status_->isHidden()) {
        const QSize hint = status_->sizeHint();
        status_->setGeometry(width() - statusRight - hint.width(), statusTop, hint.width(), hint.height());
        status_->raise();
    }
    if (!controls_->isHidden()) {
        const QSize hint = controls_->sizeHint();
        controls_->setGeometry((width() - hint.width()) / 2, height() - controlsBottom - hint.height(), hint.width(),
                               hint.height());
        controls_->raise();
    }
}

} // namespace quillory
