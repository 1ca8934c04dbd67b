#pragma once

#include <array>
#include <memory>
#include <optional>

namespace quillory {

class ViewerState;
using ViewerStatePtr = std::shared_ptr<const ViewerState>;

// What ViewerState::copyWith replaces; empty fields stay.
struct ViewerStateChanges {
    std::optional<int> page = {};
    std::optional<int> pageCount = {};
    std::optional<double> zoom = {};
    std::optional<int> revealRequest = {};
};

// What the application knows of the live preview's viewer: the page shown
// (1-based), the pages of the loaded PDF (0 before a load), the zoom, and a
// counter of requests to jump to `page`. Immutable; no equality of its own.
class ViewerState {
public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 3.0;
    static constexpr std::array<double, 7> kZoomSteps{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};

    explicit ViewerState(int page = 1, int pageCount = 0, double zoom = 1.0, int revealRequest = 0)
        : page_(page), pageCount_(pageCount), zoom_(zoom), revealRequest_(revealRequest) {}

    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    double zoom() const { return zoom_; }
    int revealRequest() const { return revealRequest_; }

    ViewerStatePtr copyWith(const ViewerStateChanges& c) const
    {
        return std::make_shared<const ViewerState>(c.page.value_or(page_), c.pageCount.value_or(pageCount_),
                                                   c.zoom.value_or(zoom_), c.revealRequest.value_or(revealRequest_));
    }

private:
    int page_;
    int pageCount_;
    double zoom_;
    int revealRequest_;
};

} // namespace quillory
