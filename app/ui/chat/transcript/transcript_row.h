#pragma once

// One message of the transcript as the list shows it: a card of the agent
// across the full width, or a bubble (the user's prompt or the agent's text)
// with its message actions below. The same row shows a replaced message in
// place.

#include "features/agent/chat/chat_message.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace quillory {

class AgentMessage;
class AppLocalizations;
class MessageActions;
class ProviderContainer;
class UserMessage;

class TranscriptRow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { none, user, agent, card };

    TranscriptRow(ProviderContainer& container, QString threadId, std::shared_ptr<const AppLocalizations> l10n,
                  QWidget* parent = nullptr);

    // Shows the message: in place when its kind is the one shown.
    void showMessage(const ChatMessage& message);
    Kind kind() const { return kind_; }
    // Who wrote the message shown ("Tu" for the user), as a reader names the row.
    const QString& author() const { return author_; }
    const QString& cardType() const { return cardType_; }
    // The height the row needs at a width.
    int heightFor(int width) const;

    MessageActions* actions() const { return actions_; }
    UserMessage* userMessage() const { return user_; }
    AgentMessage* agentMessage() const { return agent_; }
    QWidget* card() const { return card_; }

signals:
    // The height may have changed after show() returned.
    void contentChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void clear();
    QWidget* content() const;

    ProviderContainer& container_;
    QString threadId_;
    std::shared_ptr<const AppLocalizations> l10n_;
    Kind kind_ = Kind::none;
    QString cardType_;
    QString author_;
    MessageActions* actions_ = nullptr;
    UserMessage* user_ = nullptr;
    AgentMessage* agent_ = nullptr;
    QWidget* card_ = nullptr;
};

} // namespace quillory
