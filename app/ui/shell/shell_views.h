#pragma once

// The views the shell lays out that other screens supply: the new-chat view,
// the chat view of a thread, the side panel, the file-drop target around the
// whole layout and the WhatsApp pairing overlay. The shell asks for them
// here, so tests can put small views in their place. The views of the main
// area and the panel are made inside their parent.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillory {

class ProviderContainer;
class WhatsappBridge;

struct ShellViews {
    std::function<QWidget*(ProviderContainer&, QWidget* parent)> newChat;
    std::function<QWidget*(ProviderContainer&, const QString& threadId, QWidget* parent)> chat;
    std::function<QWidget*(ProviderContainer&, QWidget* parent)> sidePanel;
    // Wraps the shell's row; gives the widget that holds it.
    std::function<QWidget*(ProviderContainer&, QWidget* content)> fileDrop;
    // Covers the whole shell while a pairing is asked for.
    std::function<QWidget*(ProviderContainer&, std::shared_ptr<WhatsappBridge>)> pairingOverlay;

    // The application's own views.
    static ShellViews standard();
};

} // namespace quillory
