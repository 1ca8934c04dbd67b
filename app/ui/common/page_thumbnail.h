#pragma once

// One page of one stored document version, drawn as an A4 sheet: white, a
// hairline border, rounded corners and a soft shadow. The image comes from
// the shared page-image cache; until it is there a skeleton of a page stands
// in, and when it cannot be made a failure icon does.
//
//   auto* thumb = new PageThumbnail(container, key, 3, 190, [this] { open(3); });
//   thumb->setSource(otherKey, 1, 190, {});   // another page in place

#include "ui/common/tappable.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace quillory {

class ProviderContainer;

class PageThumbnail : public Tappable {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };
    using TapAction = std::function<void()>;

    static constexpr int cornerRadius = 4;
    static constexpr int skeletonInset = 14;
    static constexpr char32_t failedIcon = 58137;
    static constexpr int failedIconSize = 24;

    // page counts from 1; width in logical pixels. Without a tap action the
    // sheet is not interactive.
    PageThumbnail(ProviderContainer& container, QString versionKey, int page, double width, TapAction onTap = {},
                  QWidget* parent = nullptr);
    ~PageThumbnail() override;

    // Shows another version, page, width or tap action on the same widget;
    // the image shown stays until the new one is ready.
    void setSource(QString versionKey, int page, double width, TapAction onTap);

    // The sheet's height for a width: A4's 297/210.
    static int heightFor(double width);
    // A page image's PNG as the sheet draws it: decoded, scaled to cover
    // `pixels`, cut to them with the corners rounded (done off the
    // interface thread).
    static QImage sheetImage(const QByteArray& png, QSize pixels, double dpr);

    State state() const { return state_; }
    const QString& versionKey() const { return key_; }
    int page() const { return page_; }
    bool isTappable() const { return hasTap(); }
    // The image drawn, scaled for the sheet (null while none).
    const QImage& shownImage() const { return image_; }

    // The bars of the page skeleton shown while loading, in the sheet's
    // coordinates, and their opacity now; the pulse that moves it runs only
    // while some loading thumbnail is shown.
    static QList<QRect> skeletonBars(QSize sheet);
    static double skeletonOpacity();
    static bool skeletonPulseRunning();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Every change of state, after it is shown (tests and the gallery wait on it).
    void stateChanged(quillory::PageThumbnail::State state);

protected:
    // Shows nothing at all: an empty box of the width, nothing subscribed.
    void showNothing(double width);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Subscription;

    void subscribe();
    void received(const QByteArray* png, bool failed);
    void decode(QByteArray png);
    void setState(State state);
    void followPulse(bool shown);
    QSize sheetSize() const;

    ProviderContainer& container_;
    QString key_;
    int page_ = 1;
    double width_ = 0;
    State state_ = State::loading;
    QImage image_;
    QByteArray decodedFrom_;   // the bytes image_ (or the decode under way) was made from
    QSize decodedFor_;         // and the pixel size it was made for
    std::uint64_t generation_ = 0; // a decode that finds another generation is dropped
    bool pulsing_ = false;     // repainted by the skeleton's pulse
    std::unique_ptr<Subscription> subscription_; // last: ends first
};

} // namespace quillory
