#pragma once

#include "core/state/providers.h"
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_font_set.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// The folder that holds "assets/" (the application's data folder). The
// program's default is data/ beside the executable; tests override it.
extern const Provider<QString> assetRootProvider;

// The four faces, read once at the first render and kept for the process.
// A face that cannot be read fails every render with the same error, never
// retried.
extern const AsyncProvider<std::shared_ptr<const PdfFontSet>> pdfFontsProvider;

// Work begun on workers before the state container asked for it: the
// faces, and the PDF of the document the first screen shows, rendered while
// the shell is built. The fonts provider takes the faces read from its own
// asset root; the render function takes the PDF for that same document
// value, once. A failed read or render yields nothing, and the provider
// then does the work itself and meets the error as always.
struct PdfPreload {
    QString assetRoot;
    QFuture<std::shared_ptr<const PdfFontSet>> fonts; // null on failure
    DocumentPtr document;                             // none: no PDF begun
    QFuture<QByteArray> pdf;                          // empty on failure
};

class PdfPreloadSlot {
public:
    void put(std::shared_ptr<PdfPreload> preload) { preload_ = std::move(preload); }
    std::optional<QFuture<std::shared_ptr<const PdfFontSet>>> fontsFor(const QString& assetRoot) const;
    // The PDF begun for exactly this value with the faces of `assetRoot`; one
    // begun for an older value of the same document is dropped, as nobody
    // can ask for it any more.
    std::optional<QFuture<QByteArray>> takePdf(const DocumentPtr& document, const QString& assetRoot);

private:
    std::shared_ptr<PdfPreload> preload_;
};

extern const Provider<std::shared_ptr<PdfPreloadSlot>> pdfPreloadProvider;

// The render function: document -> PDF bytes, always in a background worker.
using RenderFunction = std::function<Task<QByteArray>(DocumentPtr)>;
extern const Provider<RenderFunction> pdfRenderProvider;

// The PDF bytes of one document value, keyed by the value's identity, so the
// preview, the review and the export of one version share a render while any
// of them holds it.
extern const AsyncProviderFamily<QByteArray, DocumentPtr> documentPdfBytesProvider;

} // namespace quillory
