#pragma once

#include <QByteArray>
#include <QString>

namespace quillory::pdf {

// Finishes a file made by the platform's PDF writer with what the writer
// cannot express:
//
// - the author in the document information;
// - the actual text of every text object whose glyphs stand apart by letter
//   spacing. The writer places each glyph on its own, so spaced capitals
//   look like separate letters to text extraction ("R I L I E V I"). Marked
//   as a span with its actual text, the line extracts back exactly as it was
//   written; nothing changes on the page.
//
// The file is rewritten object by object with a fresh cross-reference table.
// Throws std::logic_error when the file does not have the writer's structure.
class PdfFileRewriter {
public:
    static QByteArray finish(const QByteArray& writerOutput, const QString& author);
};

} // namespace quillory::pdf
