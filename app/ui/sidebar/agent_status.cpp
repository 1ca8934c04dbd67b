/*
 * Shows the agent's condition as a painted dot and a label, fed by two watched providers. Each
 * watch stores its part in a field and calls refresh(), which chooses dot and text together;
 * paintEvent() only turns the chosen dot into a colour. The label is made before the watches
 * because refresh() writes to it.
 */
#include "ui/sidebar/agent_status.h"

#include "core/theme/app_theme.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/session/agent_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quillory {

AgentStatus::AgentStatus(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), l10n_(container.read(l10nProvider))
{
    setObjectName(QStringLiteral("AgentStatus"));
    auto* row = new QHBoxLayout(this);
    // The dot is painted, not laid out, so the margin keeps 7 + 8 = 15 pixels free for it and its
    // gap.
    row->setContentsMargins(dotSize + 8, 0, 0, 0);
    label_ = new ElidedLabel({}, TextTheme::of().labelSmall.font(), this);
    label_->setObjectName(QStringLiteral("AgentStatusText"));
    label_->setMaxLines(1);
    label_->setTint(ColorRole::muted);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    // Reading them makes the controller (every chat archive restored) and the client.
    agent_ = Watch(container, agentProvider, [this](const Ptr<AgentState>& state) {
        running_ = state ? state->running() : 0;
        refresh();
    });
    client_ = Watch(container, agentClientProvider, [this](const std::shared_ptr<AgentClient>& client) {
        // A client that gives a reason counts as unavailable, just like a missing one.
        unavailable_ = !client || client->reason().has_value();
        refresh();
    });
}

void AgentStatus::refresh()
{
    // Running chats come first, even while the client is unavailable.
    if (running_ >= 1) {
        dot_ = Dot::running;
        label_->setText(l10n_->chatsRunning(running_));
    } else if (unavailable_) {
        dot_ = Dot::unavailable;
        label_->setText(l10n_->agentNotConnected());
    } else {
        dot_ = Dot::ready;
        label_->setText(l10n_->agentReady());
    }
    update();
}

void AgentStatus::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorRole role = dot_ == Dot::running ? ColorRole::primary
                           : dot_ == Dot::unavailable ? ColorRole::danger
                                                      : ColorRole::success;
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(role));
    // Centres the dot vertically: at a height of 20 its top is at 6.5.
    p.drawEllipse(QRectF(0, (height() - dotSize) / 2.0, dotSize, dotSize));
}

} // namespace quillory
