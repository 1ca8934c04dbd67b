#pragma once

// The settings screen in the main area: a bar (with "Show sidebar" while the
// sidebar is hidden) above a centred column at most 680 wide with the title
// and the five sections: Appearance, Agent, WhatsApp, Updates and Keyboard
// shortcuts. It keeps nothing of its own; every row follows its provider.
// A row of a preference is one call in its section's function: the row
// shows the field's value as the view state changes and sets it when the
// control is used. A new on/off setting takes its Preferences field with
// its key, its label and hint texts, and such a call (in addAppearance, say):
//
//   addToggle(appearance, QStringLiteral("SpellCheck"), l10n.spellCheckRow(), l10n.spellCheckHelp(),
//             &Preferences::spellCheck);   // a row SpellCheckRow with a switch SpellCheckToggle
//
// The screen itself:
//
//   auto* settings = new SettingsView(container);

#include "core/state/state.h"
#include "features/workspace/ui_state.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quillory {

class AgentClient;
class AppLocalizations;
class Pill;
class SettingsRow;
class SettingsSection;
class ThemeChoice;
class ToggleSwitch;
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
    QWidget* buildBar();
    QScrollArea* buildPage();
    void addTitle();
    void addAppearance();
    void addAgent();
    void addWhatsapp();
    void addUpdates();
    void addShortcuts();

    // A section named `name` in the column, placed there by place().
    SettingsSection* addSection(const QString& caption, const QString& name);
    void place(QWidget* section);
    // A row named `name` holding `control`, with the hint under its label
    // when there is one.
    SettingsRow* addRow(SettingsSection* section, const QString& name, const QString& label, QWidget* control,
                        const QString& hint = {});
    // A row `name`Row of an enumerated preference shown by `choice` (a
    // SegmentChoice, named `name`Choice), its segments in the order of the
    // field's values.
    template<typename Choice, typename Field>
    Choice* addChoice(SettingsSection* section, const QString& name, const QString& label, const QString& hint,
                      Choice* choice, Field Preferences::*field);
    // A row `name`Row of an on/off preference, with a switch `name`Toggle.
    ToggleSwitch* addToggle(SettingsSection* section, const QString& name, const QString& label,
                            const QString& hint, bool Preferences::*field);
    // The preferences in force with `field` replaced, written through the notifier.
    template<typename Field>
    void setPreference(Field Preferences::*field, Field value);

    void showClient(const std::shared_ptr<AgentClient>& client);

    ProviderContainer* container_;
    std::shared_ptr<const AppLocalizations> l10n_;
    ToolbarButton* showSidebar_;
    QScrollArea* scroll_;
    QWidget* columnHost_ = nullptr;
    QVBoxLayout* column_ = nullptr;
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
    // How each preference row shows the value in force.
    std::vector<std::function<void(const Preferences&)>> showPreferences_;
    Watch uiWatch_;
    Watch clientWatch_;
};

} // namespace quillory
