#pragma once

#include "ui/chat/markdown/markdown_body.h"
#include "ui/common/ancestor_watch.h"
#include "ui/common/lazy_column.h"

#include <QWidget>

#include <vector>

namespace quillory {

// A list: each item's blocks indented 22, its bullet, number or task box in
// the indent on the baseline of the item's first line. Setting a list again
// keeps the widgets of the items that stayed the same.
//
// A long list is a lazy column of items, as a long table is of rows: items
// have widgets only on screen and a margin above and below, built as the
// list or the view around it moves; the others stand by their height, as
// measured when they were last built at this width, else estimated from
// their text's width on one line. A streamed item is added, not the list
// rebuilt.
class MarkdownListView : public QWidget {
    Q_OBJECT
public:
    // Items built beyond the part on screen, above and below.
    static constexpr int margin = 150;

    explicit MarkdownListView(QWidget* parent = nullptr);
    ~MarkdownListView() override;

    void setList(const MarkdownBlock& list, const MarkdownContext& context);
    void setSelectable(bool selectable);
    // The item's blocks, when it has widgets now.
    MarkdownBody* item(int index) const;
    int itemCount() const { return int(list_.items.size()); }
    // The items that have widgets now.
    int builtItems() const;
    // The top of an item within the list at its width.
    int itemTop(int index) const;
    // The markers as drawn ("•", "3.", or "[x]" / "[ ]" for task boxes).
    QStringList markers() const;
    int firstBaseline() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What an item's height is estimated from: lines of text of a width on
    // one line, set in by `inset`, and what does not wrap.
    struct Piece {
        double textWidth = 0;
        int lineHeight = 0;
        int inset = 0;
        int extra = 0;
    };

    int indent() const;
    int itemGap() const;
    int arrange(int width, bool place) const;
    int heightOf(std::size_t index, int itemWidth) const;
    int estimate(std::size_t index, int itemWidth) const;
    int itemAt(int y) const;
    MarkdownBody* buildItem(std::size_t index, int itemWidth);
    void dropItem(std::size_t index, bool now);
    void syncWindow();
    bool wantsLazy() const;
    // The steps of setList: takes the list, keeping the widgets of the
    // items at its start that stayed the same (how many it gives); measures
    // the markers for the indent; readies the items after those kept
    // (whether the list is long enough to be lazy); builds every item.
    std::size_t takeList(const MarkdownBlock& list);
    void measureMarkers(std::size_t keep);
    bool resetItems(std::size_t keep);
    void buildAll();

    // The pieces of blocks set in by `inset`.
    void addPieces(const std::vector<MarkdownBlock>& blocks, int inset, std::vector<Piece>& out);
    int lineHeightOf(const TextStyle& style) const;
    double textWidthOf(const MarkdownInlines& inlines, const TextStyle& style) const;

    MarkdownBlock list_;
    MarkdownContext context_;
    std::vector<MarkdownBody*> items_; // null: no widgets now
    std::vector<std::vector<Piece>> pieces_;
    // The height an item measured when it last had widgets, and at what width.
    mutable std::vector<std::pair<int, int>> measured_;
    // Each marker's width summed from its characters, and as drawn once measured.
    std::vector<std::pair<double, double>> markerWidths_;
    // The items' heights and tops at the width last arranged at (the
    // widgets stand in items_).
    mutable LazyColumn rows_;
    mutable int topsWidth_ = -1;
    int indent_ = 0;
    bool lazy_ = false;
    bool syncing_ = false;
    bool dirty_ = true;
    int windowFirst_ = -1;
    int windowLast_ = -1;
    // Ancestors whose moves and resizes change the part on screen, watched
    // while the list is lazy.
    AncestorWatch ancestors_{this, [this] { syncWindow(); }, [this] { return lazy_; }};
    // Fonts and line heights of the styles the estimates use, for this list.
    struct FontSlot {
        const TextStyle* style;
        unsigned variant;
        void* advances; // the process's advances of the font
    };
    mutable std::vector<FontSlot> fontCache_;
    mutable std::vector<std::pair<const TextStyle*, int>> lineHeightCache_;
};

} // namespace quillory
