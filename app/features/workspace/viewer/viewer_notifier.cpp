/*
 * Keeps the viewer's page, page count, zoom and reveal counter as immutable values, replacing the
 * whole value at each change. Commands such as setZoom and goTo clamp their argument, drive the
 * shared controller and then record the result, while the on… calls record what the viewer
 * reports. A switch of the active document stores the outgoing value under its id and starts from
 * the incoming one's, with the page count at 0 until onLoaded supplies it.
 */
#include "features/workspace/viewer/viewer_notifier.h"

#include "features/workspace/active_document_provider.h"
#include "features/workspace/viewer/pdf_viewer_controller.h"

#include <algorithm>

namespace quillory {

namespace {

// A zoom within this margin of a step counts as at that step.
constexpr double kStepMargin = 0.01;

std::optional<QString> idOf(const DocumentPtr& document)
{
    return document ? std::optional<QString>(document->id()) : std::nullopt;
}

} // namespace

ViewerStatePtr ViewerNotifier::build(Ref& ref)
{
    currentDocumentId_ = idOf(ref.read(activeDocumentProvider));
    // Only another document counts, not a new version of the same one.
    ref.listen(activeDocumentProvider.select(&idOf),
               [this](const std::optional<QString>*, const std::optional<QString>& next) { onDocumentChanged(next); });
    return std::make_shared<const ViewerState>();
}

void ViewerNotifier::onDocumentChanged(const std::optional<QString>& next)
{
    // state() still belongs to the outgoing document here, so it has to be stored before setState
    // below replaces it.
    const std::optional<QString> previous = std::exchange(currentDocumentId_, next);
    if (previous)
        savedStates_.insert(*previous, state());
    const ViewerStatePtr saved = next ? savedStates_.value(*next) : ViewerStatePtr();
    // Only page and zoom come back. The page count of 0 makes goTo do nothing until the incoming
    // PDF has loaded.
    setState(saved ? std::make_shared<const ViewerState>(saved->page(), 0, saved->zoom(), 0)
                   : std::make_shared<const ViewerState>());
}

void ViewerNotifier::reveal(int page)
{
    setState(state()->copyWith({.page = page, .revealRequest = state()->revealRequest() + 1}));
}

void ViewerNotifier::revealFor(const QString& documentId, int page)
{
    if (currentDocumentId_ == documentId) {
        reveal(page);
        return;
    }
    // A document not seen before starts from the defaults (zoom 1.0) with just the page replaced.
    const ViewerStatePtr saved = savedStates_.value(documentId);
    savedStates_.insert(documentId, (saved ? saved : std::make_shared<const ViewerState>())->copyWith({.page = page}));
}

void ViewerNotifier::setZoom(double zoom)
{
    const double clamped = std::clamp(zoom, ViewerState::kMinZoom, ViewerState::kMaxZoom);
    ref().read(pdfViewerControllerProvider)->setZoomLevel(clamped);
    setState(state()->copyWith({.zoom = clamped}));
}

void ViewerNotifier::zoomIn()
{
    const double zoom = state()->zoom();
    const auto& steps = ViewerState::kZoomSteps;
    // From 1.0 this finds 1.25. From 1.245 it finds 1.5, because 1.25 is not above 1.255.
    const auto it = std::find_if(steps.begin(), steps.end(), [zoom](double s) { return s > zoom + kStepMargin; });
    setZoom(it == steps.end() ? ViewerState::kMaxZoom : *it);
}

void ViewerNotifier::zoomOut()
{
    const double zoom = state()->zoom();
    const auto& steps = ViewerState::kZoomSteps;
    // Searches from the largest step down: 1.1 gives 1.0, the first step below 1.09.
    const auto it = std::find_if(steps.rbegin(), steps.rend(), [zoom](double s) { return s < zoom - kStepMargin; });
    setZoom(it == steps.rend() ? ViewerState::kMinZoom : *it);
}

void ViewerNotifier::goTo(int page)
{
    const ViewerStatePtr current = state();
    if (current->pageCount() == 0)
        return;
    const int clamped = std::clamp(page, 1, current->pageCount());
    ref().read(pdfViewerControllerProvider)->jumpToPage(clamped);
    // The state is read again instead of reusing current, so a change made during the controller
    // call is kept.
    setState(state()->copyWith({.page = clamped}));
}

void ViewerNotifier::next()
{
    goTo(state()->page() + 1);
}

void ViewerNotifier::previous()
{
    goTo(state()->page() - 1);
}

void ViewerNotifier::onLoaded(int pageCount)
{
    // A PDF without pages has no page to clamp to: keep the page and report
    // no load, so that page jumps wait for a real one.
    const int count = std::max(pageCount, 0);
    // Page 8 becomes 5 when the loaded PDF has 5 pages.
    const int page = count > 0 ? std::clamp(state()->page(), 1, count) : state()->page();
    setState(state()->copyWith({.page = page, .pageCount = count}));
}

void ViewerNotifier::onPageChanged(int page)
{
    setState(state()->copyWith({.page = page}));
}

void ViewerNotifier::onZoomChanged(double zoom)
{
    setState(state()->copyWith({.zoom = zoom}));
}

const NotifierProvider<ViewerNotifier> viewerProvider;

} // namespace quillory
