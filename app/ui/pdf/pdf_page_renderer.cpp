#include "ui/pdf/pdf_page_renderer.h"

#include "core/platform/debug_output.h"
#include "features/document/render/pdf_renderer.h"
#include "features/document/render/pdf_sources.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QPointer>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quillory {

namespace {

// One PDF as the worker holds it. The document reads its bytes through the
// buffer for as long as it lives, so the buffer (and the bytes under it)
// must outlive it: members go in reverse order.
struct WorkerPdf {
    QByteArray bytes;
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QPdfDocument> document;
    // For a PDF this application made (and still knows the source of): its
    // pages are drawn from the document's layout, the same picture as the
    // file's raster at a small part of its cost.
    std::optional<PdfSource> source;
    std::optional<PdfRenderer> painter;
};

// Memory for page images, reused. Memory fresh from the system costs a page
// fault on every 4 KiB when first written, on some machines several times
// what drawing the page costs; yet a page is mostly redrawn at a size just
// drawn (after an edit, scrolling on). So an image given out here hands its
// block back when its last copy goes (on whichever thread), for the next
// image of that size, and while the worker has nothing to do it writes a
// block or two ahead of need in small slices, so a page asked for seldom
// waits for fresh memory. The oldest idle blocks go first past the bound.
// Never destroyed: an image may outlive everything else.
class PageImageMemory {
public:
    static constexpr std::size_t kIdleBytes = 16u * 1024 * 1024;
    // Blocks of the size last asked for kept written ahead of need.
    static constexpr int kSpareBlocks = 2;
    // What one idle turn of the worker writes, so a job never waits long for one.
    static constexpr std::size_t kWarmSlice = 256u * 1024;

    static PageImageMemory& instance()
    {
        static auto* memory = new PageImageMemory();
        return *memory;
    }

    // An RGB32 image of this size whose pixels are anything until written;
    // with `again`, one of a size likely asked for again (a whole page), for
    // which blocks are written ahead.
    QImage image(QSize size, bool again)
    {
        const qsizetype perLine = qsizetype(size.width()) * 4;
        const std::size_t bytes = std::size_t(perLine) * std::size_t(size.height());
        void* block = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (again)
                wanted_ = bytes;
            const auto it = std::find_if(idle_.rbegin(), idle_.rend(), [bytes](const Idle& b) { return b.bytes == bytes; });
            if (it != idle_.rend()) {
                block = it->block;
                idleBytes_ -= bytes;
                idle_.erase(std::next(it).base());
            }
        }
        if (!block)
            block = allocateBlock(bytes);
        if (!block)
            return QImage(size, QImage::Format_RGB32);
        return QImage(static_cast<uchar*>(block) + sizeof(Header), size.width(), size.height(), perLine,
                      QImage::Format_RGB32, &PageImageMemory::giveBack, block);
    }

    // Writes one slice of a block ahead of need; false when none is wanted.
    // On the worker thread only.
    bool warmSome()
    {
        if (!warming_) {
            const std::lock_guard lock(mutex_);
            const std::size_t bytes = wanted_;
            const auto spare = std::count_if(idle_.begin(), idle_.end(), [bytes](const Idle& b) { return b.bytes == bytes; });
            if (bytes == 0 || spare >= kSpareBlocks || idleBytes_ + bytes > kIdleBytes)
                return false;
            warmingBytes_ = bytes;
            warmed_ = 0;
        }
        if (!warming_) {
            warming_ = allocateBlock(warmingBytes_);
            if (!warming_)
                return false;
        }
        const std::size_t slice = std::min(kWarmSlice, warmingBytes_ - warmed_);
        std::memset(static_cast<uchar*>(warming_) + sizeof(Header) + warmed_, 0xff, slice);
        warmed_ += slice;
        if (warmed_ == warmingBytes_)
            giveBack(std::exchange(warming_, nullptr));
        return true;
    }

    // Lets go of a block half written ahead (the worker is stopping).
    void dropWarming()
    {
        if (warming_)
            freeBlock(std::exchange(warming_, nullptr));
    }

private:
    // Before the pixels, kept 16-byte aligned as malloc's own blocks are.
    struct alignas(16) Header {
        std::size_t bytes;
    };
    struct Idle {
        void* block;
        std::size_t bytes;
    };

    static void giveBack(void* block)
    {
        PageImageMemory& self = instance();
        const std::size_t bytes = static_cast<Header*>(block)->bytes;
        if (bytes > kIdleBytes) {
            freeBlock(block);
            return;
        }
        std::vector<void*> dropped;
        {
            const std::lock_guard lock(self.mutex_);
            self.idle_.push_back({block, bytes});
            self.idleBytes_ += bytes;
            while (self.idleBytes_ > kIdleBytes) {
                dropped.push_back(self.idle_.front().block);
                self.idleBytes_ -= self.idle_.front().bytes;
                self.idle_.erase(self.idle_.begin());
            }
        }
        for (void* d : dropped)
            freeBlock(d);
    }

    // A block for an image of `bytes`, its size written in. Apart from the
    // heap where it can be: a raster's own image, made and dropped on the
    // worker for every page, then finds the memory of the one before it
    // still there, not taken by a block of this kind.
    static void* allocateBlock(std::size_t bytes)
    {
#ifdef Q_OS_UNIX
        void* block = mmap(nullptr, sizeof(Header) + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return nullptr;
#else
        void* block = std::malloc(sizeof(Header) + bytes);
        if (!block)
            return nullptr;
#endif
        static_cast<Header*>(block)->bytes = bytes;
        return block;
    }

    static void freeBlock(void* block)
    {
#ifdef Q_OS_UNIX
        munmap(block, sizeof(Header) + static_cast<Header*>(block)->bytes);
#else
        std::free(block);
#endif
    }

    mutable std::mutex mutex_;
    std::vector<Idle> idle_; // oldest first
    std::size_t idleBytes_ = 0;
    std::size_t wanted_ = 0;
    // The block being written ahead (worker thread only).
    void* warming_ = nullptr;
    std::size_t warmingBytes_ = 0;
    std::size_t warmed_ = 0;
};

QImage renderOnWhite(QPdfDocument& document, const PdfPagePart& part)
{
    QImage sheet;
    if (part.whole()) {
        sheet = document.render(part.page, part.pixels);
    } else {
        const int top = std::clamp(part.top, 0, part.pixels.height() - 1);
        const int rows = std::clamp(part.rows, 1, part.pixels.height() - top);
        QPdfDocumentRenderOptions options;
        options.setScaledSize(part.pixels);
        options.setScaledClipRect(QRect(0, top, part.pixels.width(), rows));
        sheet = document.render(part.page, QSize(part.pixels.width(), rows), options);
    }
    if (sheet.isNull())
        return {};
    // The rasteriser leaves the paper transparent: each pixel laid over white
    // by hand (a painter takes twice as long as the page's raster), into
    // reused memory, so the raster's own goes at once and its memory is the
    // next raster's. Most of a page is bare paper (all bits clear), taken
    // eight pixels at a time; of the rest nearly all is solid ink.
    if (sheet.format() != QImage::Format_ARGB32)
        sheet = std::move(sheet).convertToFormat(QImage::Format_ARGB32);
    QImage page = PageImageMemory::instance().image(sheet.size(), part.whole());
    const auto onWhite = [](QRgb p) -> QRgb {
        const uint a = p >> 24;
        if (a == 0)
            return 0xffffffffu;
        if (a == 255)
            return p;
        const uint paper = 255 * (255 - a);
        return qRgb(int((qRed(p) * a + paper + 127) / 255), int((qGreen(p) * a + paper + 127) / 255),
                    int((qBlue(p) * a + paper + 127) / 255));
    };
    const int width = sheet.width();
    for (int y = 0, height = sheet.height(); y < height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            QRgb any = 0;
            for (int k = 0; k < 8; ++k)
                any |= from[x + k];
            if (any == 0) {
                for (int k = 0; k < 8; ++k)
                    row[x + k] = 0xffffffffu;
            } else {
                for (int k = 0; k < 8; ++k)
                    row[x + k] = onWhite(from[x + k]);
            }
        }
        for (; x < width; ++x)
            row[x] = onWhite(from[x]);
    }
    return page;
}

// The page drawn from its document's layout where the source is known (the
// whole page: as cheap as a band), else a null image; `part` becomes what
// the image holds. Safe on any thread.
QImage paintFromLayout(const WorkerPdf& pdf, PdfPagePart& part)
{
    if (!pdf.source)
        return {};
    try {
        QImage page = PageImageMemory::instance().image(part.pixels, true);
        pdf.painter->paintPage(*pdf.source->document, std::size_t(part.page), page);
        if (page.size() != part.pixels)
            return {};
        part.top = 0;
        part.rows = -1;
        return page;
    } catch (const std::exception& e) {
        debugLine(QStringLiteral("PDF page from its layout: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

// The part's image, drawn from the layout or else rasterised from the file
// (on the worker thread only).
QImage drawPart(const WorkerPdf& pdf, PdfPagePart& part)
{
    QImage image = paintFromLayout(pdf, part);
    if (image.isNull())
        image = renderOnWhite(*pdf.document, part);
    // Marked while it is the only copy: marking a shared one copies it.
    image.setDevicePixelRatio(part.devicePixelRatio);
    return image;
}

} // namespace

// The worker thread and its queue. Jobs run one at a time: opening and
// closing first, then renders in the order asked, then one page of a search.
class PdfPageRenderer::Worker {
public:
    using Rendered = PdfPageRenderer::Rendered;

    struct Job {
        enum class Kind { open, close, render, search } kind = Kind::render;
        PdfKey key = 0;
        QByteArray bytes;
        int page = 0; // the page searched next
        PdfPagePart part;
        PdfFirstParts firstParts;
        QString text;
        QList<PdfTextHit> hits;
        std::shared_ptr<std::atomic<bool>> cancelled;
        // Read only on the interface thread (the worker just carries them).
        QPointer<QObject> context;
        std::function<void()> rendered;
        std::function<void(const QList<PdfTextHit>&)> found;
    };

    explicit Worker(PdfPageRenderer* owner) : owner_(owner), thread_([this] { run(); }) {}

    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void post(Job job)
    {
        {
            std::lock_guard lock(mutex_);
            if (job.kind == Job::Kind::open || job.kind == Job::Kind::close)
                control_.push_back(std::move(job));
            else if (job.kind == Job::Kind::render)
                renders_.push_back(std::move(job));
            else
                searches_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void run()
    {
        // Between jobs, memory for the next page images is written ahead of need.
        bool warming = false;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this, warming] {
                    return stopping_ || warming || !control_.empty() || !renders_.empty() || !searches_.empty();
                });
                if (stopping_)
                    break;
                if (control_.empty() && renders_.empty() && searches_.empty()) {
                    lock.unlock();
                    warming = PageImageMemory::instance().warmSome();
                    continue;
                }
                std::deque<Job>& from = !control_.empty() ? control_ : !renders_.empty() ? renders_ : searches_;
                job = std::move(from.front());
                from.pop_front();
            }
            warming = true;
            if (job.cancelled && job.cancelled->load())
                continue;
            try {
                perform(job);
            } catch (const std::exception& e) {
                debugLine(QStringLiteral("PDF page worker: ") + QString::fromUtf8(e.what()));
            }
        }
        // Documents are QObjects of this thread: they go here.
        pdfs_.clear();
        PageImageMemory::instance().dropWarming();
    }

    void perform(Job& job)
    {
        switch (job.kind) {
        case Job::Kind::open: return open(job);
        case Job::Kind::close: pdfs_.remove(job.key); return;
        case Job::Kind::render: return render(job);
        case Job::Kind::search: return searchOnePage(job);
        }
    }

    void open(Job& job)
    {
        PdfOpenResult result;
        QList<Rendered> first;
        if (!pdfs_.contains(job.key)) {
            auto pdf = std::make_shared<WorkerPdf>();
            pdf->bytes = std::move(job.bytes);
            pdf->buffer = std::make_unique<QBuffer>(&pdf->bytes);
            pdf->buffer->open(QIODevice::ReadOnly);
            pdf->document = std::make_unique<QPdfDocument>();
            pdf->document->load(pdf->buffer.get());
            if (pdf->document->status() == QPdfDocument::Status::Ready && pdf->document->pageCount() > 0) {
                pdf->source = PdfSources::find(pdf->bytes);
                if (pdf->source && int(pdf->source->document->pages().size()) == pdf->document->pageCount())
                    pdf->painter.emplace(*pdf->source->fonts);
                else
                    pdf->source.reset();
                pdfs_.insert(job.key, pdf);
            }
        }
        if (const auto pdf = pdfs_.value(job.key)) {
            for (int i = 0; i < pdf->document->pageCount(); ++i)
                result.pagePoints << pdf->document->pagePointSize(i);
            // The pages on show come with the answer: no round trip through
            // the interface thread between the PDF and its first paint.
            if (job.firstParts)
                for (PdfPagePart part : job.firstParts(result.pagePoints))
                    if (part.page >= 0 && part.page < result.pagePoints.size() && !part.pixels.isEmpty())
                        if (QImage image = drawPart(*pdf, part); !image.isNull())
                            first.append({part, std::move(image)});
        } else {
            result.error = QStringLiteral("The PDF cannot be opened.");
        }
        QMetaObject::invokeMethod(
            owner_,
            [owner = owner_, key = job.key, result = std::move(result), first = std::move(first)]() mutable {
                owner->opened(key, std::move(result), std::move(first));
            },
            Qt::QueuedConnection);
    }

    void render(Job& job)
    {
        const auto pdf = pdfs_.value(job.key);
        if (!pdf || job.part.page < 0 || job.part.page >= pdf->document->pageCount())
            return;
        QImage image = drawPart(*pdf, job.part);
        if (image.isNull())
            return;
        QMetaObject::invokeMethod(
            owner_,
            [owner = owner_, key = job.key, part = job.part, image = std::move(image), context = job.context,
             done = std::move(job.rendered), cancelled = job.cancelled] {
                owner->rendered(key, part, image);
                if (context && !cancelled->load() && done)
                    done();
            },
            Qt::QueuedConnection);
    }

    // One page per turn, then the rest goes back in the queue behind any render.
    void searchOnePage(Job& job)
    {
        const auto pdf = pdfs_.value(job.key);
        const int pages = pdf ? pdf->document->pageCount() : 0;
        if (job.page < pages && !job.text.isEmpty()) {
            const QString text = pdf->document->getAllText(job.page).text();
            PdfTextHit hit{job.page, {}};
            for (qsizetype at = text.indexOf(job.text, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(job.text, at + job.text.size(), Qt::CaseInsensitive)) {
                const QPdfSelection found = pdf->document->getSelectionAtIndex(job.page, int(at), int(job.text.size()));
                for (const QPolygonF& polygon : found.bounds())
                    hit.boxes << polygon.boundingRect();
            }
            if (!hit.boxes.isEmpty())
                job.hits << hit;
            ++job.page;
            if (job.page < pages) {
                post(std::move(job));
                return;
            }
        }
        QMetaObject::invokeMethod(
            owner_,
            [hits = std::move(job.hits), context = job.context, done = std::move(job.found), cancelled = job.cancelled] {
                if (context && !cancelled->load() && done)
                    done(hits);
            },
            Qt::QueuedConnection);
    }

    PdfPageRenderer* owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> control_;
    std::deque<Job> renders_;
    std::deque<Job> searches_;
    bool stopping_ = false;
    // Only the worker thread touches these.
    QHash<PdfKey, std::shared_ptr<WorkerPdf>> pdfs_;
    std::thread thread_;
};

PdfPageRenderer& PdfPageRenderer::instance()
{
    static PdfPageRenderer* renderer = [] {
        auto* made = new PdfPageRenderer();
        // Stops the worker while Qt is still whole; the object itself stays.
        qAddPostRoutine([] { instance().stop(); });
        return made;
    }();
    return *renderer;
}

PdfPageRenderer::PdfPageRenderer() : worker_(std::make_unique<Worker>(this))
{
    cache_.setMaxCost(int(kCacheBytes / 1024));
}

PdfPageRenderer::~PdfPageRenderer()
{
    stop();
}

void PdfPageRenderer::stop()
{
    worker_.reset();
}

PdfKey PdfPageRenderer::keyOf(const QByteArray& bytes)
{
    return (quint64(qHash(bytes, 0x51ed270b)) << 1) ^ (quint64(bytes.size()) << 40) ^ quint64(qHash(bytes, 0x2545f491));
}

void PdfPageRenderer::open(PdfKey key, QByteArray bytes, QObject* context, std::function<void(const PdfOpenResult&)> done,
                           PdfFirstParts firstParts)
{
    if (!worker_)
        return;
    const int holds = holds_.value(key) + 1;
    holds_.insert(key, holds);
    if (auto it = layouts_.constFind(key); it != layouts_.constEnd()) {
        // Answered later all the same, as a first open is.
        QMetaObject::invokeMethod(context, [done = std::move(done), result = it.value()] { done(result); },
                                  Qt::QueuedConnection);
        return;
    }
    const bool asked = waiting_.contains(key);
    waiting_[key].append({QPointer<QObject>(context), std::move(done)});
    if (!asked) {
        Worker::Job job;
        job.kind = Worker::Job::Kind::open;
        job.key = key;
        job.bytes = std::move(bytes);
        job.firstParts = std::move(firstParts);
        worker_->post(std::move(job));
    }
}

void PdfPageRenderer::opened(PdfKey key, PdfOpenResult result, QList<Rendered> first)
{
    const QList<Waiting> waiting = waiting_.take(key);
    if (holds_.value(key) > 0 && !result.error) {
        layouts_.insert(key, result);
        for (Rendered& r : first)
            rendered(key, r.part, std::move(r.image));
    }
    for (const Waiting& w : waiting)
        if (w.context)
            w.done(result);
}

void PdfPageRenderer::release(PdfKey key)
{
    const int holds = holds_.value(key) - 1;
    if (holds > 0) {
        holds_.insert(key, holds);
        return;
    }
    holds_.remove(key);
    layouts_.remove(key);
    // Its images go now rather than when the cache is full: nobody shows
    // them any more, and their memory makes the next PDF's pages.
    const QList<CacheKey> cachedKeys = cache_.keys();
    for (const CacheKey& at : cachedKeys)
        if (at.pdf == key)
            cache_.remove(at);
    sizes_.removeIf([key](const auto& entry) { return entry.key().first == key; });
    // Whoever waited has let go; a later open asks the worker again, behind this close.
    waiting_.remove(key);
    if (!worker_)
        return;
    Worker::Job job;
    job.kind = Worker::Job::Kind::close;
    job.key = key;
    worker_->post(std::move(job));
}

QImage PdfPageRenderer::cached(PdfKey key, int page, QSize pixels) const
{
    const PdfPagePiece* piece = cache_.object({key, page, pixels.width(), pixels.height()});
    return piece && piece->covers(0, pixels.height()) ? piece->image : QImage();
}

PdfPagePiece PdfPageRenderer::piece(PdfKey key, int page, QSize pixels) const
{
    const PdfPagePiece* piece = cache_.object({key, page, pixels.width(), pixels.height()});
    return piece ? *piece : PdfPagePiece();
}

QImage PdfPageRenderer::anyCached(PdfKey key, int page) const
{
    auto it = sizes_.find({key, page});
    if (it == sizes_.end())
        return {};
    QImage best;
    QList<QSize>& sizes = it.value();
    for (qsizetype i = sizes.size() - 1; i >= 0; --i) {
        const PdfPagePiece* piece = cache_.object({key, page, sizes[i].width(), sizes[i].height()});
        if (!piece) {
            sizes.removeAt(i);
            continue;
        }
        if (piece->covers(0, sizes[i].height()) && piece->image.width() > best.width())
            best = piece->image;
    }
    if (sizes.isEmpty())
        sizes_.erase(it);
    return best;
}

std::unique_ptr<PdfRenderTicket> PdfPageRenderer::render(PdfKey key, PdfPagePart part, QObject* context,
                                                         std::function<void()> done)
{
    auto ticket = std::make_unique<PdfRenderTicket>();
    if (!worker_ || part.pixels.isEmpty())
        return ticket;
    Worker::Job job;
    job.kind = Worker::Job::Kind::render;
    job.key = key;
    job.part = part;
    job.cancelled = ticket->cancelled_;
    job.context = context;
    job.rendered = std::move(done);
    worker_->post(std::move(job));
    return ticket;
}

std::unique_ptr<PdfRenderTicket> PdfPageRenderer::search(PdfKey key, QString text, QObject* context,
                                                         std::function<void(const QList<PdfTextHit>&)> done)
{
    auto ticket = std::make_unique<PdfRenderTicket>();
    if (!worker_)
        return ticket;
    Worker::Job job;
    job.kind = Worker::Job::Kind::search;
    job.key = key;
    job.page = 0;
    job.text = std::move(text);
    job.cancelled = ticket->cancelled_;
    job.context = context;
    job.found = std::move(done);
    worker_->post(std::move(job));
    return ticket;
}

void PdfPageRenderer::rendered(PdfKey key, const PdfPagePart& part, QImage image)
{
    const QSize pixels = part.pixels;
    const CacheKey at{key, part.page, pixels.width(), pixels.height()};
    PdfPagePiece piece{std::move(image), part.whole() ? 0 : part.top};
    // A band never pushes out more of the page than it holds.
    if (const PdfPagePiece* held = cache_.object(at); held && held->image.height() > piece.image.height()
                                                      && held->covers(piece.top, piece.top + piece.image.height()))
        return;
    const int cost = int(std::max<qsizetype>(1, piece.image.sizeInBytes() / 1024));
    if (!cache_.insert(at, new PdfPagePiece(std::move(piece)), cost))
        return;
    QList<QSize>& sizes = sizes_[{key, part.page}];
    if (!sizes.contains(pixels))
        sizes << pixels;
}

void PdfPageRenderer::clearCache()
{
    cache_.clear();
    sizes_.clear();
}

} // namespace quillory
