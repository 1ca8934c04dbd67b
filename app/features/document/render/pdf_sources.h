#pragma once

#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_font_set.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace quillory {

// What a rendered PDF was made from: the document and the font set.
struct PdfSource {
    DocumentPtr document;
    std::shared_ptr<const PdfFontSet> fonts;
};

// The sources of the PDFs the renderer made, for as long as anyone else
// still holds a file's bytes: a page of such a file can then be drawn
// straight from its layout (PdfRenderer::paintPage), the same picture at a
// fraction of the cost of reading the file back. A file is known by its very
// bytes (the buffer, held here, so no other bytes can take its place), never
// by equal content. Usable from any thread.
class PdfSources {
public:
    static void remember(const QByteArray& pdf, PdfSource source);

    // The source of these bytes, or nothing for bytes not remembered (made
    // elsewhere, a copy, or dropped).
    static std::optional<PdfSource> find(const QByteArray& pdf);

    // How many files are remembered now (for tests of the bound).
    static int size();

    // At most this many files at once, the oldest going first (its pages are
    // then read back from the file): a file nobody else holds any more is
    // dropped at the next call, so the bytes kept alive for nothing stay few.
    static constexpr int kMaxFiles = 8;
};

} // namespace quillory
