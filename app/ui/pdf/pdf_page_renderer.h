#pragma once

// The page images of the PDF page views, made off the interface thread.
// One worker thread holds a QPdfDocument of its own for every open PDF
// (the interface thread never touches one: Qt Pdf serialises every call
// behind one lock, so a render would stall the interface), renders the pages
// the views ask for and finds text in them. Finished images go into one
// bounded cache, least recently used first out, keyed by the PDF's bytes,
// the page and the image's size, so every view of the same bytes shares them.
// An image may hold only a band of a page's rows (a page that barely peeks
// into view costs a fraction of a whole one); a whole image replaces it.
// Opening can render the first pages on show in the same step, so a new PDF
// arrives with its pages and shows in one paint.
//
//   PdfPageRenderer& r = PdfPageRenderer::instance();
//   const PdfKey key = PdfPageRenderer::keyOf(bytes);
//   r.open(key, bytes, this, [this](const PdfOpenResult& result) { ... });
//   auto ticket = r.render(key, 0, QSize(600, 849), this, [this] { update(); });
//   QImage image = r.cached(key, 0, QSize(600, 849));
//   r.release(key);

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// Names the bytes of one PDF: equal bytes, equal keys.
using PdfKey = quint64;

// The rows [top, top + rows) of a page rendered at `pixels`; rows < 0: all of them.
struct PdfPagePart {
    int page = 0; // from 0
    QSize pixels;
    int top = 0;
    int rows = -1;
    // What the image made is marked with, so a view of that ratio draws it as it is.
    qreal devicePixelRatio = 1.0;

    bool whole() const { return rows < 0 || (top <= 0 && top + rows >= pixels.height()); }
};

// A cached image of a page: `image` holds the page's rows from `top` on.
struct PdfPagePiece {
    QImage image;
    int top = 0;

    bool isNull() const { return image.isNull(); }
    // Holds the rows [from, to) of the page.
    bool covers(int from, int to) const { return !image.isNull() && top <= from && top + image.height() >= to; }
};

// What opening a PDF gives: the size of every page in points, or the failure.
struct PdfOpenResult {
    QList<QSizeF> pagePoints;
    std::optional<QString> error;
};

// Run in the worker once a PDF is open, over its page sizes: the parts of
// pages to render before the open is answered. It must only read what it
// holds by value.
using PdfFirstParts = std::function<QList<PdfPagePart>(const QList<QSizeF>& pagePoints)>;

// The places of a searched text on one page, in points from its top left.
struct PdfTextHit {
    int page = 0; // from 0
    QList<QRectF> boxes;
};

// A render asked for; dropping it (or cancel()) skips the work if it has not started.
class PdfRenderTicket {
public:
    void cancel() { cancelled_->store(true); }
    ~PdfRenderTicket() { cancel(); }

private:
    friend class PdfPageRenderer;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

class PdfPageRenderer : public QObject {
    Q_OBJECT
public:
    // What the cache may hold at most.
    static constexpr qint64 kCacheBytes = 96ll * 1024 * 1024;

    // The one renderer, made on first use on the interface thread; its worker
    // stops when the application object goes.
    static PdfPageRenderer& instance();

    static PdfKey keyOf(const QByteArray& bytes);

    // Opens the PDF in the worker (once for any number of holders) and hands
    // `done` its pages on this thread, unless `context` is gone by then. Every
    // open is one hold, ended by release(). When the worker opens it for this
    // call, the parts `firstParts` names are in the cache by then.
    void open(PdfKey key, QByteArray bytes, QObject* context, std::function<void(const PdfOpenResult&)> done,
              PdfFirstParts firstParts = {});
    void release(PdfKey key);

    // The whole image of the page at exactly these pixels, or a null image.
    QImage cached(PdfKey key, int page, QSize pixels) const;
    // The image of the page at exactly these pixels, whole or a band of it.
    PdfPagePiece piece(PdfKey key, int page, QSize pixels) const;
    // The largest whole image of the page at any size, or a null image.
    QImage anyCached(PdfKey key, int page) const;

    // Renders the part of a page into the cache, then runs `done` on this
    // thread unless `context` is gone. Nothing while the PDF is not open.
    std::unique_ptr<PdfRenderTicket> render(PdfKey key, PdfPagePart part, QObject* context, std::function<void()> done);
    std::unique_ptr<PdfRenderTicket> render(PdfKey key, int page, QSize pixels, QObject* context,
                                            std::function<void()> done)
    {
        return render(key, PdfPagePart{page, pixels}, context, std::move(done));
    }

    // Every place of the text (any letter case) in the PDF, page by page;
    // renders go first, so a long search never holds up the pages on show.
    std::unique_ptr<PdfRenderTicket> search(PdfKey key, QString text, QObject* context,
                                            std::function<void(const QList<PdfTextHit>&)> done);

    qint64 cachedBytes() const { return cache_.totalCost() * 1024ll; }
    qint64 cacheLimit() const { return cache_.maxCost() * 1024ll; }
    // Another bound than kCacheBytes (tests); images over it go at once.
    void setCacheLimit(qint64 bytes) { cache_.setMaxCost(int(bytes / 1024)); }
    int cachedImages() const { return cache_.count(); }
    void clearCache();
    // PDFs the worker holds open (tests).
    int openDocuments() const { return int(holds_.size()); }

    ~PdfPageRenderer() override;

private:
    PdfPageRenderer();
    class Worker;
    struct CacheKey {
        PdfKey pdf;
        int page;
        int width;
        int height;
        friend bool operator==(const CacheKey& a, const CacheKey& b)
        {
            return a.pdf == b.pdf && a.page == b.page && a.width == b.width && a.height == b.height;
        }
        friend size_t qHash(const CacheKey& k, size_t seed = 0) { return qHashMulti(seed, k.pdf, k.page, k.width, k.height); }
    };

    void stop();
    struct Rendered {
        PdfPagePart part;
        QImage image;
    };
    void opened(PdfKey key, PdfOpenResult result, QList<Rendered> first);
    void rendered(PdfKey key, const PdfPagePart& part, QImage image);

    std::unique_ptr<Worker> worker_;
    QHash<PdfKey, int> holds_;
    QHash<PdfKey, PdfOpenResult> layouts_;
    struct Waiting {
        QPointer<QObject> context;
        std::function<void(const PdfOpenResult&)> done;
    };
    QHash<PdfKey, QList<Waiting>> waiting_;
    // Costs in KiB.
    mutable QCache<CacheKey, PdfPagePiece> cache_;
    // The sizes cached of each page, for stand-ins; may name evicted ones.
    mutable QHash<QPair<PdfKey, int>, QList<QSize>> sizes_;
};

} // namespace quillory
