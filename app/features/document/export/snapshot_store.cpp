#include "features/document/export/snapshot_store.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/platform/file_system_exception.h"
#include "features/document/render/page_png.h"
#include "features/document/render/pdf_renderer.h"
#include "features/document/render/pdf_sources.h"
#include "features/document/render/render_providers.h"
#include "features/storage/local_store_provider.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace quillory {

namespace {
// How long a stored version's PDF and page images outlive their last
// listener, so thumbnails scrolling out of view and back are not redrawn.
constexpr std::int64_t kKeepAWhileMs = 60'000;
// How many of each wait out that minute at once: a turn a few seconds long
// leaves a version behind, whose PDF (about a megabyte at 300 pages) and
// page images nobody shows any more; beyond these the longest waiting go.
constexpr std::size_t kUnshownPdfs = 2;
constexpr std::size_t kUnshownPageImages = 24;

void writeVersionHere(LocalStore& store, const QString& key, const QuillDocument& document)
{
    try {
        store.writeSnapshot(key, JsonObjectText{document.toJsonText()});
    } catch (const FileSystemException& e) {
        debugLine(QStringLiteral("could not save version ") + key + QStringLiteral(": ") + e.message());
    }
}

} // namespace

struct SnapshotStore::Writes {
    // One file under way; the worker fills it in.
    struct Outcome {
        std::mutex lock;
        std::condition_variable finishedChanged;
        bool finished = false;
        bool written = false;
    };
    struct Write {
        QString key;
        DocumentPtr document;
        std::shared_ptr<Outcome> outcome;
    };

    // Takes the writes that have finished (with wait: all of them, once
    // finished); one that failed is made again here, so that the store of
    // the interface thread knows of its failure.
    void settle(bool wait)
    {
        std::vector<Write> failed;
        for (auto it = running.begin(); it != running.end();) {
            std::unique_lock lock(it->outcome->lock);
            if (wait)
                it->outcome->finishedChanged.wait(lock, [&] { return it->outcome->finished; });
            if (!it->outcome->finished) {
                ++it;
                continue;
            }
            const bool written = it->outcome->written;
            lock.unlock();
            if (!written)
                failed.push_back(std::move(*it));
            it = running.erase(it);
        }
        for (const Write& w : failed)
            writeVersionHere(*store, w.key, *w.document);
    }

    std::shared_ptr<LocalStore> store;
    std::vector<Write> running;
};

SnapshotStore::SnapshotStore(std::shared_ptr<LocalStore> store)
    : store_(std::move(store)), writes_(std::make_shared<Writes>())
{
    writes_->store = store_;
}

SnapshotStore::~SnapshotStore()
{
    try {
        writes_->settle(true);
    } catch (...) {
        debugLine(QStringLiteral("versions not saved: ") + errorText(std::current_exception()));
    }
}

QString SnapshotStore::put(const DocumentPtr& document)
{
    const QString key = versionKey(*document);
    if (cache_.contains(key))
        return key;
    cache_.insert(key, document);
    if (!store_ || store_->hasSnapshot(key))
        return key;
    writes_->settle(false);
    if (store_->isReadOnly()) {
        // Writes nothing; the store counts it as unsaved, as it does for any write now.
        writeVersionHere(*store_, key, *document);
        return key;
    }
    // A store of the worker's own over the same folder: ours belongs to
    // this thread. The file goes through the same temporary file and rename.
    auto outcome = std::make_shared<Writes::Outcome>();
    backgroundPool()->start([root = store_->root(), key, document, outcome, writes = std::weak_ptr<Writes>(writes_)] {
        bool written = false;
        try {
            LocalStore(root).writeSnapshot(key, JsonObjectText{document->toJsonText()});
            written = true;
        } catch (...) {
            // Made again on the interface thread, which says why.
        }
        {
            const std::lock_guard lock(outcome->lock);
            outcome->finished = true;
            outcome->written = written;
        }
        outcome->finishedChanged.notify_all();
        detail::postToMainThread([writes] {
            if (const auto w = writes.lock()) {
                try {
                    w->settle(false);
                } catch (...) {
                    debugLine(QStringLiteral("version not saved: ") + errorText(std::current_exception()));
                }
            }
        });
    });
    writes_->running.push_back({key, document, std::move(outcome)});
    return key;
}

DocumentPtr SnapshotStore::get(const QString& key)
{
    if (const auto it = cache_.constFind(key); it != cache_.constEnd())
        return *it;
    if (!store_)
        return nullptr;
    const auto read = [&](const std::optional<Json>& json) -> DocumentPtr {
        if (!json)
            return nullptr;
        try {
            return QuillDocument::fromJson(*json);
        } catch (const std::exception& e) {
            // A version file that no longer reads is as good as absent.
            debugLine(QStringLiteral("could not read version ") + key + QStringLiteral(": ")
                      + QString::fromUtf8(e.what()));
            return nullptr;
        }
    };
    // A file counts only when it holds this very version: before unsafe keys
    // had files of their own, a key's version went under its plain safe
    // name, which other keys share (and a safe key's own file may hold the
    // version of one of those).
    const auto ours = [&](DocumentPtr document) { return document && versionKey(*document) == key ? document : nullptr; };
    DocumentPtr document = ours(read(store_->readSnapshot(key)));
    if (!document)
        document = ours(read(store_->readSharedSnapshot(key)));
    if (document)
        cache_.insert(key, document);
    return document;
}

const Provider<std::shared_ptr<SnapshotStore>> snapshotStoreProvider([](Ref& ref) {
    return std::make_shared<SnapshotStore>(ref.read(localStoreProvider));
});

const AsyncProviderFamily<QByteArray, QString> snapshotPdfProvider(
    [](Ref ref, QString key) -> Task<QByteArray> {
        DocumentPtr document = ref.read(snapshotStoreProvider)->get(key);
        if (!document)
            throw StateError(QStringLiteral("Unknown snapshot ") + key);
        // Not through documentPdfBytesProvider: stored versions never share
        // a render with the preview.
        const RenderFunction render = ref.read(pdfRenderProvider);
        co_return co_await render(std::move(document));
    },
    Lifetime::disposeWhenUnused(kKeepAWhileMs, kUnshownPdfs));

QByteArray rasterizePdfPage(const QByteArray& pdf, int pageIndex)
{
    QByteArray copy = pdf;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        throw PageRasterError(QStringLiteral("Not a readable PDF"));
    if (pageIndex < 0 || pageIndex >= document.pageCount())
        throw PageRasterError(QStringLiteral("No page %1 in a PDF of %2 pages").arg(pageIndex + 1).arg(document.pageCount()));
    // 96 dpi: 4/3 pixel per point.
    const QSizeF points = document.pagePointSize(pageIndex);
    const QSize pixels(qRound(points.width() * 96.0 / 72.0), qRound(points.height() * 96.0 / 72.0));
    const QImage rendered = document.render(pageIndex, pixels);
    if (rendered.isNull())
        throw PageRasterError(QStringLiteral("Page %1 could not be rasterised").arg(pageIndex + 1));
    // The rasteriser leaves the paper transparent; thumbnails want white.
    return PagePng::encodeOverWhite(rendered);
}

QByteArray drawPdfPage(const QByteArray& pdf, int pageIndex)
{
    const std::optional<PdfSource> source = PdfSources::find(pdf);
    if (!source)
        return rasterizePdfPage(pdf, pageIndex);
    // One PDF page per document page.
    const int pages = int(source->document->pages().size());
    if (pageIndex < 0 || pageIndex >= pages)
        throw PageRasterError(QStringLiteral("No page %1 in a PDF of %2 pages").arg(pageIndex + 1).arg(pages));
    const QImage page = PdfRenderer(*source->fonts).paintPage(*source->document, std::size_t(pageIndex), PdfRenderer::pagePixels(96));
    return PagePng::encodeOverWhite(page);
}

const Provider<PageRasterFunction> pageRasterProvider([](Ref&) -> PageRasterFunction {
    // Not a coroutine itself: the worker's task is handed back as it is.
    return [](QByteArray pdf, int pageIndex) -> Task<QByteArray> {
        return inBackground([pdf = std::move(pdf), pageIndex] { return drawPdfPage(pdf, pageIndex); });
    };
});

const AsyncProviderFamily<QByteArray, PageImageKey> pageImageProvider(
    [](Ref ref, PageImageKey key) -> Task<QByteArray> {
        // Read, not watched: a picture made needs its version's PDF no more,
        // which then waits out its own minute (a version's PDF never
        // changes; a failed one fails this build, which retries itself).
        const QByteArray pdf = co_await ref.readFuture(snapshotPdfProvider(key.first));
        const PageRasterFunction raster = ref.read(pageRasterProvider);
        co_return co_await raster(pdf, key.second);
    },
    Lifetime::disposeWhenUnused(kKeepAWhileMs, kUnshownPageImages));

} // namespace quillory
