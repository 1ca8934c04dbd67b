// Page thumbnails over the real snapshot store and page-image cache, with
// the page raster held back until a test lets it through.

#include "core/async/async.h"
#include "core/async/completer.h"
#include "features/document/service/doc_operation.h"
#include "features/document/render/page_png.h"
#include "features/document/render/render_providers.h"
#include "features/document/export/snapshot_store.h"
#include "support/held_pool.h"
#include "ui/common/live_page_thumbnail.h"
#include "ui/common/page_thumbnail.h"
#include "ui/common/color_role.h"
#include "ui/common/skeleton.h"
#include "ui_common/ui_common_fixture.h"
#include "workspace/workspace_fixture.h"

#include <QBuffer>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace quillory::testing {
namespace {

// A PNG of one flat colour, standing for a page.
QByteArray flatPng(const QColor& colour)
{
    QImage image(794, 1123, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PageThumbnailTest : public WorkspaceFixture {
protected:
    struct Pending {
        int pageIndex;
        Completer<QByteArray> image;
    };

    void SetUp() override
    {
        useTheme(Brightness::light);
        start({}, false,
              {snapshotStoreProvider.overrideWithValue(snapshots),
               // The PDF is not looked at: the raster below stands in.
               pdfRenderProvider.overrideWith([](Ref&) -> RenderFunction {
                   return [](DocumentPtr) -> Task<QByteArray> { co_return QByteArrayLiteral("%PDF-stand-in"); };
               }),
               pageRasterProvider.overrideWith([this](Ref&) -> PageRasterFunction {
                   return [this](QByteArray, int pageIndex) -> Task<QByteArray> {
                       pending.push_back({pageIndex, {}});
                       return pending.back().image.future();
                   };
               })});
        host = std::make_unique<QWidget>();
        host->resize(600, 900);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    void TearDown() override
    {
        host.reset();
        pending.clear();
        useTheme(Brightness::light);
    }

    // Lets the raster asked for first through with a page of the colour.
    void deliver(const QColor& colour)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pending.empty(); }, 5000));
        Pending next = std::move(pending.front());
        pending.pop_front();
        next.image.complete(flatPng(colour));
    }

    PageThumbnail* thumbnail(const QString& key, int page, double width, PageThumbnail::TapAction tap = {})
    {
        auto* t = new PageThumbnail(*container, key, page, width, std::move(tap), host.get());
        t->move(20, 20);
        t->show();
        return t;
    }

    // What the window shows of the thumbnail, shadow effect and all, over a
    // backdrop of the colour.
    QImage onScreen(PageThumbnail* t, const QColor& backdrop)
    {
        host->setAutoFillBackground(true);
        QPalette palette = host->palette();
        palette.setColor(QPalette::Window, backdrop);
        host->setPalette(palette);
        return host->grab(t->geometry()).toImage();
    }

    static bool waitForState(PageThumbnail* t, PageThumbnail::State state)
    {
        return QTest::qWaitFor([&] { return t->state() == state; }, 10000);
    }

    std::shared_ptr<SnapshotStore> snapshots = std::make_shared<SnapshotStore>(nullptr);
    std::deque<Pending> pending;
    std::unique_ptr<QWidget> host;
};

TEST_F(PageThumbnailTest, IsAnA4SheetOfTheWidthWithASkeletonUntilItsImageArrives)
{
    const QString key = snapshots->put(doc(QStringLiteral("a")));
    PageThumbnail* t = thumbnail(key, 2, 190);
    EXPECT_EQ(t->size(), QSize(190, 269)); // 190 × 297 / 210 = 268.7
    EXPECT_EQ(t->state(), PageThumbnail::State::loading);

    // The page skeleton inside an inset of 14: 50×6, then 14 down a full bar
    // of 10, 8 down 5, 5 down 5, 5 down a bar 70 wide; painted in the border
    // colour of the paper, at the pulse's opacity, over the white sheet.
    const int inner = 190 - 28;
    const QList<QRect> expected = {{14, 14, 50, 6}, {14, 34, inner, 10}, {14, 52, inner, 5},
                                   {14, 62, inner, 5}, {14, 72, 70, 5}};
    EXPECT_EQ(PageThumbnail::skeletonBars(t->size()), expected);
    EXPECT_TRUE(PageThumbnail::skeletonPulseRunning());
    const QImage loading = onScreen(t, Qt::black);
    const QColor border = AppTokens::light().border;
    const auto barColour = [&](const QColor& seen) {
        // Border over white at an opacity between the pulse's two ends.
        for (double a = Skeleton::minOpacity - 0.05; a <= Skeleton::maxOpacity + 0.001; a += 0.01)
            if (near(seen, QColor::fromRgbF(1 - a + a * border.redF(), 1 - a + a * border.greenF(),
                                            1 - a + a * border.blueF())))
                return true;
        return false;
    };
    for (const QRect& bar : expected) {
        EXPECT_TRUE(barColour(loading.pixelColor(bar.center()))) << "bar at y " << bar.y();
        // The gap under each bar is paper.
        EXPECT_EQ(loading.pixelColor(bar.left() + 2, bar.bottom() + 2), QColor(Qt::white)) << "under y " << bar.y();
    }
    EXPECT_EQ(loading.pixelColor(14 + 60, 16), QColor(Qt::white)); // beside the short heading
    EXPECT_EQ(loading.pixelColor(95, 200), QColor(Qt::white));     // no bars lower down
    // Out of sight, nothing pulses.
    t->hide();
    EXPECT_FALSE(PageThumbnail::skeletonPulseRunning());
    t->show();
    EXPECT_TRUE(PageThumbnail::skeletonPulseRunning());

    deliver(Qt::red);
    ASSERT_TRUE(waitForState(t, PageThumbnail::State::ready));
    // No loading thumbnail is shown: the pulse stands still.
    EXPECT_FALSE(PageThumbnail::skeletonPulseRunning());
    // The second page, zero-based for the cache.
    EXPECT_TRUE(pending.empty());
    const QImage shown = onScreen(t, Qt::black);
    EXPECT_TRUE(near(shown.pixelColor(95, 134), Qt::red));
    // Corners stay outside the rounded sheet.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));
}

TEST(PageThumbnailSkeleton, BarsStayInsideTheInsetOfASmallSheet)
{
    const struct {
        QSize sheet;
        QList<QRect> bars;
    } cases[] = {
        // 12 wide and 29 tall inside the inset: the title bar cut at its
        // foot, the lines below left out.
        {{40, 57}, {{14, 14, 12, 6}, {14, 34, 12, 9}}},
        {{28, 40}, {}}, // no room at all
        {{0, 0}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageThumbnail::skeletonBars(c.sheet), c.bars) << c.sheet.width() << "×" << c.sheet.height();
}

// The sheet of a page image is the page made smaller by averaging, as
// Qt's smooth scaling makes it: the program's own PNGs are averaged as they
// are read, any other PNG through Qt. A page of paper, columns of text-like
// ink with anti-aliased edges, a band of colour and a rule one pixel high.
TEST(PageThumbnailSheet, IsThePageAveragedToTheSheetAsSmoothScalingMakesIt)
{
    QImage page(794, 1123, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRect(0, 0, 794, 130), QColor(29, 78, 216));
        painter.setPen(QPen(QColor(20, 20, 20), 1.3));
        for (int line = 0; line < 60; ++line)
            for (int word = 0; word < 9; ++word)
                painter.drawLine(QPointF(70 + word * 74.3, 180.5 + line * 14), QPointF(70 + word * 74.3 + 31 + line % 23, 180.5 + line * 14));
        painter.fillRect(QRect(70, 1060, 654, 1), QColor(200, 30, 30));
    }
    QByteArray general;
    {
        QBuffer out(&general);
        out.open(QIODevice::WriteOnly);
        page.save(&out, "PNG");
    }
    const QByteArray own = PagePng::encodeOverWhite(page);
    for (const auto& [sheet, dpr] : {std::pair{QSize(200, 283), 1.0}, std::pair{QSize(400, 566), 2.0},
                                     std::pair{QSize(90, 127), 1.0}, std::pair{QSize(794, 1123), 1.0}}) {
        const QImage cover = page.scaled(sheet, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage smooth = cover.copy(QRect(QPoint((cover.width() - sheet.width()) / 2, (cover.height() - sheet.height()) / 2), sheet));
        for (const auto& [name, png] : {std::pair{"own", own}, std::pair{"general", general}}) {
            SCOPED_TRACE(std::string(name) + " PNG at " + std::to_string(sheet.width()) + " px");
            const QImage shown = PageThumbnail::sheetImage(png, sheet, dpr);
            ASSERT_EQ(shown.size(), sheet);
            EXPECT_EQ(shown.devicePixelRatio(), dpr);
            // Inside the rounded corners, channel by channel.
            const int corner = int(std::ceil((PageThumbnail::cornerRadius + 1) * dpr));
            int worst = 0;
            double total = 0;
            for (int y = corner; y < sheet.height() - corner; ++y) {
                for (int x = corner; x < sheet.width() - corner; ++x) {
                    const QRgb a = shown.pixel(x, y), b = smooth.pixel(x, y);
                    for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                        worst = std::max(worst, std::abs(d));
                        total += std::abs(d);
                    }
                }
            }
            EXPECT_LE(worst, 3);
            EXPECT_LT(total / (3.0 * sheet.width() * sheet.height()), 0.5);
            // The corners are cut round, to nothing at the very corner.
            EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(shown.pixel(sheet.width() / 2, sheet.height() / 2)), 255);
        }
    }
}

// Qt's own image drawing hands slices of its work to Qt's global thread
// pool and waits for them: a thumbnail that paints that way stalls the
// interface while that pool is busy.
TEST_F(PageThumbnailTest, PaintsWithoutWaitingForTheBusyThreadPool)
{
    const QString key = snapshots->put(doc(QStringLiteral("a")));
    PageThumbnail* ready = thumbnail(key, 1, 190);
    deliver(Qt::red);
    ASSERT_TRUE(waitForState(ready, PageThumbnail::State::ready));
    PageThumbnail* loading = thumbnail(key, 2, 120);
    loading->move(240, 20);
    ASSERT_EQ(loading->state(), PageThumbnail::State::loading);

    // Every worker of Qt's pool held until the paint is over.
    QImage shown;
    {
        HeldPool held(QThreadPool::globalInstance());
        EXPECT_TRUE(held.ranWithoutThePool([&] { shown = host->grab().toImage(); }))
            << "the paint waited for the thread pool";
    }
    EXPECT_TRUE(near(shown.pixelColor(20 + 95, 20 + 134), Qt::red));
}

// Page renders and decodes fill every background worker while a strip of
// thumbnails fills. A repaint clipped to a region that is not one rectangle
// (neighbours' shadows overlap) makes Qt blend every image, the page and its
// shadow, in slices on its global pool: were our work queued there, the
// interface would wait behind the renders.
TEST_F(PageThumbnailTest, RepaintsWhileEveryBackgroundWorkerIsBusy)
{
    const QString key = snapshots->put(doc(QStringLiteral("a")));
    PageThumbnail* first = thumbnail(key, 1, 190);
    PageThumbnail* second = thumbnail(key, 2, 190);
    second->move(240, 20);
    deliver(Qt::red);
    deliver(Qt::blue);
    ASSERT_TRUE(waitForState(first, PageThumbnail::State::ready));
    ASSERT_TRUE(waitForState(second, PageThumbnail::State::ready));

    HeldPool held(backgroundPool());
    // An L over each sheet and its shadow: the top, and the left below it.
    QRegion region;
    for (const PageThumbnail* t : {first, second}) {
        const QRect area = t->geometry() + QMargins(12, 12, 12, 12);
        region += QRect(area.topLeft(), QSize(area.width(), area.height() / 2));
        region += QRect(area.left(), area.center().y(), area.width() / 2, area.height() / 2);
    }
    EXPECT_TRUE(held.ranWithoutThePool([&] { host->repaint(region); }))
        << "the repaint waited for the background workers";
}

// The contrast of two colours as the web's accessibility rules count it.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(PageThumbnailTest, AKeyTheStoreDoesNotKnowShowsTheFailureIconClearlyInBothThemes)
{
    for (const Brightness theme : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(themeName(theme));
        useTheme(theme);
        // No fake raster is reached: the stored-version PDF itself fails.
        PageThumbnail* t = thumbnail(QStringLiteral("missing@1"), 1, 120);
        ASSERT_TRUE(waitForState(t, PageThumbnail::State::failed));
        EXPECT_TRUE(pending.empty());
        const QImage shown = onScreen(t, colorOf(ColorRole::canvas));
        // The icon is drawn in the middle of the white sheet, as plainly in
        // the dark theme as in the light one; nothing near the edges.
        QColor darkest(Qt::white);
        for (int y = 70; y < 100; ++y)
            for (int x = 48; x < 72; ++x)
                if (shown.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = shown.pixelColor(x, y);
        EXPECT_GE(contrast(darkest, Qt::white), 3.0) << darkest.name().toStdString();
        EXPECT_EQ(shown.pixelColor(30, 30), QColor(Qt::white));
        delete t;
    }
}

TEST_F(PageThumbnailTest, TheLoadingSkeletonIsAsLightOnTheWhiteSheetInTheDarkThemeAsInTheLightOne)
{
    const QString key = snapshots->put(doc(QStringLiteral("a")));
    // The paper's own border colour at full strength: the most a bar may stand out.
    const double most = contrast(AppTokens::light().border, Qt::white);
    for (const Brightness theme : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(themeName(theme));
        useTheme(theme);
        PageThumbnail* t = thumbnail(key, 2, 190);
        ASSERT_EQ(t->state(), PageThumbnail::State::loading);
        const QImage shown = onScreen(t, colorOf(ColorRole::canvas));
        for (const QRect& bar : PageThumbnail::skeletonBars(t->size())) {
            const QColor seen = shown.pixelColor(bar.center());
            EXPECT_GT(contrast(seen, Qt::white), 1.05) << "a bar shows, at y " << bar.y();
            EXPECT_LE(contrast(seen, Qt::white), most + 0.01) << seen.name().toStdString() << " at y " << bar.y();
        }
        delete t;
    }
}

TEST_F(PageThumbnailTest, ALateImageForAThumbnailThatIsGoneOrShowsAnotherPageIsDropped)
{
    const QString key = snapshots->put(doc(QStringLiteral("a")));
    {
        QPointer<PageThumbnail> gone = thumbnail(key, 1, 120);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pending.empty(); }, 5000));
        delete gone;
        deliver(Qt::red); // nothing to land on: no crash
        QTest::qWait(50);
    }
    // The first page is cached by now; page 2 is asked for and, before it
    // arrives, the thumbnail is moved on to the first page again.
    PageThumbnail* t = thumbnail(key, 2, 120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pending.empty(); }, 5000));
    ASSERT_EQ(pending.front().pageIndex, 1);
    Pending second = std::move(pending.front());
    pending.pop_front();
    t->setSource(key, 1, 120, {});
    ASSERT_TRUE(waitForState(t, PageThumbnail::State::ready));
    second.image.complete(flatPng(Qt::blue));
    QTest::qWait(50);
    EXPECT_EQ(t->page(), 1);
    EXPECT_TRUE(near(onScreen(t, Qt::black).pixelColor(60, 85), Qt::red));
}

TEST_F(PageThumbnailTest, OnlyAThumbnailWithATapActionReactsToAClick)
{
    const QString key = snapshots->put(doc(QStringLiteral("a")));
    int taps = 0;
    PageThumbnail* tappable = thumbnail(key, 1, 120, [&] { ++taps; });
    PageThumbnail* inert = thumbnail(key, 1, 120);
    inert->move(200, 20);
    EXPECT_EQ(tappable->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(inert->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(tappable, Qt::LeftButton, {}, QPoint(60, 80));
    QTest::mouseClick(inert, Qt::LeftButton, {}, QPoint(60, 80));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(inert->isTappable());
}

TEST_F(PageThumbnailTest, ALiveThumbnailFollowsItsDocumentAndAStoredOneKeepsItsVersion)
{
    const DocumentPtr before = doc(QStringLiteral("a"));
    const QString oldKey = snapshots->put(before);
    PageThumbnail* stored = thumbnail(oldKey, 1, 120);
    auto* live = new LivePageThumbnail(*container, QStringLiteral("a"), 9, 120, {}, host.get());
    live->move(200, 20);
    live->show();
    // The page is clamped to the document's two pages.
    EXPECT_EQ(live->page(), 2);
    EXPECT_EQ(live->versionKey(), oldKey);

    workspace().apply({UpdateMetadata{.title = QStringLiteral("Nuovo titolo")}}, QStringLiteral("a"));
    const QString newKey = versionKey(*doc(QStringLiteral("a")));
    ASSERT_NE(newKey, oldKey);
    EXPECT_EQ(live->versionKey(), newKey);
    EXPECT_EQ(stored->versionKey(), oldKey);
    // The new version is recorded, so its page images can be made.
    EXPECT_NE(snapshots->get(newKey), nullptr);

    // An edit of another document rebuilds nothing here.
    const QString shown = live->versionKey();
    workspace().apply({UpdateMetadata{.title = QStringLiteral("Altro")}}, QStringLiteral("b"));
    EXPECT_EQ(live->versionKey(), shown);

    // Deleted: an empty box of the width.
    workspace().deleteDocument(QStringLiteral("a"));
    EXPECT_FALSE(live->hasDocument());
    EXPECT_EQ(live->size(), QSize(120, 0));
}

} // namespace
} // namespace quillory::testing
