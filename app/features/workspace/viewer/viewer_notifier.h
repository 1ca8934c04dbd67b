#pragma once

#include "core/state/providers.h"
#include "features/workspace/viewer/viewer_state.h"

#include <QHash>
#include <QString>

#include <optional>

namespace quillory {

// The only writer of the viewer state. It follows the active document:
// each switch keeps the outgoing document's page and zoom and brings back
// the incoming one's. Zoom and page jumps also go to the shared viewer
// controller; what the viewer reports comes back through the on… calls.
class ViewerNotifier : public Notifier<ViewerStatePtr> {
public:
    ViewerStatePtr build(Ref& ref) override;

    // page = the page, one more reveal request; no clamping.
    void reveal(int page);
    // reveal for the current document; another document remembers the page.
    void revealFor(const QString& documentId, int page);
    // Within 0.5..3.0, on the controller first.
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    // Nothing before a load; else within 1..pageCount, on the controller first.
    void goTo(int page);
    void next();
    void previous();
    void onLoaded(int pageCount);
    void onPageChanged(int page);
    void onZoomChanged(double zoom);

    const std::optional<QString>& currentDocumentId() const { return currentDocumentId_; }
    // The remembered state of a document that is not current, or null.
    ViewerStatePtr savedState(const QString& documentId) const { return savedStates_.value(documentId); }

private:
    void onDocumentChanged(const std::optional<QString>& next);

    std::optional<QString> currentDocumentId_;
    QHash<QString, ViewerStatePtr> savedStates_;
};

extern const NotifierProvider<ViewerNotifier> viewerProvider;

} // namespace quillory
