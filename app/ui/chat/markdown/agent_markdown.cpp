#include "ui/chat/markdown/agent_markdown.h"

#include "ui/chat/markdown/card_fence.h"
#include "ui/chat/markdown/code_block.h"
#include "ui/chat/markdown/display_math.h"
#include "ui/chat/markdown/gap_column_layout.h"
#include "ui/chat/markdown/markdown_body.h"
#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/markdown/typing_caret.h"

namespace quillory {

AgentMarkdown::AgentMarkdown(QWidget* parent) : QWidget(parent), column_(new GapColumnLayout(this))
{
    setObjectName(QStringLiteral("AgentMarkdown"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    frame_.setSingleShot(true);
    frame_.setInterval(frameMs);
    connect(&frame_, &QTimer::timeout, this, &AgentMarkdown::apply);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AgentMarkdown::rebuildAll);
}

AgentMarkdown::AgentMarkdown(const QString& text, bool streaming, QWidget* parent) : AgentMarkdown(parent)
{
    setMarkdown(text, streaming);
    flush();
}

AgentMarkdown::~AgentMarkdown() = default;

void AgentMarkdown::setLocalizations(std::shared_ptr<const AppLocalizations> l10n)
{
    l10n_ = std::move(l10n);
    rebuildAll();
}

void AgentMarkdown::setMarkdown(const QString& text, bool streaming)
{
    if (text == text_ && streaming == streaming_ && !frame_.isActive() && (caret_ != nullptr) == streaming)
        return;
    text_ = text;
    streaming_ = streaming;
    if (!streaming) {
        frame_.stop();
        apply();
        return;
    }
    if (!frame_.isActive())
        frame_.start();
}

void AgentMarkdown::flush()
{
    if (frame_.isActive())
        frame_.stop();
    apply();
}

bool AgentMarkdown::cardClosed(const MarkdownSegment& segment) const
{
    // A reply that ended inside a card fence shows the card, never a
    // placeholder for ever.
    return segment.closed || !streaming_;
}

int AgentMarkdown::gapAbove(std::size_t index) const
{
    if (index == 0)
        return 0;
    const bool texts = shown_[index - 1].kind == MarkdownSegment::Kind::text && shown_[index].kind == MarkdownSegment::Kind::text;
    return texts ? textGap : otherGap;
}

QWidget* AgentMarkdown::build(const MarkdownSegment& segment)
{
    switch (segment.kind) {
    case MarkdownSegment::Kind::text: {
        auto* body = new MarkdownBody(this);
        body->setBlocks(MarkdownParser::parse(segment.content), MarkdownContext{markdownStyle(), std::nullopt, !streaming_, l10n_});
        return body;
    }
    case MarkdownSegment::Kind::math:
        return new DisplayMath(segment.content, this);
    case MarkdownSegment::Kind::fence:
        if (segment.isCardFence())
            return buildCardFence(CardFence{segment.cardType(), segment.content, cardClosed(segment)}, this);
        return new CodeBlock(segment.content, segment.info, !segment.closed, this, l10n_);
    }
    return new QWidget(this);
}

bool AgentMarkdown::reuse(QWidget* widget, const MarkdownSegment& before, const MarkdownSegment& now)
{
    if (before.kind != now.kind)
        return false;
    switch (now.kind) {
    case MarkdownSegment::Kind::text:
        if (auto* body = qobject_cast<MarkdownBody*>(widget)) {
            body->setBlocks(MarkdownParser::parse(now.content), MarkdownContext{markdownStyle(), std::nullopt, !streaming_, l10n_});
            return true;
        }
        return false;
    case MarkdownSegment::Kind::math:
        return false;
    case MarkdownSegment::Kind::fence:
        if (before.isCardFence() || now.isCardFence()) {
            // An open card shows a placeholder whatever its body holds so far.
            return before.isCardFence() && now.isCardFence() && before.cardType() == now.cardType()
                && !cardClosed(before) && !cardClosed(now) && shownStreaming_ == streaming_;
        }
        if (auto* code = qobject_cast<CodeBlock*>(widget)) {
            code->setCode(now.content, now.info, !now.closed);
            return true;
        }
        return false;
    }
    return false;
}

void AgentMarkdown::apply()
{
    const MarkdownSegments& next = stream_.update(text_);
    // A card fence that was left open reads as closed once streaming ends.
    auto same = [this](const MarkdownSegment& a, const MarkdownSegment& b) {
        return a == b && (!a.isCardFence() || cardClosed(a) == (a.closed || !shownStreaming_));
    };
    std::size_t i = 0;
    for (; i < next.size() && i < shown_.size(); ++i) {
        if (same(shown_[i], next[i]))
            continue;
        if (reuse(widgets_[i], shown_[i], next[i]))
            continue;
        QLayoutItem* item = column_->takeAt(int(i));
        delete item;
        delete widgets_[i];
        widgets_[i] = build(next[i]);
        column_->insertWidget(int(i), widgets_[i], 0);
        widgets_[i]->show();
    }
    for (std::size_t j = widgets_.size(); j > next.size(); --j) {
        QLayoutItem* item = column_->takeAt(int(j - 1));
        delete item;
        delete widgets_[j - 1];
    }
    widgets_.resize(std::min(widgets_.size(), next.size()));
    shown_ = next;
    for (; i < next.size(); ++i) {
        if (i < widgets_.size())
            continue;
        QWidget* w = build(next[i]);
        widgets_.push_back(w);
        column_->insertWidget(int(i), w, 0);
        w->show();
    }
    for (std::size_t k = 0; k < widgets_.size(); ++k)
        column_->setGapAbove(int(k), gapAbove(k));

    if (streaming_ != shownStreaming_) {
        for (QWidget* w : widgets_) {
            if (auto* body = qobject_cast<MarkdownBody*>(w))
                body->setSelectable(!streaming_);
        }
    }
    shownStreaming_ = streaming_;

    if (streaming_ && !caret_) {
        caret_ = new TypingCaret(this);
        column_->addWidget(caret_, 0);
        caret_->show();
    } else if (!streaming_ && caret_) {
        delete caret_;
        caret_ = nullptr;
    } else if (caret_) {
        // Keep the caret last.
        const int at = column_->indexOf(caret_);
        if (at != column_->count() - 1) {
            delete column_->takeAt(at);
            column_->addWidget(caret_, 0);
        }
    }
    updateGeometry();
    emit updated();
}

void AgentMarkdown::rebuildAll()
{
    for (QWidget* w : widgets_)
        delete w;
    widgets_.clear();
    while (column_->count() > 0)
        delete column_->takeAt(0);
    delete caret_;
    caret_ = nullptr;
    shown_.clear();
    stream_.reset();
    apply();
}

int AgentMarkdown::heightForWidth(int width) const
{
    return column_->heightForWidth(width);
}

} // namespace quillory
