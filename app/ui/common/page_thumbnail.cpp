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

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace quillory {

struct PageThumbnail::Subscription {
    Watch watch;
};

namespace {

// Decoding and scaling a 96-dpi page costs a few milliseconds: off the
// interface thread, so a strip of thumbnails filling up never stalls it.
QImage decodeForSheet(const QByteArray& png, QSize pixels)
{
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull() || pixels.isEmpty())
        return image;
    return image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

PageThumbnail::PageThumbnail(ProviderContainer& container, QString versionKey, int page, double width, TapAction onTap,
                             QWidget* parent)
    : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("PageThumbnail"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(AppTheme::pageShadow());
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);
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
    auto work = [png = std::move(png), pixels] { return decodeForSheet(png, pixels); };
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
        painter.save();
        painter.setClipPath(outline);
        // Cover the sheet: the scaled image, centred, cut to the sheet.
        const QSizeF shown = QSizeF(image_.size()) / image_.devicePixelRatio() / devicePixelRatioF();
        const QRectF target(QPointF(rect().center()) - QPointF(shown.width() / 2.0, shown.height() / 2.0) + QPointF(0.5, 0.5),
                            shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
        painter.restore();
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
