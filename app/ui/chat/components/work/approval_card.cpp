/*
 * Shows one approval request as a framed card whose buttons work only while the agent session
 * still waits for that answer. The constructor builds the widgets once and leaves their content to
 * showProps, which combines the status prop with the session's pending ids into one flag. That
 * flag drives the accent, the pill and the buttons. A press goes through answer to the session's
 * controller and changes nothing on the card itself; the look follows when showProps runs again
 * with new props.
 */
#include "ui/chat/components/work/approval_card.h"

#include "core/json/json.h"
#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/turn_tools.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/chat/markdown/agent_markdown.h"
#include "ui/common/elided_label.h"
#include "ui/common/icons.h"
#include "ui/common/pill.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {

ApprovalCard::ApprovalCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("ApprovalCard"));
    // The parameter hides the inherited context() and has been moved from, so the stored context
    // is reached through this->.
    const AppLocalizations& l10n = this->context().texts();
    frame_ = new ComponentFrame({.icon = icon, .title = l10n.approvalNeeded(), .bodyInset = QMargins(12, 12, 12, 12)});
    CardWidth::fillCard(this, maxWidth, frame_);

    pill_ = new Pill();
    pill_->setObjectName(QStringLiteral("ApprovalOutcome"));
    frame_->setActions({pill_});

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    title_ = new ElidedLabel({}, TextTheme::of().labelLarge.font(), body);
    title_->setObjectName(QStringLiteral("ApprovalTitle"));
    column->addWidget(title_);
    column->addSpacing(4);
    // Citations, links and formulas work in it as in the agent's replies.
    description_ = new AgentMarkdown(body);
    description_->setObjectName(QStringLiteral("ApprovalDescription"));
    if (this->context().l10n)
        description_->setLocalizations(this->context().l10n);
    column->addWidget(description_);

    buttons_ = new QWidget(body);
    buttons_->setObjectName(QStringLiteral("ApprovalButtons"));
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(6);
    approve_ = new ComponentButton({.label = l10n.approvalApprove(), .icon = icons::check, .danger = true}, buttons_);
    approve_->setObjectName(QStringLiteral("ApprovalApprove"));
    reject_ = new ComponentButton({.label = l10n.approvalReject()}, buttons_);
    reject_->setObjectName(QStringLiteral("ApprovalReject"));
    row->addWidget(approve_);
    row->addWidget(reject_);
    row->addStretch(1);
    column->addWidget(buttons_);
    frame_->setBody(body);

    // Comes last because showProps writes through the frame, pill, label and button pointers,
    // which have no initial value until the lines above set them.
    setProps(props);
}

// Looks the id up in the live session, so a stored "pending" that the session no longer holds
// counts for nothing. A card without a thread, a missing container and a thread without approvals
// give false too.
bool ApprovalCard::pendingInSession(const QString& threadId, const QString& approvalId) const
{
    // Only the transcript of the thread that asked may answer for it.
    if (!context().threadId || *context().threadId != threadId)
        return false;
    ProviderContainer* c = container();
    if (!c)
        return false;
    std::shared_ptr<TurnApprovals> approvals = c->notifier(agentProvider)->approvalsFor(threadId);
    return approvals && approvals->pendingIds().contains(approvalId);
}

void ApprovalCard::showProps(const Json& props, const Json*)
{
    const AppLocalizations& l10n = context().texts();
    // A missing status counts as pending. The text is compared exactly, so any word other than the
    // three known ones, "Approved" with a capital included, ends in the last branch below and
    // shows as rejected.
    const QString status = propText(propAt(props, "status")).value_or(QStringLiteral("pending"));
    threadId_ = propText(propAt(props, "threadId"));
    approvalId_ = propText(propAt(props, "id"));
    const std::optional<QString> tool = propText(propAt(props, "tool"));
    // The order matters: both optionals are tested before they are dereferenced for the session
    // lookup. A "pending" card whose id the session has dropped gets false here and reads as
    // rejected below.
    actionable_ = status == u"pending" && threadId_ && approvalId_ && pendingInSession(*threadId_, *approvalId_);

    frame_->setProps({.icon = icon,
                      .title = l10n.approvalNeeded(),
                      .subtitle = tool,
                      .accent = actionable_ ? std::optional<Tint>(ColorRole::warning) : std::nullopt,
                      .bodyInset = QMargins(12, 12, 12, 12)});
    if (status == u"approved") {
        outcome_ = Outcome::approved;
        pill_->setProps({.label = l10n.approvalApproved(), .color = Tint(ColorRole::success), .icon = icons::check});
    } else if (status == u"expired") {
        outcome_ = Outcome::expired;
        pill_->setProps({.label = l10n.approvalExpired(), .color = Tint(ColorRole::muted), .icon = icons::clock});
    } else {
        // While the request is open the pill still receives the rejected label, but setVisible
        // below hides it, so that text is seen only on a card that cannot be answered.
        outcome_ = actionable_ ? Outcome::pending : Outcome::rejected;
        pill_->setProps({.label = l10n.approvalRejected(), .color = Tint(ColorRole::muted), .icon = icons::close});
    }
    pill_->setVisible(!actionable_);

    title_->setText(propText(propAt(props, "title")).value_or(QString()));
    const QString description = propText(propAt(props, "description")).value_or(QString());
    description_->setMarkdown(description, false);
    description_->setVisible(!description.isEmpty());

    // The buttons stay the same widgets: an answer replaces this card's
    // props while the pressed button is still handling its click.
    buttons_->setVisible(actionable_);
    // Both handlers capture just the card, so a click answers for the ids held at that moment. On
    // a card that cannot be answered they are null, besides the button row being hidden.
    approve_->setProps({.label = l10n.approvalApprove(),
                        .icon = icons::check,
                        .onPressed = actionable_ ? std::function<void()>([this] { answer(true); }) : nullptr,
                        .danger = true});
    reject_->setProps({.label = l10n.approvalReject(),
                       .onPressed = actionable_ ? std::function<void()>([this] { answer(false); }) : nullptr});
}

void ApprovalCard::answer(bool approved)
{
    // Both ids are dereferenced in the call below, so they are checked here as well and not left
    // to showProps having offered the buttons.
    if (!threadId_ || !approvalId_)
        return;
    ProviderContainer* c = container();
    if (!c)
        return;
    // Answering twice is harmless: the session settles an approval once.
    c->notifier(agentProvider)->resolveApproval(*threadId_, *approvalId_, approved);
}

} // namespace quillory
