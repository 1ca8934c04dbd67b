#pragma once

// The floating bar of the PDF preview: previous page, the page text
// ("3 / 12", or "–" before a load), next page, a separator, zoom out, the
// zoom text (a click sets 100 %), zoom in. It follows the viewer state and
// changes it only through the viewer notifier.

#include "core/state/provider_container.h"
#include "features/workspace/viewer/viewer_state.h"
#include "ui/common/binding.h"

#include <QWidget>

#include <memory>

namespace quillory {

class ThemeWatch;
class ToolbarButton;

class PdfPreviewControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int radius = 12;
    static constexpr int pageTextWidth = 64;
    static constexpr int zoomTextWidth = 52;
    static constexpr int zoomTextHeight = 32;

    explicit PdfPreviewControls(ProviderContainer& container, QWidget* parent = nullptr);
    ~PdfPreviewControls() override;

    ToolbarButton* previousButton() const { return previous_; }
    ToolbarButton* nextButton() const { return next_; }
    ToolbarButton* zoomOutButton() const { return zoomOut_; }
    ToolbarButton* zoomInButton() const { return zoomIn_; }
    QWidget* pageText() const { return pageText_; }
    QWidget* zoomText() const { return zoomText_; }

    // "3 / 12", or "–" while no page count is known; "125%".
    static QString pageTextOf(const ViewerState& state);
    static QString zoomTextOf(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showState(const ViewerStatePtr& state);

    ProviderContainer& container_;
    ToolbarButton* previous_;
    QWidget* pageText_;
    ToolbarButton* next_;
    ToolbarButton* zoomOut_;
    QWidget* zoomText_;
    ToolbarButton* zoomIn_;
    Binding<ViewerStatePtr> viewer_;
};

} // namespace quillory
