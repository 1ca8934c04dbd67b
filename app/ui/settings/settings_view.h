#pragma once

// The settings screen in the main area: a bar (with "Show sidebar" while the
// sidebar is hidden) above a centred column at most 680 wide with the title
// and the five sections: Appearance, Agent, WhatsApp, Updates and Keyboard
// shortcuts. It keeps nothing of its own; every row follows its provider.
//
//   auto* settings = new SettingsView(container);

#include "core/state/state.h"
#include "features/workspace/ui_state.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QScrollArea;

namespace quillory {

class AgentClient;
class AppLocalizations;
class Pill;
class SettingsRow;
class SettingsSection;
class ThemeChoice;
class ToolbarButton;
class WhatsappSection;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 48;
    static constexpr int columnMaxWidth = 680;

    explicit SettingsView(ProviderContainer& container, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The approval sentence of the "Tools" row.
    static QString toolsHelp(const AppLocalizations& l10n);
    // The labels of the card types the chat shows, in order, joined by ", ".
    static QString componentLabels(const AppLocalizations& l10n);
    // A shortcut's key texts, each distinct one once, joined by " / ".
    static QString shortcutKeys(int shortcut);

    ToolbarButton* showSidebarButton() const { return showSidebar_; }
    ThemeChoice* themeChoice() const { return theme_; }
    SettingsRow* serverRow() const { return server_; }
    Pill* serverPill() const { return serverPill_; }
    SettingsRow* accessKeyRow() const { return accessKey_; }
    QPushButton* accessKeyButton() const { return accessKeyButton_; }
    SettingsRow* connectionRow() const { return connection_; }
    QPushButton* resetButton() const { return reset_; }
    SettingsRow* toolsRow() const { return tools_; }
    SettingsRow* componentsRow() const { return components_; }
    WhatsappSection* whatsapp() const { return whatsapp_; }
    SettingsSection* shortcuts() const { return shortcuts_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The sections in order, the updates section included.
    QList<QWidget*> sections() const { return sections_; }

    // "Reset": the default service address, the key kept.
    void resetAddress();
    // "Replace" / "Enter": the sign-in dialog.
    void enterAccessKey();

private:
    void showClient(const std::shared_ptr<AgentClient>& client);

    ProviderContainer* container_;
    std::shared_ptr<const AppLocalizations> l10n_;
    ToolbarButton* showSidebar_;
    QScrollArea* scroll_;
    ThemeChoice* theme_;
    SettingsRow* server_;
    Pill* serverPill_;
    SettingsRow* accessKey_;
    QPushButton* accessKeyButton_;
    SettingsRow* connection_;
    QPushButton* reset_;
    SettingsRow* tools_;
    SettingsRow* components_;
    WhatsappSection* whatsapp_;
    SettingsSection* shortcuts_;
    QList<QWidget*> sections_;
    Watch uiWatch_;
    Watch clientWatch_;
};

} // namespace quillory
