/*
 * Opens, rasterises and searches PDFs on one worker thread and keeps finished page images in a
 * cache for the interface thread. Public calls post jobs to the Worker, which sends its answers
 * back as queued calls; there opened() and rendered() update the shared state before the callers'
 * callbacks run. The QPdfDocuments stay on the worker and the holds, layouts and image cache stay
 * on the interface thread, so the mutex guards just the queues and the stop flag. Each open()
 * takes a hold on its key that a release() gives back, and a render or a search needs its key to
 * be open on the worker.
 */
#include "ui/document/pdf_page_renderer.h"

#include "core/platform/debug_output.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quillory {

namespace {

// One PDF as the worker holds it. The document reads its bytes through the
// buffer for as long as it lives, so the buffer (and the bytes under it)
// must outlive it: members go in reverse order.
struct WorkerPdf {
    QByteArray bytes;
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QPdfDocument> document;
};

// Gives a null image when the page cannot be rendered.
QImage renderOnWhite(QPdfDocument& document, int page, QSize pixels)
{
    const QImage rendered = document.render(page, pixels);
    if (rendered.isNull())
        return {};
    // The rasteriser leaves the paper transparent: each pixel laid over white
    // by hand, row by row (a painter takes twice as long as the page's raster).
    const QImage source = rendered.convertToFormat(QImage::Format_ARGB32);
    QImage sheet(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = in[x];
            const int a = qAlpha(p);
            // A shortcut for opaque pixels: the blend below would give the same colour.
            if (a == 255) {
                out[x] = p;
                continue;
            }
            const int paper = 255 * (255 - a);
            // The source holds colours not yet multiplied by alpha, so that is done here, and
            // adding 127 rounds to the nearest value. Black at alpha 128 has paper = 255 * 127 =
            // 32385 and gives (0 + 32385 + 127) / 255 = 127; alpha 0 gives 255, plain white.
            out[x] = qRgb((qRed(p) * a + paper + 127) / 255, (qGreen(p) * a + paper + 127) / 255,
                          (qBlue(p) * a + paper + 127) / 255);
        }
    }
    return sheet;
}

} // namespace

// The worker thread and its queue. Jobs run one at a time: opening and
// closing first, then renders in the order asked, then one page of a search.
class PdfPageRenderer::Worker {
public:
    // One type for all kinds of job: an open uses the bytes, a render the page, the pixels and
    // rendered, a search the text and found. For a search, page and hits also carry its progress
    // from one turn to the next.
    struct Job {
        enum class Kind { open, close, render, search } kind = Kind::render;
        PdfKey key = 0;
        QByteArray bytes;
        int page = 0;
        QSize pixels;
        QString text;
        QList<PdfTextHit> hits;
        // Shared with the ticket the caller gets, so it can be set while the job waits or runs.
        // Open and close jobs have none and are not skipped.
        std::shared_ptr<std::atomic<bool>> cancelled;
        // Read only on the interface thread (the worker just carries them).
        QPointer<QObject> context;
        std::function<void()> rendered;
        std::function<void(const QList<PdfTextHit>&)> found;
    };

    explicit Worker(PdfPageRenderer* owner) : owner_(owner), thread_([this] { run(); }) {}

    // The flag is set under the lock so that the worker cannot miss it between testing its
    // condition and going to sleep. A job in progress is finished before join() returns; jobs
    // still queued are dropped.
    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Called from the interface thread and, by a search that goes on, from the worker itself. That
    // works because run() does not hold the lock while it performs a job.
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
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] {
                    return stopping_ || !control_.empty() || !renders_.empty() || !searches_.empty();
                });
                if (stopping_)
                    break;
                // The choice is made anew for each job, so a close overtakes renders and searches
                // that were posted before it.
                std::deque<Job>& from = !control_.empty() ? control_ : !renders_.empty() ? renders_ : searches_;
                job = std::move(from.front());
                from.pop_front();
            }
            // Tested before each turn, so a search cancelled midway stops at its next page.
            if (job.cancelled && job.cancelled->load())
                continue;
            // An exception leaving the thread's function would end the program. Here the job is
            // given up, without an answer to its caller, and the worker goes on with the next.
            try {
                perform(job);
            } catch (const std::exception& e) {
                debugLine(QStringLiteral("PDF page worker: ") + QString::fromUtf8(e.what()));
            }
        }
        // Documents are QObjects of this thread: they go here.
        pdfs_.clear();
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
        // A key that is already loaded is not loaded again; its page sizes are read from the
        // document held.
        if (!pdfs_.contains(job.key)) {
            auto pdf = std::make_shared<WorkerPdf>();
            pdf->bytes = std::move(job.bytes);
            // The buffer points at the bytes inside the shared struct, whose address stays the
            // same when the pointer is copied into pdfs_.
            pdf->buffer = std::make_unique<QBuffer>(&pdf->bytes);
            pdf->buffer->open(QIODevice::ReadOnly);
            pdf->document = std::make_unique<QPdfDocument>();
            pdf->document->load(pdf->buffer.get());
            // A PDF that fails to load or has no pages is not kept, so the lookup below finds
            // nothing and the answer is an error.
            if (pdf->document->status() == QPdfDocument::Status::Ready && pdf->document->pageCount() > 0)
                pdfs_.insert(job.key, pdf);
        }
        if (const auto pdf = pdfs_.value(job.key)) {
            for (int i = 0; i < pdf->document->pageCount(); ++i)
                result.pagePoints << pdf->document->pagePointSize(i);
        } else {
            result.error = QStringLiteral("The PDF cannot be opened.");
        }
        // Runs on the owner's thread, with copies of the key and the result, since the job is gone
        // by then.
        QMetaObject::invokeMethod(owner_, [owner = owner_, key = job.key, result] { owner->opened(key, result); },
                                  Qt::QueuedConnection);
    }

    void render(Job& job)
    {
        const auto pdf = pdfs_.value(job.key);
        // The document may have been closed while the render waited. Then, as for a page out of
        // range, there is neither an image nor a callback.
        if (!pdf || job.page < 0 || job.page >= pdf->document->pageCount())
            return;
        QImage image = renderOnWhite(*pdf->document, job.page, job.pixels);
        if (image.isNull())
            return;
        QMetaObject::invokeMethod(
            owner_,
            [owner = owner_, key = job.key, page = job.page, image = std::move(image), context = job.context,
             done = std::move(job.rendered), cancelled = job.cancelled] {
                // The image goes into the cache first, so the callback can already fetch it. It is
                // cached even if the ticket was cancelled during the render; just the callback is
                // left out.
                owner->rendered(key, page, image);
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
        // An empty text must not enter the loop: it matches everywhere and would move the search
        // forward by 0 each time. With no text or no open document the search ends at once with
        // the hits it has.
        if (job.page < pages && !job.text.isEmpty()) {
            const QString text = pdf->document->getAllText(job.page).text();
            PdfTextHit hit{job.page, {}};
            // The search goes on after the end of each match, so matches do not overlap: "aa" in
            // "aaaa" is found at 0 and 2.
            for (qsizetype at = text.indexOf(job.text, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(job.text, at + job.text.size(), Qt::CaseInsensitive)) {
                const QPdfSelection found = pdf->document->getSelectionAtIndex(job.page, int(at), int(job.text.size()));
                // A match can cover several areas, for instance when it runs over a line end, and
                // each gets its own box.
                for (const QPolygonF& polygon : found.bounds())
                    hit.boxes << polygon.boundingRect();
            }
            if (!hit.boxes.isEmpty())
                job.hits << hit;
            ++job.page;
            if (job.page < pages) {
                // The job goes to the back of its queue with the hits so far, so two searches take
                // turns page by page.
                post(std::move(job));
                return;
            }
        }
        // The caller gets one answer, after the last page, with the hits in page order.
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
    // Declared last, so that the mutex, the queues and the flag exist before the thread starts to
    // use them.
    std::thread thread_;
};

// The first call should come from the interface thread: the renderer belongs to the thread that
// makes it, and the worker's answers are delivered there.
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
    // Costs are counted in units of 1024 bytes, as in rendered().
    cache_.setMaxCost(int(kCacheBytes / 1024));
}

PdfPageRenderer::~PdfPageRenderer()
{
    stop();
}

// Waits for the job in progress. Afterwards worker_ is null, which the public calls test before
// they post; a second stop does nothing.
void PdfPageRenderer::stop()
{
    worker_.reset();
}

// The key comes from the content, two differently seeded hashes and the length, so opening the
// same bytes again leads to the same document and the same cached images.
PdfKey PdfPageRenderer::keyOf(const QByteArray& bytes)
{
    return (quint64(qHash(bytes, 0x51ed270b)) << 1) ^ (quint64(bytes.size()) << 40) ^ quint64(qHash(bytes, 0x2545f491));
}

// The hold is counted before the answer is known, even if the PDF then fails to open. Two opens of
// a key before the first answer make 2 holds, two waiting entries and one job; the second caller's
// bytes are not used. Once the worker is stopped, done is not called.
void PdfPageRenderer::open(PdfKey key, QByteArray bytes, QObject* context, std::function<void(const PdfOpenResult&)> done)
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
    // Read before the next line, where waiting_[key] creates the entry.
    const bool asked = waiting_.contains(key);
    waiting_[key].append({QPointer<QObject>(context), std::move(done)});
    if (!asked) {
        Worker::Job job;
        job.kind = Worker::Job::Kind::open;
        job.key = key;
        job.bytes = std::move(bytes);
        worker_->post(std::move(job));
    }
}

void PdfPageRenderer::opened(PdfKey key, PdfOpenResult result)
{
    // The list is taken out first, because a callback may call open() or release() and change
    // waiting_.
    const QList<Waiting> waiting = waiting_.take(key);
    // The key may have been released while the worker was opening it, and then its layout must not
    // be kept. A failure is not kept either, so a later open asks the worker again.
    if (holds_.value(key) > 0 && !result.error)
        layouts_.insert(key, result);
    for (const Waiting& w : waiting)
        if (w.context)
            w.done(result);
}

// From 2 holds to 1 nothing else changes; from 1 to 0 the layout goes and the worker closes the
// document. Cached images stay and serve again if the same bytes are reopened.
void PdfPageRenderer::release(PdfKey key)
{
    const int holds = holds_.value(key) - 1;
    if (holds > 0) {
        holds_.insert(key, holds);
        return;
    }
    holds_.remove(key);
    layouts_.remove(key);
    // Whoever waited has let go; a later open asks the worker again, behind this close.
    waiting_.remove(key);
    if (!worker_)
        return;
    Worker::Job job;
    job.kind = Worker::Job::Kind::close;
    job.key = key;
    worker_->post(std::move(job));
}

// Finds just the exact pixel size; any other size gives a null image.
QImage PdfPageRenderer::cached(PdfKey key, int page, QSize pixels) const
{
    const QImage* image = cache_.object({key, page, pixels.width(), pixels.height()});
    return image ? *image : QImage();
}

// Gives the widest image still held for the page, whatever its size. The cache drops images
// without telling sizes_, so stale sizes are removed on the way: with widths 400, 800 and 200
// listed and 800 dropped, 800 leaves the list and the 400 image is returned.
QImage PdfPageRenderer::anyCached(PdfKey key, int page) const
{
    auto it = sizes_.find({key, page});
    if (it == sizes_.end())
        return {};
    QImage best;
    QList<QSize>& sizes = it.value();
    // Backwards, so that removing an entry does not shift those still to be visited.
    for (qsizetype i = sizes.size() - 1; i >= 0; --i) {
        const QImage* image = cache_.object({key, page, sizes[i].width(), sizes[i].height()});
        if (!image) {
            sizes.removeAt(i);
            continue;
        }
        if (image->width() > best.width())
            best = *image;
    }
    if (sizes.isEmpty())
        sizes_.erase(it);
    return best;
}

std::unique_ptr<PdfRenderTicket> PdfPageRenderer::render(PdfKey key, int page, QSize pixels, QObject* context,
                                                         std::function<void()> done)
{
    auto ticket = std::make_unique<PdfRenderTicket>();
    // The caller gets a ticket in this case too, but no job is posted and done does not run.
    if (!worker_ || pixels.isEmpty())
        return ticket;
    Worker::Job job;
    job.kind = Worker::Job::Kind::render;
    job.key = key;
    job.page = page;
    job.pixels = pixels;
    job.cancelled = ticket->cancelled_;
    job.context = context;
    job.rendered = std::move(done);
    worker_->post(std::move(job));
    return ticket;
}

// The answer comes once for the whole document, and is an empty list if the key is not open on the
// worker.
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

void PdfPageRenderer::rendered(PdfKey key, int page, QImage image)
{
    const QSize pixels = image.size();
    // At least 1, so that a tiny image still counts. A sheet of 1000 x 1400 at 4 bytes a pixel is
    // 5600000 bytes and costs 5468.
    const int cost = int(std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    // QCache deletes an image that costs more than the whole cache and returns false; its size
    // must then not be listed. The size was read above because the image is moved away here.
    if (!cache_.insert({key, page, pixels.width(), pixels.height()}, new QImage(std::move(image)), cost))
        return;
    QList<QSize>& sizes = sizes_[{key, page}];
    if (!sizes.contains(pixels))
        sizes << pixels;
}

// Both go together, since sizes_ lists what cache_ holds. Open documents and their layouts are not
// affected.
void PdfPageRenderer::clearCache()
{
    cache_.clear();
    sizes_.clear();
}

} // namespace quillory
