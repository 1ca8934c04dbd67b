#include "ui/pdf/pdf_page_view.h"

#include "core/theme/app_theme.h"
#include "ui/common/accessible_role.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// How much one notch of the wheel with Ctrl held zooms.
constexpr double kWheelZoomStep = 1.1;
// The narrowest a page is laid out, however narrow the view.
constexpr double kMinPageWidth = 120;
// Where a found passage is brought to, from the top of the view.
constexpr double kFoundAt = 0.15;
// A band of a page is rendered with this share of the page's height beyond
// the rows on show, either way, so a few steps of scrolling stay within it.
constexpr int kBandSlackDivisor = 4;

// The pages laid out for a view of this width: also worked out in the page
// worker, for the first pages of a PDF it opens.
struct PageGeometry {
    std::vector<QRect> rects;
    QSize contentSize;
    double scale = 1.0; // pixels per point
};

PageGeometry layOut(const QList<QSizeF>& points, int viewportWidth, double zoom)
{
    PageGeometry layout;
    const int n = int(points.size());
    if (n == 0)
        return layout;
    layout.rects.resize(std::size_t(n));
    double widest = 1;
    for (const QSizeF& p : points)
        widest = std::max(widest, p.width());
    const double available = std::max(double(viewportWidth - 2 * PdfPageView::margin), kMinPageWidth);
    layout.scale = zoom * available / widest;
    const int inner = std::max(int(std::lround(available)), int(std::lround(widest * layout.scale)));
    int y = PdfPageView::margin;
    for (int i = 0; i < n; ++i) {
        const int w = std::max(1, int(std::lround(points[i].width() * layout.scale)));
        const int h = std::max(1, int(std::lround(points[i].height() * layout.scale)));
        layout.rects[std::size_t(i)] = QRect(PdfPageView::margin + (inner - w) / 2, y, w, h);
        y += h + PdfPageView::pageSpacing;
    }
    layout.contentSize = QSize(inner + 2 * PdfPageView::margin, y - PdfPageView::pageSpacing + PdfPageView::margin);
    return layout;
}

// Indexes (from 0) of the pages that cross the content rows [top, bottom).
std::pair<int, int> pagesIn(const std::vector<QRect>& rects, int top, int bottom)
{
    const auto first = std::lower_bound(rects.begin(), rects.end(), top,
                                        [](const QRect& r, int y) { return r.top() + r.height() <= y; });
    auto last = first;
    while (last != rects.end() && last->top() < bottom)
        ++last;
    return {int(first - rects.begin()), int(last - rects.begin())};
}

QSize imagePixels(const QRect& r, double dpr)
{
    double w = r.width() * dpr;
    double h = r.height() * dpr;
    if (w * h > double(PdfPageView::maxImagePixels)) {
        const double f = std::sqrt(double(PdfPageView::maxImagePixels) / (w * h));
        w *= f;
        h *= f;
    }
    return {std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h)))};
}

// The rows [from, to) of the page's image that show between the content
// rows [top, bottom), and what to render for them: the whole page, or a
// band around those rows when less than a quarter of the page shows (the
// next page peeking in). The rasteriser places a band's rows up to a pixel
// off the whole page's, and a band saves only part of a page's cost (most
// of it is reading the page), so bands are kept for such slivers.
PdfPagePart shownPart(int index, const QRect& r, double dpr, int top, int bottom, int* from, int* to)
{
    const QSize pixels = imagePixels(r, dpr);
    const double perRow = double(pixels.height()) / r.height();
    const int shownFrom = std::clamp(top - r.top(), 0, r.height());
    const int shownTo = std::clamp(bottom - r.top(), 0, r.height());
    *from = std::clamp(int(std::floor(shownFrom * perRow)), 0, pixels.height());
    *to = std::clamp(int(std::ceil(shownTo * perRow)), *from, pixels.height());
    PdfPagePart part{index, pixels};
    part.devicePixelRatio = dpr;
    if ((shownTo - shownFrom) * 4 >= r.height())
        return part;
    const int slack = pixels.height() / kBandSlackDivisor;
    part.top = std::max(0, *from - slack);
    part.rows = std::max(1, std::min(pixels.height(), *to + slack) - part.top);
    return part;
}

bool holds(const PdfPagePart& part, int from, int to)
{
    return part.whole() || (part.top <= from && part.top + part.rows >= to);
}

} // namespace

PdfPageView::PdfPageView(QWidget* parent) : PdfViewport(parent), renderer_(PdfPageRenderer::instance())
{
    setObjectName(QStringLiteral("PdfPageView"));
    setFrameShape(QFrame::NoFrame);
    // Focusable for its keys (pages, scrolling): a document to readers,
    // named by the view that shows it.
    setFocusPolicy(Qt::StrongFocus);
    AccessibleRole::set(this, QAccessible::Document);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

PdfPageView::~PdfPageView()
{
    inFlight_.clear();
    search_.reset();
    for (const std::optional<PdfKey>& held : {key_, pendingKey_, standInKey_})
        if (held)
            renderer_.release(*held);
}

void PdfPageView::close()
{
    inFlight_.clear();
    search_.reset();
    hits_.clear();
    for (std::optional<PdfKey>* held : {&key_, &pendingKey_})
        if (*held)
            renderer_.release(*std::exchange(*held, std::nullopt));
    dropStandIn();
    points_.clear();
    rects_.clear();
    contentSize_ = QSize();
    updateScrollRanges();
    viewport()->update();
}

void PdfPageView::setBackdrop(Tint backdrop)
{
    backdrop_ = backdrop;
    viewport()->update();
}

void PdfPageView::open(const QByteArray& bytes, int page, double zoom, bool continuation)
{
    const PdfKey key = PdfPageRenderer::keyOf(bytes);
    if (pendingKey_)
        renderer_.release(*pendingKey_);
    pendingKey_ = key;
    renderer_.open(
        key, bytes, this,
        [this, key, page, zoom, continuation](const PdfOpenResult& result) { loaded(key, result, page, zoom, continuation); },
        firstParts(page, std::clamp(zoom, minZoom, maxZoom)));
}

void PdfPageView::loaded(PdfKey key, const PdfOpenResult& result, int page, double zoom, bool continuation)
{
    if (pendingKey_ != key)
        return; // superseded; its hold went with it
    pendingKey_.reset();
    inFlight_.clear();
    search_.reset();
    hits_.clear();
    searched_.clear();
    const std::optional<PdfKey> previous = std::exchange(key_, std::nullopt);
    if (result.error) {
        renderer_.release(key);
        dropStandIn();
        if (previous)
            renderer_.release(*previous);
        points_.clear();
        rects_.clear();
        updateScrollRanges();
        viewport()->update();
        emit documentFailed(*result.error);
        return;
    }
    if (continuation && previous && *previous != key) {
        dropStandIn();
        standInKey_ = previous;
        standInPages_ = int(points_.size());
    } else {
        if (!continuation)
            dropStandIn();
        if (previous)
            renderer_.release(*previous);
    }
    key_ = key;
    points_ = result.pagePoints;
    zoom_ = std::clamp(zoom, minZoom, maxZoom);
    currentPage_ = std::clamp(page, 1, pageCount());
    wasSettled_ = false;
    layoutPages();
    jumping_ = true;
    scrollToPageTop(currentPage_ - 1);
    jumping_ = false;
    viewport()->update();
    emit documentLoaded(pageCount());
}

void PdfPageView::dropStandIn()
{
    if (standInKey_)
        renderer_.release(*std::exchange(standInKey_, std::nullopt));
    standInPages_ = 0;
}

void PdfPageView::layoutPages()
{
    PageGeometry layout = layOut(points_, viewport()->width(), zoom_);
    // Pages that overflow a view showing no scroll bar yet bring the bar,
    // which takes its width from them: laid out for that width at once, the
    // pages on show are rendered once, not at the wider size and again. Only
    // where they overflow at that width too: otherwise the bar may come and
    // go, and the view keeps to how Qt settles it. (Asked of the view, not
    // the screen: a view built hidden already has the bar it will show.)
    if (!verticalScrollBar()->isVisibleTo(this) && verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
        && layout.contentSize.height() > viewport()->height()) {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
        PageGeometry narrower = layOut(points_, viewport()->width() - bar, zoom_);
        if (narrower.contentSize.height() > viewport()->height())
            layout = std::move(narrower);
    }
    rects_ = std::move(layout.rects);
    contentSize_ = layout.contentSize;
    if (!rects_.empty())
        scale_ = layout.scale;
    updateScrollRanges();
}

void PdfPageView::updateScrollRanges()
{
    const QSize view = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setPageStep(view.width());
    v->setPageStep(view.height());
    h->setRange(0, std::max(0, contentSize_.width() - view.width()));
    v->setRange(0, std::max(0, contentSize_.height() - view.height()));
}

QPoint PdfPageView::scrollOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

std::pair<int, int> PdfPageView::pagesBetween(int top, int bottom) const
{
    return pagesIn(rects_, top, bottom);
}

QRect PdfPageView::pageRect(int page) const
{
    if (page < 1 || page > int(rects_.size()))
        return {};
    return rects_[std::size_t(page - 1)].translated(-scrollOffset());
}

QList<int> PdfPageView::visiblePages() const
{
    const int top = scrollOffset().y();
    const auto [first, last] = pagesBetween(top, top + viewport()->height());
    QList<int> pages;
    for (int i = first; i < last; ++i)
        pages << i + 1;
    return pages;
}

QSize PdfPageView::pixelsFor(int index) const
{
    return imagePixels(rects_[std::size_t(index)], viewport()->devicePixelRatioF());
}

PdfPagePart PdfPageView::partOnShow(int index, int* from, int* to) const
{
    const int top = scrollOffset().y();
    return shownPart(index, rects_[std::size_t(index)], viewport()->devicePixelRatioF(), top, top + viewport()->height(),
                     from, to);
}

PdfFirstParts PdfPageView::firstParts(int page, double zoom) const
{
    const int height = viewport()->height();
    // A view not yet given its size (still being built) knows no parts on show.
    if (height <= 0 || viewport()->width() <= 0 || !testAttribute(Qt::WA_Resized))
        return {};
    // Laid out as loaded() will: when the pages overflow a view that shows
    // no scroll bar yet, the bar takes its width from the pages.
    const int width = viewport()->width();
    const int barWidth = !verticalScrollBar()->isVisible() && verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                             ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar())
                             : 0;
    const double dpr = viewport()->devicePixelRatioF();
    return [page, zoom, width, barWidth, height, dpr](const QList<QSizeF>& points) {
        PageGeometry layout = layOut(points, width, zoom);
        if (barWidth > 0 && layout.contentSize.height() > height)
            layout = layOut(points, width - barWidth, zoom);
        QList<PdfPagePart> parts;
        if (layout.rects.empty())
            return parts;
        const int index = std::clamp(page, 1, int(layout.rects.size())) - 1;
        const int top = std::clamp(layout.rects[std::size_t(index)].top() - margin, 0,
                                   std::max(0, layout.contentSize.height() - height));
        const auto [first, last] = pagesIn(layout.rects, top, top + height);
        for (int i = first; i < last; ++i) {
            const QRect& r = layout.rects[std::size_t(i)];
            int from = 0;
            int to = 0;
            parts << shownPart(i, r, dpr, top, top + height, &from, &to);
        }
        return parts;
    };
}

bool PdfPageView::isSettled() const
{
    if (!key_ || pendingKey_)
        return false;
    const int top = scrollOffset().y();
    const auto [first, last] = pagesBetween(top, top + viewport()->height());
    for (int i = first; i < last; ++i) {
        int from = 0;
        int to = 0;
        const PdfPagePart part = partOnShow(i, &from, &to);
        if (!renderer_.piece(*key_, i, part.pixels).covers(from, to))
            return false;
    }
    return true;
}

void PdfPageView::requestVisible()
{
    if (!key_)
        return;
    const int top = scrollOffset().y();
    const auto [first, last] = pagesBetween(top, top + viewport()->height());
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        // Gone from view, asked at another size or for rows no longer on
        // show: the ticket's end cancels it.
        bool keep = it->first >= first && it->first < last;
        if (keep) {
            int from = 0;
            int to = 0;
            const PdfPagePart wanted = partOnShow(it->first, &from, &to);
            keep = it->second.first.pixels == wanted.pixels && holds(it->second.first, from, to);
        }
        it = keep ? std::next(it) : inFlight_.erase(it);
    }
    for (int i = first; i < last; ++i) {
        int from = 0;
        int to = 0;
        const PdfPagePart part = partOnShow(i, &from, &to);
        if (inFlight_.count(i) || renderer_.piece(*key_, i, part.pixels).covers(from, to))
            continue;
        wasSettled_ = false;
        const PdfKey key = *key_;
        auto ticket = renderer_.render(key, part, this, [this, part, key] {
            auto it = inFlight_.find(part.page);
            if (it != inFlight_.end() && it->second.first.pixels == part.pixels && it->second.first.top == part.top
                && it->second.first.rows == part.rows)
                inFlight_.erase(it);
            if (key_ == key && part.page < int(rects_.size()))
                viewport()->update(pageRect(part.page + 1));
        });
        inFlight_[i] = {part, std::move(ticket)};
    }
}

void PdfPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), backdrop_.resolve());
    if (!key_ || rects_.empty())
        return;
    const QPoint offset = scrollOffset();
    const QRect dirty = event->rect();
    const auto [first, last] = pagesBetween(offset.y() + dirty.top(), offset.y() + dirty.bottom() + 1);
    const QColor shadow = AppTheme::pageShadow();
    QColor found = colorOf(ColorRole::info);
    found.setAlphaF(0.3);
    const double dpr = viewport()->devicePixelRatioF();
    for (int i = first; i < last; ++i) {
        const QRect r = rects_[std::size_t(i)].translated(-offset);
        painter.fillRect(r.adjusted(-1, 0, 1, 2), shadow);
        painter.fillRect(r.adjusted(0, 0, 0, 1), shadow);
        const QSize pixels = pixelsFor(i);
        const PdfPagePiece own = renderer_.piece(*key_, i, pixels);
        const bool whole = own.covers(0, pixels.height());
        if (whole && pixels == r.size() * dpr) {
            if (own.image.devicePixelRatio() == dpr) {
                painter.drawImage(r.topLeft(), own.image);
            } else {
                // Marking a shared image copies all of its pixels: only for
                // one made for a view of another ratio.
                QImage image = own.image;
                image.setDevicePixelRatio(dpr);
                painter.drawImage(r.topLeft(), image);
            }
        } else {
            // Beneath what there is of the page's own image: a whole image
            // of it at another size, else what the PDF shown before had.
            QImage standIn;
            PdfPagePiece before;
            const PdfPagePiece* pieces[] = {&before, &own};
            if (!whole) {
                standIn = renderer_.anyCached(*key_, i);
                if (standIn.isNull() && standInKey_ && i < standInPages_) {
                    standIn = renderer_.anyCached(*standInKey_, i);
                    if (standIn.isNull())
                        before = renderer_.piece(*standInKey_, i, pixels);
                }
            }
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            if (!standIn.isNull())
                painter.drawImage(QRectF(r), standIn);
            else if (!whole)
                painter.fillRect(r, Qt::white);
            const double perRow = double(r.height()) / pixels.height();
            for (const PdfPagePiece* piece : pieces)
                if (!piece->isNull())
                    painter.drawImage(QRectF(r.left(), r.top() + piece->top * perRow, r.width(),
                                             piece->image.height() * perRow),
                                      piece->image);
            painter.restore();
        }
        for (const PdfTextHit& hit : std::as_const(hits_)) {
            if (hit.page != i)
                continue;
            for (const QRectF& box : hit.boxes)
                painter.fillRect(QRectF(r.left() + box.left() * scale_, r.top() + box.top() * scale_,
                                        box.width() * scale_, box.height() * scale_),
                                 found);
        }
    }
    requestVisible();
    if (!wasSettled_ && isSettled()) {
        wasSettled_ = true;
        dropStandIn();
        QMetaObject::invokeMethod(this, &PdfPageView::settled, Qt::QueuedConnection);
    }
}

std::optional<PdfPageView::Anchor> PdfPageView::anchorAt(QPointF inViewport) const
{
    if (rects_.empty())
        return std::nullopt;
    const QPointF content = inViewport + QPointF(scrollOffset());
    // The page under the point, else the next one below it (or the last).
    auto it = std::lower_bound(rects_.begin(), rects_.end(), content.y(),
                               [](const QRect& r, double y) { return r.top() + r.height() <= y; });
    if (it == rects_.end())
        --it;
    const QRectF page(*it);
    Anchor anchor;
    anchor.page = int(it - rects_.begin());
    const QPointF within = content - page.topLeft();
    const QPointF clamped(std::clamp(within.x(), 0.0, page.width()), std::clamp(within.y(), 0.0, page.height()));
    anchor.inPage = clamped / scale_;
    anchor.outside = within - clamped;
    anchor.inViewport = inViewport;
    return anchor;
}

void PdfPageView::restore(const Anchor& anchor)
{
    if (anchor.page >= int(rects_.size()))
        return;
    const QRectF page(rects_[std::size_t(anchor.page)]);
    const QPointF content = page.topLeft() + anchor.inPage * scale_ + anchor.outside;
    horizontalScrollBar()->setValue(int(std::lround(content.x() - anchor.inViewport.x())));
    verticalScrollBar()->setValue(int(std::lround(content.y() - anchor.inViewport.y())));
}

void PdfPageView::scrollToPageTop(int index)
{
    if (index < 0 || index >= int(rects_.size()))
        return;
    verticalScrollBar()->setValue(rects_[std::size_t(index)].top() - margin);
}

void PdfPageView::resizeEvent(QResizeEvent* event)
{
    PdfViewport::resizeEvent(event);
    if (rects_.empty())
        return;
    // What was at the top of the view stays there; a resize is no page change.
    const std::optional<Anchor> anchor = anchorAt(QPointF(viewport()->width() / 2.0, 0));
    jumping_ = true;
    layoutPages();
    if (anchor)
        restore(*anchor);
    jumping_ = false;
}

void PdfPageView::setZoomFactor(double zoom)
{
    applyZoom(zoom, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0), true);
}

void PdfPageView::applyZoom(double zoom, QPointF around, bool report)
{
    const double next = std::clamp(zoom, minZoom, maxZoom);
    if (next == zoom_)
        return;
    const std::optional<Anchor> anchor = anchorAt(around);
    zoom_ = next;
    if (!rects_.empty()) {
        layoutPages();
        if (anchor)
            restore(*anchor);
        viewport()->update();
    }
    if (report)
        emit zoomChanged(next);
}

void PdfPageView::jumpToPage(int page)
{
    if (rects_.empty())
        return;
    const int target = std::clamp(page, 1, pageCount());
    jumping_ = true;
    scrollToPageTop(target - 1);
    jumping_ = false;
    viewport()->update();
    if (target != currentPage_) {
        currentPage_ = target;
        emit pageChanged(target);
    }
}

int PdfPageView::pageAtViewport() const
{
    const int top = scrollOffset().y();
    const int bottom = top + viewport()->height();
    const auto [first, last] = pagesBetween(top, bottom);
    int best = first;
    int bestHeight = -1;
    for (int i = first; i < last; ++i) {
        const QRect& r = rects_[std::size_t(i)];
        const int shown = std::min(r.bottom() + 1, bottom) - std::max(r.top(), top);
        if (shown > bestHeight) {
            best = i;
            bestHeight = shown;
        }
    }
    return std::clamp(best + 1, 1, std::max(1, pageCount()));
}

void PdfPageView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
    if (!jumping_)
        followScroll();
}

void PdfPageView::followScroll()
{
    if (rects_.empty())
        return;
    const int page = pageAtViewport();
    if (page != currentPage_) {
        currentPage_ = page;
        emit pageChanged(page);
    }
}

void PdfPageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const double notches = event->angleDelta().y() / 120.0;
        if (notches != 0)
            applyZoom(zoom_ * std::pow(kWheelZoomStep, notches), event->position(), true);
        event->accept();
        return;
    }
    PdfViewport::wheelEvent(event);
}

void PdfPageView::searchText(const QString& text)
{
    search_.reset();
    hits_.clear();
    searched_ = text;
    viewport()->update();
    if (text.isEmpty() || !key_)
        return;
    const PdfKey key = *key_;
    search_ = renderer_.search(key, text, this, [this, key](const QList<PdfTextHit>& hits) {
        if (key_ != key)
            return;
        hits_ = hits;
        viewport()->update();
        if (hits.isEmpty())
            return;
        // The first match on or after the page shown, else the first of all.
        const auto at = std::find_if(hits.begin(), hits.end(), [this](const PdfTextHit& h) { return h.page >= currentPage_ - 1; });
        const PdfTextHit& hit = at != hits.end() ? *at : hits.front();
        if (hit.page >= int(rects_.size()) || hit.boxes.isEmpty())
            return;
        const QRect page = rects_[std::size_t(hit.page)];
        const QRectF box(page.left() + hit.boxes.front().left() * scale_, page.top() + hit.boxes.front().top() * scale_,
                         hit.boxes.front().width() * scale_, hit.boxes.front().height() * scale_);
        const QRectF shown(QPointF(scrollOffset()), QSizeF(viewport()->size()));
        if (!shown.contains(box)) {
            verticalScrollBar()->setValue(int(std::lround(box.top() - viewport()->height() * kFoundAt)));
            if (box.left() < shown.left() || box.right() > shown.right())
                horizontalScrollBar()->setValue(int(std::lround(box.left() - margin)));
        }
    });
}

} // namespace quillory
