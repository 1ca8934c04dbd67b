#pragma once

// An operation waiting for the user's approval, with Approve and Reject, or
// once answered or expired its outcome. It acts only for the session that
// asked: the card must be a message of its thread's transcript, and that
// thread must still hold a pending approval with its id; any other approval
// card (inside agent text, or written by the service) shows its outcome pill
// and no buttons.
//
// Props: "status" (not trimmed; "pending" by default), "threadId", "id",
// "tool", "title", "description" (markdown).

#include "ui/chat/components/chrome/component_card.h"

#include <optional>

namespace quillory {

class AgentMarkdown;
class ComponentButton;
class ComponentFrame;
class ElidedLabel;
class Pill;

class ApprovalCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 520;
    static constexpr char32_t icon = 57854;

    enum class Outcome { pending, approved, rejected, expired };

    ApprovalCard(CardContext context, const Json& props, QWidget* parent = nullptr);

    bool isActionable() const { return actionable_; }
    // What the pill says when the card is not actionable.
    Outcome outcome() const { return outcome_; }

    ComponentFrame* frame() const { return frame_; }
    Pill* pill() const { return pill_; }
    ElidedLabel* titleLabel() const { return title_; }
    // The description, rendered as a finished agent message.
    AgentMarkdown* description() const { return description_; }
    ComponentButton* approveButton() const { return approve_; }
    ComponentButton* rejectButton() const { return reject_; }

protected:
    void showProps(const Json& props, const Json* previous) override;

private:
    bool pendingInSession(const QString& threadId, const QString& approvalId) const;
    void answer(bool approved);

    bool actionable_ = false;
    Outcome outcome_ = Outcome::pending;
    std::optional<QString> threadId_;
    std::optional<QString> approvalId_;
    ComponentFrame* frame_;
    Pill* pill_;
    ElidedLabel* title_;
    AgentMarkdown* description_;
    QWidget* buttons_;
    ComponentButton* approve_;
    ComponentButton* reject_;
};

} // namespace quillory
