#include "ui/document/image_editor.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "features/document/render/picture_reader.h"
#include "l10n/app_localizations.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/document/synced_text_field.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <deque>
#include <memory>

namespace quillory {

namespace {

// Pictures decoded lately, by the bytes of the block they show and their
// size: an editor made again for a block (a page card that scrolls back
// into view) shows its picture at once. A block that is alive keeps its
// bytes, so while it is their address can name no other bytes.
class RecentPictures {
public:
    static RecentPictures& instance()
    {
        static RecentPictures pictures;
        return pictures;
    }

    QImage find(const QByteArray& bytes, QSize pixels)
    {
        for (auto it = entries_.begin(); it != entries_.end();) {
            const std::shared_ptr<const ImageBlock> block = it->block.lock();
            if (!block || !block->data() || block->data()->constData() != it->bytes) {
                it = entries_.erase(it);
                continue;
            }
            if (it->bytes == bytes.constData() && it->size == bytes.size() && it->pixels == pixels)
                return it->image;
            ++it;
        }
        return QImage();
    }

    void keep(const std::shared_ptr<const ImageBlock>& block, QSize pixels, QImage image)
    {
        if (!block || !block->data())
            return;
        entries_.push_front({block, block->data()->constData(), block->data()->size(), pixels, std::move(image)});
        if (entries_.size() > kKept)
            entries_.pop_back();
    }

private:
    static constexpr std::size_t kKept = 32;
    struct Entry {
        std::weak_ptr<const ImageBlock> block;
        const char* bytes;
        qsizetype size;
        QSize pixels;
        QImage image;
    };
    std::deque<Entry> entries_;
};

} // namespace

// The picture, covering its box with rounded corners, or the placeholder.
class ImageEditor::Picture : public QWidget {
public:
    enum class State { none, decoding, shown, failed };

    explicit Picture(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imagePicture"));
        showPlaceholder(State::none);
    }

    // The block's image bytes (empty: none). The same bytes as on show
    // (a new version of the block with another caption) decode nothing.
    void show(const std::shared_ptr<const ImageBlock>& block)
    {
        const QByteArray data = block->data().value_or(QByteArray());
        if (data.isEmpty() ? state_ == State::none : data.isSharedWith(shownFrom_))
            return;
        shownFrom_ = data;
        ++generation_;
        image_ = QImage();
        const std::optional<QSize> own = PictureReader::sizeOf(data);
        if (!own) {
            showPlaceholder(data.isEmpty() ? State::none : State::failed);
            return;
        }
        // At the height of the picture, as wide as its proportions ask
        // (never more than the row gives); decoded at that height.
        const double aspect = double(own->width()) / own->height();
        const int shownWidth = std::max(1, int(std::lround(pictureHeight * aspect)));
        setFixedHeight(pictureHeight);
        setMinimumWidth(0);
        setMaximumWidth(shownWidth);
        hint_ = QSize(shownWidth, pictureHeight);
        updateGeometry();
        const double dpr = devicePixelRatioF();
        const QSize pixels(std::max(1, int(std::ceil(shownWidth * dpr))), std::max(1, int(std::ceil(pictureHeight * dpr))));
        image_ = RecentPictures::instance().find(data, pixels);
        state_ = image_.isNull() ? State::decoding : State::shown;
        update();
        if (image_.isNull())
            decode(block, pixels);
    }

    State state() const { return state_; }
    const QImage& image() const { return image_; }
    // As wide as the picture's proportions ask; a narrower row cuts it.
    QSize sizeHint() const override { return hint_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        p.setClipPath(clip);
        if (image_.isNull()) {
            p.fillRect(rect(), colorOf(ColorRole::hover));
            // While decoding the box stands empty, at the picture's size.
            if (state_ != State::decoding)
                paintIconGlyph(p, QRectF(rect()), placeholderIcon, 24, colorOf(ColorRole::faint));
            return;
        }
        // Cover: scale to fill, crop what overflows, centred.
        const QSizeF target = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF where((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                           target.height());
        p.drawImage(where, image_);
    }

private:
    void showPlaceholder(State state)
    {
        state_ = state;
        image_ = QImage();
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedSize(placeholderWidth, placeholderHeight);
        hint_ = QSize(placeholderWidth, placeholderHeight);
        updateGeometry();
        update();
    }

    void decode(const std::shared_ptr<const ImageBlock>& block, QSize pixels)
    {
        auto work = [data = *block->data(), pixels] { return PictureReader::read(data, pixels); };
        Task<QImage> decoding = inBackground(std::move(work));
        auto finish = [](QPointer<Picture> self, std::uint64_t generation, std::weak_ptr<const ImageBlock> block,
                         QSize pixels, Task<QImage> decoding) -> Task<> {
            QImage image = co_await std::move(decoding);
            if (!image.isNull())
                RecentPictures::instance().keep(block.lock(), pixels, image);
            // Gone, or showing other bytes by now: the pixels are dropped.
            if (!self || self->generation_ != generation)
                co_return;
            if (image.isNull()) {
                self->showPlaceholder(State::failed);
                co_return;
            }
            self->image_ = std::move(image);
            self->state_ = State::shown;
            self->update();
        };
        spawn(finish(QPointer<Picture>(this), generation_, block, pixels, std::move(decoding)),
              [](std::exception_ptr error) { debugLine(QStringLiteral("picture not decoded: ") + errorText(error)); });
    }

    QByteArray shownFrom_;
    QSize hint_;
    QImage image_;
    State state_ = State::none;
    std::uint64_t generation_ = 0;
};

ImageEditor::ImageEditor(EditorContext context, QWidget* parent) : BlockEditor(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("ImageEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    picture_ = new Picture(this);
    column->addWidget(picture_, 0, Qt::AlignLeft);
    caption_ = new SyncedTextField(*context_.scheduler, {}, this);
    caption_->setObjectName(QStringLiteral("imageCaption"));
    column->addWidget(caption_);
}

QWidget* ImageEditor::picture() const { return picture_; }

bool ImageEditor::showsPlaceholder() const
{
    return picture_->state() == Picture::State::none || picture_->state() == Picture::State::failed;
}

bool ImageEditor::decoding() const { return picture_->state() == Picture::State::decoding; }

QImage ImageEditor::decoded() const { return picture_->image(); }

void ImageEditor::showBlock(const BlockPtr& block, OnChanged onChanged)
{
    const auto image = std::static_pointer_cast<const ImageBlock>(block);
    picture_->show(image);
    caption_->configure({.value = image->caption(),
                         .onCommit =
                             [onChanged](const QString& t) {
                                 onChanged(changeOf<ImageBlock>([t](const auto& c) -> BlockPtr { return c->copyWith(t); }));
                             },
                         .style = SyncedTextField::Style{.name = QStringLiteral("bodySmall")},
                         .hint = context_.l10n->editorCaption()});
}

} // namespace quillory
