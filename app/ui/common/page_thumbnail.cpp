#include "ui/common/page_thumbnail.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "features/document/render/page_png.h"
#include "features/document/render/pdf_renderer.h"
#include "features/document/export/snapshot_store.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/skeleton.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    const double dx = px - cx;
    const double dy = py - cy;
    // Along the straight edges one of them is 0 and the distance is the
    // other (as hypot gives it, exactly); only the corners need hypot.
    const double d = dx == 0 ? std::abs(dy) : (dy == 0 ? std::abs(dx) : std::hypot(dx, dy));
    return std::clamp(r - d + 0.5, 0.0, 1.0);
}

// Each pixel of a row the average of the page's pixels under it: the
// columns of the page that column `x` of the sheet covers, and by how much.
struct Footprint {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Footprint> footprints(int outSize, double origin, double step, int inSize)
{
    std::vector<Footprint> all(std::size_t(std::max(outSize, 0)));
    for (int x = 0; x < outSize; ++x) {
        const double from = std::clamp(origin + x * step, 0.0, double(inSize));
        const double to = std::clamp(origin + (x + 1) * step, 0.0, double(inSize));
        Footprint& f = all[std::size_t(x)];
        f.first = std::min(int(from), inSize - 1);
        const double area = std::max(to - from, 1e-9);
        for (int i = f.first; i < inSize && i < to; ++i)
            f.weights.push_back(float((std::min(to, i + 1.0) - std::max(from, double(i))) / area));
    }
    return all;
}

// The page scaled to cover `pixels` and cut to them about its middle, each
// pixel the average of the page's pixels under it, as a smooth scaling
// gives it, read row by row from its PNG: rows like the one above (most of
// a page) are averaged across once, and no image of the whole page is made.
void coverDownscaled(PagePng::Rows& page, QImage& sheet)
{
    const QSize pixels = sheet.size();
    const QSize size = page.size();
    // Scaled as Qt scales an image to cover a size, each side on its own,
    // and cut about the middle at whole pixels.
    const QSize cover = size.scaled(pixels, Qt::KeepAspectRatioByExpanding);
    const double stepX = double(size.width()) / cover.width();
    const double stepY = double(size.height()) / cover.height();
    const std::vector<Footprint> columns =
        footprints(pixels.width(), (cover.width() - pixels.width()) / 2 * stepX, stepX, size.width());
    const std::vector<Footprint> rows =
        footprints(pixels.height(), (cover.height() - pixels.height()) / 2 * stepY, stepY, size.height());
    const auto width = std::size_t(pixels.width());
    std::vector<float> across(3 * width), sum(3 * width);
    const quint8* content = nullptr; // the last row read that was not a repeat
    int averaged = -1;               // which of them `across` holds, counted from 0
    int contents = -1;
    int madeOf = -2;                 // the one the row above was made of alone, if so
    int read = 0;                    // rows of the page read
    for (int y = 0; y < pixels.height(); ++y) {
        const Footprint& r = rows[std::size_t(y)];
        auto* out = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        // Rows like the one before add their weights, and are added once.
        float pending = 0;
        int flushes = 0;
        const auto flush = [&] {
            if (flushes++ == 0)
                std::fill(sum.begin(), sum.end(), 0.0f);
            for (std::size_t i = 0; i < across.size(); ++i)
                sum[i] += pending * across[i];
            pending = 0;
        };
        for (std::size_t k = 0; k < r.weights.size(); ++k) {
            for (const int source = r.first + int(k); read <= source; ++read) {
                if (const quint8* row = page.next()) {
                    content = row;
                    ++contents;
                }
            }
            if (averaged != contents) {
                if (pending != 0)
                    flush();
                for (std::size_t x = 0; x < width; ++x) {
                    const Footprint& c = columns[x];
                    const quint8* p = content + 3 * std::size_t(c.first);
                    float red = 0, green = 0, blue = 0;
                    for (std::size_t i = 0; i < c.weights.size(); ++i, p += 3) {
                        red += c.weights[i] * float(p[0]);
                        green += c.weights[i] * float(p[1]);
                        blue += c.weights[i] * float(p[2]);
                    }
                    across[3 * x] = red;
                    across[3 * x + 1] = green;
                    across[3 * x + 2] = blue;
                }
                averaged = contents;
            }
            pending += r.weights[k];
        }
        // A row made of the same page row alone as the row above (paper,
        // mostly) is that row again.
        if (flushes == 0 && averaged == madeOf) {
            std::memcpy(out, sheet.constScanLine(y - 1), 4 * width);
            continue;
        }
        madeOf = flushes == 0 ? averaged : -2;
        if (pending != 0)
            flush();
        for (std::size_t x = 0; x < width; ++x) {
            const auto channel = [](float v) { return quint32(std::min(int(v + 0.5f), 255)); };
            out[x] = 0xFF000000u | channel(sum[3 * x]) << 16 | channel(sum[3 * x + 1]) << 8 | channel(sum[3 * x + 2]);
        }
    }
}

// Decoding and scaling a 96-dpi page costs a few milliseconds: off the
// interface thread, so a strip of thumbnails filling up never stalls it.
// The page comes out cut to the sheet, corners rounded, so that painting it
// is a plain copy: Qt's transformed or clipped image drawing splits the work
// over its global thread pool and waits for it on the interface thread.
QImage decodeForSheet(const QByteArray& png, QSize pixels, double dpr)
{
    if (pixels.isEmpty())
        return QImage::fromData(png, "PNG");
    // Page images are this program's own PNGs: made smaller, they are read
    // and averaged here in one pass, where Qt's smooth scaling of the whole
    // decoded page splits the work over the global pool and waits there.
    // The sheet, which stays, is made before the page's rows, which go:
    // the allocator can then give their memory back.
    QImage sheet(pixels, QImage::Format_ARGB32_Premultiplied);
    PagePng::Rows rows(png);
    const bool own = rows.isValid() && pixels.width() <= rows.size().width() && pixels.height() <= rows.size().height();
    if (own)
        coverDownscaled(rows, sheet);
    if (!own || !rows.isValid()) {
        QImage image = QImage::fromData(png, "PNG");
        if (image.isNull())
            return image;
        const QImage cover = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QPoint corner((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2);
        sheet = cover.copy(QRect(corner, pixels)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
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
        // Made on the interface thread the first time a size is shown: the
        // mask sits inside a margin of zeros as wide as the kernel, so the
        // two passes run without bounds checks.
        const int stride = width + 2 * pad;
        const int rows = height + 2 * pad;
        std::vector<float> mask(std::size_t(stride) * std::size_t(rows), 0.0f);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mask[std::size_t(y + pad) * stride + std::size_t(x + pad)] =
                    float(roundedCoverage(x - pad, y - pad, w, h, PageThumbnail::cornerRadius * dpr));
        const double tau = blurRadius * dpr / std::log(255.0 / 2.0);
        std::vector<float> kernel(std::size_t(2 * pad + 1));
        double sum = 0;
        for (int i = -pad; i <= pad; ++i)
            sum += kernel[std::size_t(i + pad)] = float(std::exp(-std::abs(i) / tau));
        for (float& k : kernel)
            k = float(k / sum);
        const int taps = 2 * pad + 1;
        // Across, into the rows of the image (and their margin above and below).
        std::vector<float> pass(std::size_t(width) * std::size_t(rows), 0.0f);
        for (int y = 0; y < rows; ++y) {
            const float* in = mask.data() + std::size_t(y) * stride;
            float* out = pass.data() + std::size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                float v = 0;
                for (int i = 0; i < taps; ++i)
                    v += kernel[std::size_t(i)] * in[x + i];
                out[x] = v;
            }
        }
        // Down, a row at a time.
        std::vector<float> column(static_cast<std::size_t>(width));
        QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            std::fill(column.begin(), column.end(), 0.0f);
            for (int i = 0; i < taps; ++i) {
                const float k = kernel[std::size_t(i)];
                const float* in = pass.data() + std::size_t(y + i) * width;
                for (int x = 0; x < width; ++x)
                    column[std::size_t(x)] += k * in[x];
            }
            auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const double a = double(column[std::size_t(x)]) * colour.alphaF();
                line[x] = qRgba(int(colour.red() * a + 0.5), int(colour.green() * a + 0.5), int(colour.blue() * a + 0.5),
                                int(255 * a + 0.5));
            }
        }
        shadow.setDevicePixelRatio(dpr);
        return shadow;
    }
};

// One clock for the page skeletons of every thumbnail, pulsing as a
// Skeleton does (its opacities and timing, forward then back, without end).
// It runs only while a loading thumbnail is shown and repaints only the bars
// of those.
class SkeletonPulse final : public QObject {
public:
    static SkeletonPulse* instance(bool make)
    {
        // Owned by the application: it goes with it, never after it.
        static QPointer<SkeletonPulse> pulse;
        if (!pulse && make && QCoreApplication::instance())
            pulse = new SkeletonPulse(QCoreApplication::instance());
        return pulse;
    }

    void join(PageThumbnail* thumbnail)
    {
        if (std::find(shown_.begin(), shown_.end(), thumbnail) == shown_.end())
            shown_.push_back(thumbnail);
        if (animation_->state() != QAbstractAnimation::Running)
            animation_->start();
    }

    void leave(PageThumbnail* thumbnail)
    {
        std::erase(shown_, thumbnail);
        if (shown_.empty())
            animation_->stop();
    }

    bool isRunning() const { return animation_->state() == QAbstractAnimation::Running; }

    double opacity() const
    {
        if (!isRunning())
            return Skeleton::minOpacity;
        const int t = animation_->currentLoopTime();
        const int sweep = Skeleton::pulseMs;
        const double progress = t < sweep ? double(t) / sweep : double(2 * sweep - t) / sweep;
        return Skeleton::minOpacity
               + (Skeleton::maxOpacity - Skeleton::minOpacity) * curve_.valueForProgress(std::clamp(progress, 0.0, 1.0));
    }

private:
    explicit SkeletonPulse(QObject* parent) : QObject(parent), animation_(new QVariantAnimation(this))
    {
        // The usual ease-in-out: cubic (0.42, 0) (0.58, 1).
        curve_.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(2 * Skeleton::pulseMs);
        animation_->setLoopCount(-1);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this] {
            for (PageThumbnail* t : shown_) {
                QRect bars;
                for (const QRect& bar : PageThumbnail::skeletonBars(t->size()))
                    bars |= bar;
                t->update(bars);
            }
        });
    }

    QVariantAnimation* animation_;
    QEasingCurve curve_{QEasingCurve::BezierSpline};
    std::vector<PageThumbnail*> shown_;
};

} // namespace

PageThumbnail::PageThumbnail(ProviderContainer& container, QString versionKey, int page, double width, TapAction onTap,
                             QWidget* parent)
    : Tappable(parent), container_(container)
{
    setObjectName(QStringLiteral("PageThumbnail"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setGraphicsEffect(new SheetShadow(this));
    setSource(std::move(versionKey), page, width, std::move(onTap));
}

PageThumbnail::~PageThumbnail() { followPulse(false); }

int PageThumbnail::heightFor(double width)
{
    return int(std::lround(std::max(0.0, width) / kA4AspectRatio));
}

QImage PageThumbnail::sheetImage(const QByteArray& png, QSize pixels, double dpr)
{
    return decodeForSheet(png, pixels, dpr);
}

QSize PageThumbnail::sheetSize() const
{
    return {int(std::lround(std::max(0.0, width_))), heightFor(width_)};
}

QSize PageThumbnail::sizeHint() const { return sheetSize(); }

void PageThumbnail::setSource(QString versionKey, int page, double width, TapAction onTap)
{
    setOnTap(std::move(onTap));
    setCursor(hasTap() ? Qt::PointingHandCursor : Qt::ArrowCursor);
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
    setOnTap({});
    setCursor(Qt::ArrowCursor);
    width_ = width;
    setFixedSize(sheetSize().width(), 0);
    updateGeometry();
    followPulse(false);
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
    const bool changed = state != state_;
    state_ = state;
    followPulse(isVisible());
    update();
    if (changed)
        emit stateChanged(state_);
}

void PageThumbnail::followPulse(bool shown)
{
    const bool wanted = shown && state_ == State::loading && !key_.isEmpty();
    if (wanted == pulsing_)
        return;
    pulsing_ = wanted;
    if (wanted)
        SkeletonPulse::instance(true)->join(this);
    else if (SkeletonPulse* pulse = SkeletonPulse::instance(false))
        pulse->leave(this);
}

QList<QRect> PageThumbnail::skeletonBars(QSize sheet)
{
    // The skeleton of a page, from the top: a short heading, a title and
    // three lines of text, the last one short; each bar a width (none: the
    // full width), a height and the gap above it.
    struct Bar {
        int width, height, gap;
    };
    static constexpr Bar bars[] = {{50, 6, 0}, {0, 10, 14}, {0, 5, 8}, {0, 5, 5}, {70, 5, 5}};
    const QRect inner(skeletonInset, skeletonInset, std::max(0, sheet.width() - 2 * skeletonInset),
                      std::max(0, sheet.height() - 2 * skeletonInset));
    QList<QRect> out;
    int y = inner.top();
    for (const Bar& bar : bars) {
        y += bar.gap;
        const int w = bar.width > 0 ? std::min(bar.width, inner.width()) : inner.width();
        // Cut to the inset area, as a small sheet has no room for them all.
        const QRect shown = QRect(inner.left(), y, w, bar.height) & inner;
        if (!shown.isEmpty())
            out.append(shown);
        y += bar.height;
    }
    return out;
}

double PageThumbnail::skeletonOpacity()
{
    const SkeletonPulse* pulse = SkeletonPulse::instance(false);
    return pulse ? pulse->opacity() : Skeleton::minOpacity;
}

bool PageThumbnail::skeletonPulseRunning()
{
    const SkeletonPulse* pulse = SkeletonPulse::instance(false);
    return pulse && pulse->isRunning();
}

void PageThumbnail::showEvent(QShowEvent* event)
{
    followPulse(true);
    QWidget::showEvent(event);
}

void PageThumbnail::hideEvent(QHideEvent* event)
{
    followPulse(false);
    Tappable::hideEvent(event);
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
    } else if (state_ == State::loading) {
        // Painted here rather than as bars of their own: a strip of fifty
        // loading pages is fifty widgets, not three hundred. In the paper's
        // own border colour: the dark theme's drew heavy dark bars on the
        // white sheet.
        painter.save();
        painter.setOpacity(skeletonOpacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTokens::light().border);
        for (const QRect& bar : skeletonBars(size()))
            painter.drawRoundedRect(QRectF(bar), cornerRadius, cornerRadius);
        painter.restore();
    } else if (state_ == State::failed) {
        // The paper's own muted colour: the dark theme's is light grey, which
        // hardly shows on a white sheet.
        paintIconGlyph(painter, QRectF(rect()), failedIcon, failedIconSize, AppTokens::light().muted);
    }
    QPen pen(colorOf(ColorRole::border));
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

} // namespace quillory
