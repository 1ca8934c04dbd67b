#include "ui/shell/shell_views.h"

#include "core/state/state.h"
#include "features/agent/whatsapp/whatsapp_bridge.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/chat/chat_view.h"
#include "ui/chat/file_drop.h"
#include "ui/chat/new_chat_view.h"
#include "ui/panel/side_panel.h"
#include "ui/whatsapp/whatsapp_pairing_overlay.h"

namespace quillory {

namespace {

// Keeps a chat view on the workspace's current record of its thread: the
// shell keeps one view per thread, so a rename or a newly bound document
// must reach the header and the composer of the view already shown.
class ThreadFollower : public QObject {
public:
    ThreadFollower(ProviderContainer& container, ChatView* view, QString threadId) : QObject(view)
    {
        watch_ = Watch(container, workspaceProvider, [view, threadId](const WorkspaceStatePtr& workspace) {
            ChatThreadPtr thread = workspace->threads().value(threadId);
            if (thread && thread != view->thread())
                view->setThread(std::move(thread));
        });
    }

private:
    Watch watch_;
};

} // namespace

ShellViews ShellViews::standard()
{
    ShellViews views;
    views.newChat = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new NewChatView(container, parent);
    };
    views.chat = [](ProviderContainer& container, const QString& threadId, QWidget* parent) -> QWidget* {
        ChatThreadPtr thread = container.read(workspaceProvider)->threads().value(threadId);
        // A thread deleted meanwhile leaves the start of a new chat.
        if (!thread)
            return new NewChatView(container, parent);
        auto* view = new ChatView(container, std::move(thread), parent);
        new ThreadFollower(container, view, threadId);
        return view;
    };
    views.sidePanel = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new SidePanel(container, parent);
    };
    views.fileDrop = [](ProviderContainer& container, QWidget* content) -> QWidget* {
        return new FileDrop(container, content);
    };
    views.pairingOverlay = [](ProviderContainer& container, std::shared_ptr<WhatsappBridge> bridge) -> QWidget* {
        return new WhatsappPairingOverlay(std::move(bridge), container.read(l10nProvider));
    };
    return views;
}

} // namespace quillory
