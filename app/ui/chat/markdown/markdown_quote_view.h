#pragma once

#include "ui/chat/markdown/markdown_body.h"

namespace quillory {

// A block quote: its blocks in the muted text colour, 12 in from a 3-wide
// bar in the strong border colour.
class MarkdownQuoteView : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownQuoteView(QWidget* parent = nullptr);

    void setQuote(const MarkdownBlock& quote, const MarkdownContext& context);
    void setSelectable(bool selectable) { body_->setSelectable(selectable); }
    MarkdownBody* body() const { return body_; }
    int firstBaseline() const { return body_->firstBaseline(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int inset() const;

    MarkdownContext context_;
    MarkdownBody* body_;
};

} // namespace quillory
