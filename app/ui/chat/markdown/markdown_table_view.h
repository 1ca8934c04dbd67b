#pragma once

#include "ui/chat/markdown/markdown_body.h"
#include "ui/chat/markdown/scroll_box.h"


namespace quillory {

class MarkdownText;

// A table: every column as wide as its content, cells padded 10 across and
// 6 down inside 1-wide borders; header cells in weight 600, left-aligned;
// body cells aligned as their column says. A table wider than the message
// scrolls sideways.
class MarkdownTableView : public ScrollBox {
    Q_OBJECT
public:
    explicit MarkdownTableView(QWidget* parent = nullptr);

    void setTable(const MarkdownBlock& table, const MarkdownContext& context);
    void setSelectable(bool selectable);
    MarkdownText* cell(int row, int column) const;
    int rowCount() const { return int(cells_.size()); }
    int firstBaseline() const;
    // The width the table takes at its content's width.
    int tableWidth() const;

private:
    class Grid;
    Grid* grid_;
    std::vector<std::vector<MarkdownText*>> cells_;
};

} // namespace quillory
