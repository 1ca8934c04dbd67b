#pragma once

#include "ui/chat/markdown/markdown_body.h"

#include <QWidget>

#include <vector>

namespace quillory {

// A list: each item's blocks indented 22, its bullet, number or task box in
// the indent on the baseline of the item's first line. Setting a list again
// keeps the widgets of the items that stayed the same.
class MarkdownListView : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownListView(QWidget* parent = nullptr);

    void setList(const MarkdownBlock& list, const MarkdownContext& context);
    void setSelectable(bool selectable);
    MarkdownBody* item(int index) const { return items_.at(std::size_t(index)); }
    int itemCount() const { return int(items_.size()); }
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
    int indent() const;
    int itemGap() const;
    int arrange(int width, bool place) const;

    MarkdownBlock list_;
    MarkdownContext context_;
    std::vector<MarkdownBody*> items_;
    mutable std::vector<int> tops_;
};

} // namespace quillory
