#pragma once

// One page of the outline editor: a header with the page's number, title,
// layout and page actions, its block rows (keyed by document and block id,
// so typing stays with its block when blocks move) and "Add block". Its
// controls act on the page by id, wherever it stands when they run.
//
// Where the header's controls and a useful title field do not fit on one
// line, the number and the page actions take a line above the title and
// the layout pill: every control keeps its whole size.

#include "core/state/provider_container.h"
#include "features/document/model/doc_page.h"
#include "ui/common/keyed_list.h"
#include "ui/document/block_editor.h"
#include "ui/document/document_edit.h"

#include <QFrame>

#include <memory>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace quillory {

class BlockRow;
class ElidedLabel;
class Pill;
class SyncedTextField;
class ToolbarButton;

class PageCard : public QFrame {
    Q_OBJECT
public:
    PageCard(ProviderContainer& container, EditorContext context, DocumentEdit edit, QWidget* parent = nullptr);
    ~PageCard() override;

    // The page as the document holds it now, its index and the page count.
    void showPage(const PagePtr& page, int index, int pageCount);

    // A new card shows no block rows until asked: a long page's rows cost
    // more than a frame, so they can come a few at a time. Builds rows in
    // page order while they fit in `budget` (a row at least), and gives
    // what they cost.
    int buildRows(int budget);
    bool isComplete() const { return complete_; }
    // What a block's row costs to build, in steps of a one-line field.
    static int rowCost(const DocBlock& block);

    const PagePtr& page() const { return page_; }
    int index() const { return index_; }
    SyncedTextField* titleField() const { return title_; }
    Pill* layoutPill() const { return layout_; }
    ToolbarButton* showButton() const { return show_; }
    ToolbarButton* moveUpButton() const { return up_; }
    ToolbarButton* moveDownButton() const { return down_; }
    ToolbarButton* deleteButton() const { return delete_; }
    QPushButton* addBlockButton() const { return addBlock_; }
    const std::vector<BlockRow*>& rows() const { return rows_->widgets(); }
    BlockRow* rowFor(const QString& blockId) const;

    void openLayoutMenu();
    void openAddBlockMenu();

    // The narrowest the title field gets beside the other controls.
    static constexpr int inlineTitleWidth = 160;
    // Whether the header is one line at the card's width.
    bool headerOnOneLine() const { return headerOneLine_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeHeader(bool oneLine);
    int oneLineWidth() const;
    void showRows();

    QString keyOf(const QString& id) const { return edit_.documentId() + QLatin1Char('/') + id; }

    ProviderContainer& container_;
    EditorContext context_;
    DocumentEdit edit_;
    PagePtr page_;
    int index_ = -1;
    int count_ = 0;
    // The blocks that have their rows (the first ones of the page).
    std::size_t built_ = 0;
    bool complete_ = false;
    QVBoxLayout* header_;
    QHBoxLayout* lineA_;
    QHBoxLayout* lineB_;
    QWidget* pageActions_;
    bool headerOneLine_ = false;
    bool headerPlaced_ = false;
    ElidedLabel* number_;
    SyncedTextField* title_;
    Pill* layout_;
    ToolbarButton* show_;
    ToolbarButton* up_;
    ToolbarButton* down_;
    ToolbarButton* delete_;
    QPushButton* addBlock_;
    std::unique_ptr<KeyedList<BlockPtr, BlockRow>> rows_;
};

} // namespace quillory
