#pragma once

#include "core/state/providers.h"
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_font_set.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace quillory {

// The folder that holds "assets/" (the application's data folder). The
// program's default is data/ beside the executable; tests override it.
extern const Provider<QString> assetRootProvider;

// The four faces, read once at the first render and kept for the process.
// A face that cannot be read fails every render with the same error, never
// retried.
extern const AsyncProvider<std::shared_ptr<const PdfFontSet>> pdfFontsProvider;

// The render function: document -> PDF bytes, always in a background worker.
using RenderFunction = std::function<Task<QByteArray>(DocumentPtr)>;
extern const Provider<RenderFunction> pdfRenderProvider;

// The PDF bytes of one document value, keyed by the value's identity, so the
// preview, the review and the export of one version share a render while any
// of them holds it.
extern const AsyncProviderFamily<QByteArray, DocumentPtr> documentPdfBytesProvider;

} // namespace quillory
