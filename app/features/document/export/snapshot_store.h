#pragma once

#include "core/state/providers.h"
#include "features/document/model/quill_document.h"
#include "features/storage/local_store.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <utility>

namespace quillory {

// Document versions by version key: in memory for the life of the process
// and written once each to the data folder, so they survive a restart.
// Interface thread only. A version file is encoded and flushed by a worker
// (tens of milliseconds on a busy disk, met as a new document version is
// first shown); reads are synchronous.
class SnapshotStore {
public:
    // store may be null: the versions then live in memory only.
    explicit SnapshotStore(std::shared_ptr<LocalStore> store);
    // Waits for the version files still being written.
    ~SnapshotStore();
    SnapshotStore(const SnapshotStore&) = delete;
    SnapshotStore& operator=(const SnapshotStore&) = delete;

    // Records a version and returns its key; the version is at hand at once.
    // A version file is written at most once per key. One that the worker
    // cannot write is written again on this thread, where the store counts
    // a failure as an unsaved write; a file-system failure is only a debug
    // line.
    QString put(const DocumentPtr& document);

    // The document of a version, from memory or from its file; null when
    // neither has it.
    DocumentPtr get(const QString& key);

    const std::shared_ptr<LocalStore>& store() const { return store_; }

private:
    struct Writes;

    std::shared_ptr<LocalStore> store_;
    // Only grows: a key, once known, keeps its document for the process.
    QHash<QString, DocumentPtr> cache_;
    std::shared_ptr<Writes> writes_; // version files under way
};

// The one SnapshotStore of the process, made at first use over the local
// store of that moment (read once, not watched).
extern const Provider<std::shared_ptr<SnapshotStore>> snapshotStoreProvider;

// PDF bytes of a stored version; kept 60 s after its last listener left,
// two at most at once (the longest waiting goes first).
// An unknown key fails with the state error "Unknown snapshot " + key.
extern const AsyncProviderFamily<QByteArray, QString> snapshotPdfProvider;

// (PDF bytes, zero-based page index) -> PNG bytes of that one page at the
// rasteriser's default of 96 dpi, on a white background; the default one
// runs drawPdfPage in a worker.
using PageRasterFunction = std::function<Task<QByteArray>(QByteArray, int)>;
extern const Provider<PageRasterFunction> pageRasterProvider;

// PNG bytes of one page (zero-based index) of a stored version; kept 60 s
// after its last listener left, 24 at most at once. Its version's PDF is
// used while the picture is made, not held with the picture.
using PageImageKey = std::pair<QString, int>;
extern const AsyncProviderFamily<QByteArray, PageImageKey> pageImageProvider;

// The rasteriser itself, on the calling thread: throws PageRasterError for
// bytes that are not a PDF or a page the PDF does not have.
QByteArray rasterizePdfPage(const QByteArray& pdf, int pageIndex);

// The same PNG as rasterizePdfPage, made on the calling thread: drawn
// straight from the document the renderer made these very bytes from while
// it still knows them (PdfSources), else rasterised from the file. Throws
// PageRasterError as rasterizePdfPage does.
QByteArray drawPdfPage(const QByteArray& pdf, int pageIndex);

// A page that cannot be rasterised; not retried (the input will not change).
class PageRasterError : public std::logic_error {
public:
    explicit PageRasterError(const QString& message) : std::logic_error(message.toStdString()) {}
};

} // namespace quillory
