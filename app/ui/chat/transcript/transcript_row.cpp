#include "ui/chat/transcript/transcript_row.h"

#include "ui/chat/transcript/agent_message.h"
#include "ui/chat/transcript/bubble_texts.h"
#include "ui/chat/transcript/card_slot.h"
#include "ui/chat/transcript/message_actions.h"
#include "ui/chat/transcript/user_message.h"

#include <QEvent>
#include <QLayout>

namespace quillory {

TranscriptRow::TranscriptRow(ProviderContainer& container, QString threadId,
                             std::shared_ptr<const AppLocalizations> l10n, QWidget* parent)
    : QWidget(parent), container_(container), threadId_(std::move(threadId)), l10n_(std::move(l10n))
{
    setObjectName(QStringLiteral("TranscriptRow"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void TranscriptRow::clear()
{
    delete content();
    actions_ = nullptr;
    user_ = nullptr;
    agent_ = nullptr;
    card_ = nullptr;
    kind_ = Kind::none;
}

QWidget* TranscriptRow::content() const
{
    if (card_)
        return card_;
    return actions_;
}

void TranscriptRow::showMessage(const ChatMessage& message)
{
    const QString type = message.author.isUser() ? QString() : message.resultKind();
    const Kind kind = !type.isEmpty() ? Kind::card : message.author.isUser() ? Kind::user : Kind::agent;
    author_ = message.author.name;
    if (kind != kind_) {
        clear();
        kind_ = kind;
        if (kind == Kind::card) {
            auto* slot = new CardSlot(container_, threadId_, l10n_, this);
            connect(slot, &CardSlot::contentChanged, this, &TranscriptRow::contentChanged);
            card_ = slot;
        } else {
            QWidget* bubble = nullptr;
            if (kind == Kind::user) {
                user_ = new UserMessage;
                bubble = user_;
            } else {
                agent_ = new AgentMessage(l10n_);
                connect(agent_, &AgentMessage::contentChanged, this, &TranscriptRow::contentChanged);
                bubble = agent_;
            }
            actions_ = new MessageActions(bubble, {}, l10n_, this);
        }
        content()->setGeometry(rect());
        content()->show();
    }
    if (kind == Kind::card) {
        cardType_ = type;
        const Json* data = message.resultData();
        static_cast<CardSlot*>(card_)->showCard(type, data ? *data : Json::object());
        return;
    }
    if (user_)
        user_->setText(message.text);
    if (agent_)
        agent_->showText(message.text, message.isStreaming(), message.isError);
    // The text to copy is read out of the message only when Copy is pressed:
    // for a long reply that just ended it took longer than a frame.
    const bool copyable = bubbleCopyable(message);
    std::function<QString()> copyTextOf;
    if (copyable)
        copyTextOf = [l10n = l10n_, isUser = message.author.isUser(), text = message.text] {
            return bubbleCopyText(*l10n, isUser, text);
        };
    actions_->setProps({.createdAt = message.createdAt,
                        .isUser = kind == Kind::user,
                        .copyable = copyable,
                        .copyTextOf = std::move(copyTextOf)});
}

int TranscriptRow::heightFor(int width) const
{
    QWidget* c = content();
    if (!c)
        return 0;
    if (QLayout* l = c->layout())
        return l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
    return c->hasHeightForWidth() ? c->heightForWidth(width) : c->sizeHint().height();
}

bool TranscriptRow::event(QEvent* event)
{
    // A card or a block that grew or shrank on its own (an expansion, an
    // animation, a streamed frame) asks the row for room: measure it again.
    if (event->type() == QEvent::LayoutRequest && kind_ != Kind::none)
        emit contentChanged();
    return QWidget::event(event);
}

void TranscriptRow::resizeEvent(QResizeEvent*)
{
    if (QWidget* c = content())
        c->setGeometry(rect());
}

} // namespace quillory
