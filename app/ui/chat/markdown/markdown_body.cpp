#include "ui/chat/markdown/markdown_body.h"

#include "l10n/app_localizations.h"
#include "ui/chat/markdown/code_block.h"
#include "ui/chat/markdown/markdown_list_view.h"
#include "ui/chat/markdown/markdown_quote_view.h"
#include "ui/chat/markdown/markdown_table_view.h"
#include "ui/chat/markdown/markdown_text.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace quillory {

namespace {

// A horizontal rule: one line in the border colour.
class MarkdownRule : public QWidget {
public:
    MarkdownRule(QColor colour, QWidget* parent) : QWidget(parent), colour_(std::move(colour))
    {
        setObjectName(QStringLiteral("MarkdownRule"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

int headingIndex(int level)
{
    return std::clamp(level, 1, 3) - 1;
}

} // namespace

const AppLocalizations& MarkdownContext::texts() const
{
    return l10n ? *l10n : currentL10n();
}

MarkdownBody::MarkdownBody(QWidget* parent) : QWidget(parent), column_(this)
{
    setObjectName(QStringLiteral("MarkdownBody"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int MarkdownBody::gapAbove(std::size_t index) const
{
    const MarkdownBlock& b = blocks_[index];
    int gap = index == 0 ? 0 : int(context_.style.blockSpacing);
    if (b.kind == MarkdownBlock::Kind::heading)
        gap += int(context_.style.headingTop[headingIndex(b.level)]);
    return gap;
}

void MarkdownBody::setBlocks(MarkdownBlocks blocks, const MarkdownContext& context)
{
    context_ = context;
    // Blocks that stayed the same keep their widgets; a list or a table
    // that changed keeps the widgets of its items or rows that did not.
    std::size_t keep = 0;
    while (keep < blocks_.size() && keep < blocks.size() && blocks_[keep] == blocks[keep])
        ++keep;
    std::size_t reuse = SIZE_MAX;
    if (keep < blocks_.size() && keep < blocks.size() && blocks_[keep].kind == blocks[keep].kind
        && (blocks[keep].kind == MarkdownBlock::Kind::list || blocks[keep].kind == MarkdownBlock::Kind::table))
        reuse = keep;
    for (int i = column_.count() - 1; i >= int(keep); --i) {
        if (std::size_t(i) == reuse)
            continue;
        delete column_.take(i);
    }
    blocks_ = std::move(blocks);
    for (std::size_t i = keep; i < blocks_.size(); ++i) {
        if (i == reuse) {
            if (auto* list = qobject_cast<MarkdownListView*>(column_.at(int(i))))
                list->setList(blocks_[i], context_);
            else if (auto* table = qobject_cast<MarkdownTableView*>(column_.at(int(i))))
                table->setTable(blocks_[i], context_);
            continue;
        }
        QWidget* w = build(blocks_[i]);
        column_.insert(int(i), w, gapAbove(i));
        w->show();
    }
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        column_.setGapAbove(int(i), gapAbove(i));
    relayout();
}

QWidget* MarkdownBody::build(const MarkdownBlock& block)
{
    const MarkdownStyle& s = context_.style;
    switch (block.kind) {
    case MarkdownBlock::Kind::paragraph:
    case MarkdownBlock::Kind::heading:
    case MarkdownBlock::Kind::html: {
        auto* text = new MarkdownText(this);
        MarkdownText::Content content;
        if (block.kind == MarkdownBlock::Kind::html) {
            // Raw HTML is shown as the text it is.
            InlineRun run;
            run.text = block.text;
            content.inlines.runs.push_back(run);
        } else {
            content.inlines = block.inlines;
        }
        content.style = block.kind == MarkdownBlock::Kind::heading ? s.heading[headingIndex(block.level)] : s.paragraph;
        if (context_.textColor)
            content.style.color = *context_.textColor;
        text->setContent(std::move(content), context_);
        text->setSelectable(context_.selectable);
        if (block.kind == MarkdownBlock::Kind::heading)
            text->setObjectName(QStringLiteral("MarkdownHeading"));
        return text;
    }
    case MarkdownBlock::Kind::list: {
        auto* list = new MarkdownListView(this);
        // Its items learn the width they will have before they are filled.
        if (testAttribute(Qt::WA_Resized) && width() > 0)
            list->resize(width(), 1);
        list->setList(block, context_);
        return list;
    }
    case MarkdownBlock::Kind::quote: {
        auto* quote = new MarkdownQuoteView(this);
        quote->setQuote(block, context_);
        return quote;
    }
    case MarkdownBlock::Kind::code:
        return new CodeBlock(block.text, block.language, false, this, context_.l10n);
    case MarkdownBlock::Kind::table: {
        auto* table = new MarkdownTableView(this);
        table->setTable(block, context_);
        return table;
    }
    case MarkdownBlock::Kind::rule:
        return new MarkdownRule(s.rule, this);
    }
    return new QWidget(this);
}

void MarkdownBody::setSelectable(bool selectable)
{
    if (context_.selectable == selectable)
        return;
    context_.selectable = selectable;
    for (int i = 0; i < column_.count(); ++i) {
        QWidget* w = column_.at(i);
        if (auto* text = qobject_cast<MarkdownText*>(w))
            text->setSelectable(selectable);
        else if (auto* list = qobject_cast<MarkdownListView*>(w))
            list->setSelectable(selectable);
        else if (auto* quote = qobject_cast<MarkdownQuoteView*>(w))
            quote->setSelectable(selectable);
        else if (auto* table = qobject_cast<MarkdownTableView*>(w))
            table->setSelectable(selectable);
    }
}

QWidget* MarkdownBody::blockWidget(int index) const
{
    return column_.at(index);
}

QSize MarkdownBody::sizeHint() const
{
    const int w = width() > 0 ? width() : column_.preferredWidth();
    return {w, column_.heightForWidth(w)};
}

void MarkdownBody::relayout()
{
    column_.invalidate();
    column_.place(width());
    updateGeometry();
}

void MarkdownBody::resizeEvent(QResizeEvent* event)
{
    column_.place(width());
    QWidget::resizeEvent(event);
}

bool MarkdownBody::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

int MarkdownBody::baselineOf(const QWidget* w)
{
    if (auto* text = qobject_cast<const MarkdownText*>(w))
        return text->firstBaseline();
    if (auto* list = qobject_cast<const MarkdownListView*>(w))
        return list->firstBaseline();
    if (auto* quote = qobject_cast<const MarkdownQuoteView*>(w))
        return quote->firstBaseline();
    if (auto* table = qobject_cast<const MarkdownTableView*>(w))
        return table->firstBaseline();
    if (auto* body = qobject_cast<const MarkdownBody*>(w))
        return body->firstBaseline();
    return w ? QFontMetrics(w->font()).ascent() : 0;
}

int MarkdownBody::firstBaseline() const
{
    QWidget* first = column_.at(0);
    if (!first)
        return QFontMetrics(context_.style.paragraph.font()).ascent();
    return column_.gapAbove(0) + baselineOf(first);
}

} // namespace quillory
