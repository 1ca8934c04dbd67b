#include "ui/chat/markdown/markdown_quote_view.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace quillory {

MarkdownQuoteView::MarkdownQuoteView(QWidget* parent) : QWidget(parent), body_(new MarkdownBody(this))
{
    setObjectName(QStringLiteral("MarkdownQuote"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MarkdownQuoteView::setQuote(const MarkdownBlock& quote, const MarkdownContext& context)
{
    context_ = context;
    MarkdownContext inner = context;
    inner.textColor = context.style.quote.color;
    body_->setBlocks(quote.children, inner);
    updateGeometry();
    body_->setGeometry(inset(), 0, std::max(1, width() - inset()), heightForWidth(width()));
}

int MarkdownQuoteView::inset() const
{
    return int(std::lround(context_.style.quoteBorder + context_.style.quotePadding));
}

int MarkdownQuoteView::heightForWidth(int width) const
{
    return body_->heightForWidth(std::max(1, width - inset()));
}

QSize MarkdownQuoteView::sizeHint() const
{
    const QSize inner = body_->sizeHint();
    return {inner.width() + inset(), inner.height()};
}

void MarkdownQuoteView::resizeEvent(QResizeEvent* event)
{
    body_->setGeometry(inset(), 0, std::max(1, width() - inset()), height());
    QWidget::resizeEvent(event);
}

bool MarkdownQuoteView::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void MarkdownQuoteView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRectF(0, 0, context_.style.quoteBorder, height()), context_.style.quoteBorderColor);
}

} // namespace quillory
