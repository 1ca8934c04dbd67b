#pragma once

// The new pieces the outline editor adds and the text forms its fields
// edit: the empty block of each kind, the new page, and bullet text.

#include "features/document/model/doc_block.h"
#include "features/document/model/doc_page.h"

#include <QString>
#include <QStringList>

namespace quillory {

class AppLocalizations;

// The empty block of a kind, with a fresh id; its texts in the interface language.
BlockPtr emptyBlock(const AppLocalizations& l10n, BlockKind kind);
// "Add page": a fresh id, "New section", standard layout, a level-1 heading
// of the same text and an empty paragraph.
PagePtr newSectionPage(const AppLocalizations& l10n);

// The items, each behind "• ", one per line.
QString bulletText(const QStringList& items);
// The items of a bullet text: one per line, each without one leading
// marker (•, - or *, with the white space around it) and trimmed; empty
// lines dropped.
QStringList bulletItems(const QString& text);

// The icon marking a block kind (menu and block rows).
char32_t blockKindIcon(BlockKind kind);

} // namespace quillory
