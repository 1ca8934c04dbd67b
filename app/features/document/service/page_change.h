#pragma once

#include "features/document/model/quill_document.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace quillory {

enum class PageChangeKind { added, removed, edited };

// "added", "removed", "edited" (written into the change cards).
QString pageChangeKindName(PageChangeKind kind);

enum class DiffOp { same, added, removed };

struct DiffLine {
    DiffOp op;
    QString text;
};

// One changed page between two versions of a document.
struct PageChange {
    PageChangeKind kind;
    // The new page's title for added and edited, the old page's for removed.
    QString title;
    std::optional<std::size_t> beforeIndex; // absent for added
    std::optional<std::size_t> afterIndex;  // absent for removed
    PagePtr before;                         // null for added
    PagePtr after;                          // null for removed

    int wordsBefore() const;
    int wordsAfter() const;
    // diffLines of the pageLines of before and after.
    std::vector<DiffLine> lines() const;
};

// The changed pages between an old and a new version, sorted by position.
std::vector<PageChange> comparePages(const QuillDocument& before, const QuillDocument& after);

// The text lines of a page, none for an absent page.
std::optional<QStringList> pageLines(const DocPage* page);
inline std::optional<QStringList> pageLines(const PagePtr& page) { return pageLines(page.get()); }

// The line difference that turns the old lines into the new ones.
std::vector<DiffLine> diffLines(const QStringList& oldLines, const QStringList& newLines);

} // namespace quillory
