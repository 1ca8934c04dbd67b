#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

class QPainter;

namespace quillory::pdf {

// What the finishing pass needs to know of one page of the document.
struct PageFinish {
    // The exact page box in points; the writer knows only whole points.
    QSizeF size;
    // How many text objects the page's content has (see TextObjectLog),
    // and the actual text of those to mark, by position among them.
    int textObjects = 0;
    std::vector<std::pair<int, QString>> actualTexts;
};

// The writer's output does not have the structure the finishing pass reads.
class PdfStructureError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Finishes a file made by the platform's PDF writer with what the writer
// cannot express:
//
// - the author in the document information;
// - the exact page box: the writer rounds it to whole points, so the box is
//   set to the exact size and the page's content moved by what the writer's
//   flip of the y axis made of the rounding;
// - the actual text of the marked text objects, each made a span with its
//   actual text, so that spaced capitals extract as words ("RILIEVI", not
//   "R I L I E V I") and the page number with its blanks ("3 / 5").
//   Nothing changes on the page, and text keeps its order.
//
// Only what changes is rewritten: page objects and the content streams of
// pages with marked text; every other object (fonts, images, the content
// of pages without marks) is copied as the writer wrote it, and a fresh
// cross-reference table is written.
// Throws PdfStructureError when the file does not have the writer's
// structure or its pages do not match `pages`.
class PdfFileRewriter {
public:
    static QByteArray finish(const QByteArray& writerOutput, const QString& author,
                             const std::vector<PageFinish>& pages);

    // Pages of one size may instead be drawn one after another on a single
    // writer page, each begun with beginPage, ended with painter.restore(),
    // and followed by markPageEnd when another page comes; finishOnePage
    // then cuts that page into `pages`, every one a page of the file as
    // finish() makes it.
    static void beginPage(QPainter& painter);
    static void markPageEnd(QPainter& painter);
    static QByteArray finishOnePage(const QByteArray& writerOutput, const QString& author,
                                    const std::vector<PageFinish>& pages);
};

} // namespace quillory::pdf
