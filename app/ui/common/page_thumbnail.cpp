#include "ui/common/page_thumbnail.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "features/document/render/pdf_renderer.h"
#include "features/workspace/snapshot_store.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/skeleton.h"

#include <QGraphicsEffect>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory {

struct PageThumbnail::Subscription {
    Watch watch;
};

namespace {

// Coverage (0..1) of the pixel at (x, y) by a rounded rectangle of size
// (w, h) at the origin, inset by `inset` on every side, with corner radius
// r; all in device pixels.
double roundedCoverage(int x, int y, double w, double h, double r, double inset = 0)
{
    w -= 2 * inset;
    h -= 2 * inset;
    const double px = x + 0.5 - inset;
    const double py = y + 0.5 - inset;
    if (px < 0 || py < 0 || px > w || py > h)
        return 0;
    const double cx = px < r ? r : (px > w - r ? w - r : px);
    const double cy = py < r ? r : (py > h - r ? h - r : py);
    const double d = std::hypot(px - cx, py - cy);
    return std::clamp(r - d + 0.5, 0.0, 1.0);
}

// Decoding and scaling a 96-dpi page costs a few milliseconds: off the
// interface thread, so a strip of thumbnails filling up never stalls it.
// The page comes out cut to the sheet, corners rounded, so that painting it
// is a plain copy: Qt's transformed or clipped image drawing splits the work
// over the global thread pool and waits for it, and that pool is busy with
// page renders exactly while a strip fills.
QImage decodeForSheet(const QByteArray& png, QSize pixels, double dpr)
{
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull() || pixels.isEmpty())
        return image;
    const QImage cover = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint corner((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2);
    QImage sheet = cover.copy(QRect(corner, pixels)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double w = sheet.width();
    const double h = sheet.height();
    const double radius = PageThumbnail::cornerRadius * dpr;
    const int r = int(std::ceil(radius + dpr));
    for (int y = 0; y < sheet.height(); ++y) {
        if (y >= r && y < sheet.height() - r)
            continue;
        auto* line = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x) {
            if (x >= r && x < sheet.width() - r)
                continue;
            // The sheet's outline runs half a pixel inside its edge.
            const double c = roundedCoverage(x, y, w, h, radius, 0.5 * dpr);
            const QRgb p = line[x];
            line[x] = qRgba(int(qRed(p) * c + 0.5), int(qGreen(p) * c + 0.5), int(qBlue(p) * c + 0.5),
                            int(qAlpha(p) * c + 0.5));
        }
    }
    sheet.setDevicePixelRatio(dpr);
    return sheet;
}

// The sheet's soft shadow, as a drop shadow of blur radius 10 offset 3 px
// down would draw it, but made once per size and drawn as a plain copy (see
// above: Qt's own drop shadow scales its blur back up on every paint).
class SheetShadow final : public QGraphicsEffect {
public:
    static constexpr int blurRadius = 10;
    static constexpr int offsetY = 3;

    using QGraphicsEffect::QGraphicsEffect;

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        return rect.united(rect.translated(0, offsetY).adjusted(-blurRadius, -blurRadius, blurRadius, blurRadius));
    }

protected:
    void draw(QPainter* painter) override
    {
        const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
        const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        if (source.height() > 0) {
            const QImage& shadow = shadowFor(source.size().toSize(), dpr);
            painter->drawImage(source.topLeft() + QPointF(-blurRadius, offsetY - blurRadius), shadow);
        }
        drawSource(painter);
    }

private:
    static const QImage& shadowFor(QSize sheet, double dpr)
    {
        // Interface thread only; a handful of sizes per run.
        static QHash<QString, QImage> made;
        const QColor colour = AppTheme::pageShadow();
        const QString key = QStringLiteral("%1x%2@%3#%4")
                                .arg(sheet.width())
                                .arg(sheet.height())
                                .arg(dpr)
                                .arg(colour.rgba(), 0, 16);
        if (const auto it = made.constFind(key); it != made.constEnd())
            return *it;
        return *made.insert(key, makeShadow(sheet, dpr, colour));
    }

    // The sheet's outline blurred as Qt's exponential blur does: intensity
    // falls to 2/255 at the blur radius.
    static QImage makeShadow(QSize sheet, double dpr, const QColor& colour)
    {
        const int pad = int(std::ceil(blurRadius * dpr));
        const double w = sheet.width() * dpr;
        const double h = sheet.height() * dpr;
        const int width = int(std::ceil(w)) + 2 * pad;
        const int height = int(std::ceil(h)) + 2 * pad;
        std::vector<double> mask(std::size_t(width) * std::size_t(height), 0.0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mask[std::size_t(y) * width + x] = roundedCoverage(x - pad, y - pad, w, h, PageThumbnail::cornerRadius * dpr);
        const double tau = blurRadius * dpr / std::log(255.0 / 2.0);
        std::vector<double> kernel(std::size_t(2 * pad + 1));
        double sum = 0;
        for (int i = -pad; i <= pad; ++i)
            sum += kernel[std::size_t(i + pad)] = std::exp(-std::abs(i) / tau);
        for (double& k : kernel)
            k /= sum;
        std::vector<double> pass(mask.size(), 0.0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double v = 0;
                for (int i = -pad; i <= pad; ++i)
                    if (x + i >= 0 && x + i < width)
                        v += kernel[std::size_t(i + pad)] * mask[std::size_t(y) * width + x + i];
                pass[std::size_t(y) * width + x] = v;
            }
        QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
            for (int x = 0; x < width; ++x) {
                double v = 0;
                for (int i = -pad; i <= pad; ++i)
                    if (y + i >= 0 && y + i < height)
                        v += kernel[std::size_t(i + pad)] * pass[std::size_t(y + i) * width + x];
                const double a = v * colour.alphaF();
                line[x] = qRgba(int(colour.red() * a + 0.5), int(colour.green() * a + 0.5), int(colour.blue() * a + 0.5),
                                int(255 * a + 0.5));
            }
        }
        shadow.setDevicePixelRatio(dpr);
        return shadow;
    }
};

} // namespace

PageThumbnail::PageThumbnail(ProviderContainer& container, QString versionKey, int page, double width, TapAction onTap,
                             QWidget* parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("PageThumbnail"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setGraphicsEffect(new SheetShadow(this));
    setSource(std::move(versionKey), page, width, std::move(onTap));
}

PageThumbnail::~PageThumbnail() = default;

int PageThumbnail::heightFor(double width)
{
    return int(std::lround(std::max(0.0, width) / kA4AspectRatio));
}

QSize PageThumbnail::sheetSize() const
{
    return {int(std::lround(std::max(0.0, width_))), heightFor(width_)};
}

QSize PageThumbnail::sizeHint() const { return sheetSize(); }

void PageThumbnail::setSource(QString versionKey, int page, double width, TapAction onTap)
{
    onTap_ = std::move(onTap);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const bool sized = width != width_ || height() != heightFor(width);
    width_ = width;
    if (sized) {
        setFixedSize(sheetSize());
        updateGeometry();
    }
    const bool moved = versionKey != key_ || page != page_ || !subscription_;
    key_ = std::move(versionKey);
    page_ = page;
    if (moved)
        subscribe();
    else if (sized && !decodedFrom_.isEmpty())
        decode(decodedFrom_);
    update();
}

void PageThumbnail::showNothing(double width)
{
    ++generation_;
    subscription_.reset();
    decodedFrom_.clear();
    image_ = QImage();
    key_.clear();
    onTap_ = {};
    setCursor(Qt::ArrowCursor);
    width_ = width;
    setFixedSize(sheetSize().width(), 0);
    updateGeometry();
    if (skeleton_) {
        delete skeleton_;
        skeleton_ = nullptr;
    }
    update();
}

void PageThumbnail::subscribe()
{
    // A decode of the page shown before is no longer wanted.
    ++generation_;
    decodedFrom_.clear();
    subscription_ = std::make_unique<Subscription>();
    if (key_.isEmpty()) {
        // No store holds a version without a key; nothing to ask for.
        received(nullptr, true);
        return;
    }
    subscription_->watch = Watch(container_, pageImageProvider(PageImageKey{key_, page_ - 1}),
                                 [this](const AsyncValue<QByteArray>& value) {
                                     if (value.hasError() && !value.isLoading())
                                         received(nullptr, true);
                                     else if (const QByteArray* png = value.valueOrNull())
                                         received(png, false);
                                     else
                                         received(nullptr, false);
                                 });
}

void PageThumbnail::received(const QByteArray* png, bool failed)
{
    if (failed) {
        ++generation_;
        decodedFrom_.clear();
        image_ = QImage();
        setState(State::failed);
        return;
    }
    if (!png) {
        // Loading: an image already shown stays until the new one is ready.
        if (image_.isNull())
            setState(State::loading);
        return;
    }
    decode(*png);
}

void PageThumbnail::decode(QByteArray png)
{
    const QSize pixels = sheetSize() * devicePixelRatioF();
    if (png.isSharedWith(decodedFrom_) && pixels == decodedFor_ && !image_.isNull())
        return;
    decodedFrom_ = png;
    decodedFor_ = pixels;
    const std::uint64_t generation = ++generation_;
    QPointer<PageThumbnail> self(this);
    auto work = [png = std::move(png), pixels, dpr = devicePixelRatioF()] {
        return decodeForSheet(png, pixels, dpr);
    };
    Task<QImage> decoding = inBackground(std::move(work));
    auto finish = [](QPointer<PageThumbnail> self, std::uint64_t generation, Task<QImage> decoding) -> Task<> {
        QImage image = co_await std::move(decoding);
        // Gone, or showing another page by now: the image is dropped.
        if (!self || self->generation_ != generation)
            co_return;
        if (image.isNull()) {
            self->image_ = QImage();
            self->decodedFrom_.clear();
            self->setState(State::failed);
            co_return;
        }
        self->image_ = std::move(image);
        self->setState(State::ready);
        self->update();
    };
    spawn(finish(std::move(self), generation, std::move(decoding)),
          [](std::exception_ptr error) { debugLine(QStringLiteral("page image not decoded: ") + errorText(error)); });
}

void PageThumbnail::setState(State state)
{
    if (state == State::loading && !skeleton_) {
        // The skeleton of a page, from the top: a short heading, a title and
        // three lines of text, the last one short.
        skeleton_ = new QWidget(this);
        skeleton_->setObjectName(QStringLiteral("PageThumbnailSkeleton"));
        skeleton_->setAttribute(Qt::WA_TransparentForMouseEvents);
        new Skeleton(50, 6, cornerRadius, skeleton_);
        new Skeleton(std::nullopt, 10, cornerRadius, skeleton_);
        new Skeleton(std::nullopt, 5, cornerRadius, skeleton_);
        new Skeleton(std::nullopt, 5, cornerRadius, skeleton_);
        new Skeleton(70, 5, cornerRadius, skeleton_);
        placeSkeleton();
        skeleton_->show();
    } else if (state != State::loading && skeleton_) {
        delete skeleton_;
        skeleton_ = nullptr;
    }
    const bool changed = state != state_;
    state_ = state;
    update();
    if (changed)
        emit stateChanged(state_);
}

void PageThumbnail::placeSkeleton()
{
    if (!skeleton_)
        return;
    const int inner = std::max(0, width() - 2 * skeletonInset);
    skeleton_->setGeometry(skeletonInset, skeletonInset, inner, std::max(0, height() - 2 * skeletonInset));
    // Gaps above each bar: none, 14, 8, 5, 5.
    static constexpr int gaps[] = {0, 14, 8, 5, 5};
    int y = 0;
    int i = 0;
    for (QObject* child : skeleton_->children()) {
        auto* bar = qobject_cast<Skeleton*>(child);
        if (!bar)
            continue;
        y += gaps[i];
        const bool full = bar->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
        const int w = full ? inner : std::min(bar->width(), inner);
        bar->setGeometry(0, y, w, bar->height());
        y += bar->height();
        ++i;
    }
}

void PageThumbnail::resizeEvent(QResizeEvent* event)
{
    placeSkeleton();
    QWidget::resizeEvent(event);
}

void PageThumbnail::paintEvent(QPaintEvent*)
{
    if (height() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(sheet, cornerRadius, cornerRadius);
    // Paper is white in both themes, like the page it stands for.
    painter.fillPath(outline, Qt::white);
    if (state_ == State::ready && !image_.isNull()) {
        const double dpr = devicePixelRatioF();
        if (image_.size() == sheetSize() * dpr && image_.devicePixelRatio() == dpr) {
            // Cut and rounded for this very sheet: a plain copy.
            painter.drawImage(QPointF(0, 0), image_);
        } else {
            // Made for another size (a resize under way): scaled to cover the sheet.
            painter.save();
            painter.setClipPath(outline);
            const QSizeF cover = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target(QPointF(rect().center()) - QPointF(cover.width() / 2.0, cover.height() / 2.0)
                                    + QPointF(0.5, 0.5),
                                cover);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, image_);
            painter.restore();
        }
    } else if (state_ == State::failed) {
        paintIconGlyph(painter, QRectF(rect()), failedIcon, failedIconSize, colorOf(ColorRole::muted));
    }
    QPen pen(colorOf(ColorRole::border));
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

void PageThumbnail::mousePressEvent(QMouseEvent* event)
{
    if (onTap_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PageThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        // A copy: the action may replace or destroy this thumbnail.
        const TapAction tap = onTap_;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace quillory
