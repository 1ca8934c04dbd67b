#pragma once

#include "ui/chat/markdown/gap_column.h"
#include "ui/chat/markdown/markdown_block.h"
#include "ui/chat/markdown/markdown_style.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace quillory {

class AppLocalizations;

// What the blocks of a body are drawn with.
struct MarkdownContext {
    MarkdownStyle style;
    std::optional<QColor> textColor; // quotes draw their text muted
    bool selectable = false;
    std::shared_ptr<const AppLocalizations> l10n; // none: the running set

    const AppLocalizations& texts() const;
};

// A column of markdown blocks (a text segment, a list item, a quote): each
// block its own widget, 10 apart, headings with their extra space above.
// Setting new blocks keeps the widgets of the blocks that stayed the same.
class MarkdownBody : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownBody(QWidget* parent = nullptr);

    void setBlocks(MarkdownBlocks blocks, const MarkdownContext& context);
    const MarkdownBlocks& blocks() const { return blocks_; }
    void setSelectable(bool selectable);
    QWidget* blockWidget(int index) const;
    int blockCount() const { return int(blocks_.size()); }

    // The distance from the top to the first line's baseline.
    int firstBaseline() const;
    static int baselineOf(const QWidget* blockWidget);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return column_.heightForWidth(width); }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();
    QWidget* build(const MarkdownBlock& block);
    int gapAbove(std::size_t index) const;

    MarkdownBlocks blocks_;
    MarkdownContext context_;
    GapColumn column_;
};

} // namespace quillory
