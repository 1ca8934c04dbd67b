/*
 * Gives the render tests a renderer over one shared font set, and documents parsed from JSON that
 * is read from a fixture file or written in the test. The document helpers all end in
 * QuillDocument::fromJsonText, so a test's document goes through the same parser whichever helper
 * made it.
 */
#pragma once

#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_font_set.h"
#include "features/document/render/pdf_renderer.h"

#include <QFile>
#include <QString>

#include <stdexcept>

// Fonts, fixture documents and documents written inline for the renderer's tests.
namespace renderfixture {

inline const quillory::PdfFontSet& fonts()
{
    // A function-local static: the fonts load once, at the first call, and later calls get the
    // same set.
    static const quillory::PdfFontSet set = quillory::PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
    return set;
}

inline quillory::PdfRenderer renderer()
{
    return quillory::PdfRenderer(fonts());
}

inline QString fixturePath(const QString& name)
{
    return QStringLiteral(QUILLORY_SOURCE_DIR "/tests/fixtures/documents/") + name;
}

inline quillory::DocumentPtr fixture(const QString& name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("missing fixture " + name).toStdString());
    return quillory::QuillDocument::fromJsonText(file.readAll());
}

inline quillory::DocumentPtr document(const char* json)
{
    return quillory::QuillDocument::fromJsonText(std::string_view(json));
}

// A document of the given pages (a JSON array) with a fixed title, author,
// client, accent and date.
inline quillory::DocumentPtr withPages(const std::string& pagesJson, const std::string& theme = R"({"accent":"#1d4ed8","brandName":"Marchio"})")
{
    // Both arguments are pasted in as raw JSON, unescaped, so each must be valid on its own: "[]"
    // as pages gives a text ending in "pages":[]}.
    const std::string json = R"({"id":"d","metadata":{"title":"Titolo","author":"Autrice","client":"Cliente",)"
                             R"("createdAt":"2025-03-01T09:00:00.000","updatedAt":"2025-03-14T10:30:00.000"},"theme":)" +
                             theme + R"(,"pages":)" + pagesJson + "}";
    return quillory::QuillDocument::fromJsonText(std::string_view(json));
}

} // namespace renderfixture
