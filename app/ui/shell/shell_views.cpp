#include "ui/shell/shell_views.h"

#include "core/state/state.h"
#include "features/agent/whatsapp/whatsapp_bridge.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/common/color_role.h"
#include "ui/common/empty_state.h"
#include "ui/common/icons.h"
#include "ui/common/toolbar_button.h"
#include "ui/panel/side_panel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

namespace {

// Stand-ins for the chat screens until those views are
// part of the application: each names what it stands for.
QWidget* standIn(const QString& name, char32_t icon, const QString& title, const QString& message)
{
    auto* view = new QWidget;
    view->setObjectName(name);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    layout->addWidget(new EmptyState({.icon = icon, .title = title, .message = message}), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

// The veil of the pairing: black at 65 % over everything, with a Close
// button that ends the pairing.
class PairingVeil : public QWidget {
public:
    PairingVeil(std::shared_ptr<WhatsappBridge> bridge, const AppLocalizations& l10n) : bridge_(std::move(bridge))
    {
        setObjectName(QStringLiteral("WhatsappPairingOverlay"));
        auto* layout = new QVBoxLayout(this);
        layout->addStretch(1);
        auto* close = new ToolbarButton({.icon = icons::close,
                                         .tooltip = l10n.whatsappSection(),
                                         .onPressed = [bridge = bridge_] { bridge->dismissPairing(); }});
        close->setObjectName(QStringLiteral("WhatsappPairingClose"));
        layout->addWidget(close, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(0.65 * 255)));
    }

private:
    std::shared_ptr<WhatsappBridge> bridge_;
};

} // namespace

ShellViews ShellViews::standard()
{
    ShellViews views;
    views.newChat = [](ProviderContainer& container) {
        const auto l10n = container.read(l10nProvider);
        return standIn(QStringLiteral("NewChatView"), icons::messageSquare, l10n->newChat(), {});
    };
    views.chat = [](ProviderContainer& container, const QString& threadId) {
        const ChatThreadPtr thread = container.read(workspaceProvider)->threads().value(threadId);
        return standIn(QStringLiteral("ChatView"), icons::messageSquare, thread ? thread->title() : QString(), {});
    };
    views.sidePanel = [](ProviderContainer& container) -> QWidget* { return new SidePanel(container); };
    views.fileDrop = [](ProviderContainer&, QWidget* content) { return content; };
    views.pairingOverlay = [](ProviderContainer& container, std::shared_ptr<WhatsappBridge> bridge) -> QWidget* {
        return new PairingVeil(std::move(bridge), *container.read(l10nProvider));
    };
    return views;
}

} // namespace quillory
