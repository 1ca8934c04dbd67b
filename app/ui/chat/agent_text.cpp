#include "ui/chat/agent_text.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillory {

AgentText::AgentText(std::shared_ptr<const AppLocalizations>, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AgentText"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(AppText::of().prose.font());
    layout->addWidget(label_);
}

void AgentText::setText(const QString& text, bool streaming)
{
    if (text == text_ && streaming == streaming_)
        return;
    text_ = text;
    streaming_ = streaming;
    label_->setText(text);
    label_->setTextInteractionFlags(streaming ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    updateGeometry();
}

int AgentText::heightForWidth(int width) const { return label_->heightForWidth(width); }

QSize AgentText::sizeHint() const { return label_->sizeHint(); }

QSize AgentText::minimumSizeHint() const { return {0, label_->minimumSizeHint().height()}; }

} // namespace quillory
