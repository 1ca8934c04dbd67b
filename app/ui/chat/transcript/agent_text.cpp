#include "ui/chat/transcript/agent_text.h"

#include "ui/chat/markdown/agent_markdown.h"

#include <QEvent>

namespace quillory {

AgentText::AgentText(std::shared_ptr<const AppLocalizations> l10n, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AgentText"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    markdown_ = new AgentMarkdown(this);
    markdown_->setLocalizations(std::move(l10n));
    // A streamed text reaches the screen a frame later; blocks that open or
    // grow (a code block, a card) change the height on their own. The new
    // height is asked for here too: the layout request a child posts reaches
    // only a parent that is visible, and a text that arrives while the window
    // is still hidden (a restart) would keep the height it had without it.
    connect(markdown_, &AgentMarkdown::updated, this, [this] {
        updateGeometry();
        emit contentChanged();
    });
}

void AgentText::setText(const QString& text, bool streaming)
{
    if (text == text_ && streaming == streaming_)
        return;
    text_ = text;
    streaming_ = streaming;
    markdown_->setMarkdown(text, streaming);
    updateGeometry();
}

int AgentText::heightForWidth(int width) const { return markdown_->heightForWidth(width); }

QSize AgentText::sizeHint() const { return markdown_->sizeHint(); }

QSize AgentText::minimumSizeHint() const { return {0, 0}; }

void AgentText::resizeEvent(QResizeEvent*)
{
    markdown_->setGeometry(rect());
}

bool AgentText::event(QEvent* event)
{
    // The renderer asks for room after a change of its own.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        emit contentChanged();
    }
    return QWidget::event(event);
}

} // namespace quillory
