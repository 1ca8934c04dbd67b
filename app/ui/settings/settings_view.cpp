#include "ui/settings/settings_view.h"

#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/access/access_texts.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/agent_server_config.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/tools/describe_tool_call.h"
#include "features/agent/tools/tool_spec.h"
#include "features/agent/whatsapp/whatsapp_provider.h"
#include "features/workspace/ui_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "l10n/model_labels.h"
#include "ui/access/access_dialog.h"
#include "ui/app_actions/app_messenger.h"
#include "ui/common/accessible_role.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/key_hint.h"
#include "ui/common/pill.h"
#include "ui/common/toolbar_button.h"
#include "ui/settings/settings_section.h"
#include "ui/settings/theme_choice.h"
#include "ui/settings/update_section.h"
#include "ui/settings/whatsapp_section.h"
#include "ui/shell/shell_icons.h"
#include "ui/shortcuts/app_shortcut.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillory {

namespace {

void reportLost(std::exception_ptr error)
{
    debugLine(QStringLiteral("settings: ") + errorText(error));
}

QPushButton* outlinedButton(const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

QString SettingsView::toolsHelp(const AppLocalizations& l10n)
{
    QStringList descriptions;
    for (const ToolSpec& spec : documentToolSpecs())
        if (spec.requiresApproval)
            descriptions << describeToolCall(l10n, spec.name, Json::object());
    if (descriptions.isEmpty())
        return l10n.toolsNoApproval();
    return l10n.toolsApproval(int(descriptions.size()), descriptions.join(QStringLiteral(", ")));
}

QString SettingsView::componentLabels(const AppLocalizations& l10n)
{
    const ModelLabels labels(l10n);
    QStringList out;
    for (const QString& type : AgentController::cardTypes())
        out << labels.componentLabel(type);
    return out.join(QStringLiteral(", "));
}

QString SettingsView::shortcutKeys(int shortcut)
{
    QStringList keys;
    for (const ShortcutChord& chord : AppShortcut(AppShortcut::Value(shortcut)).activators()) {
        const QString text = keysOf(chord);
        if (!keys.contains(text))
            keys << text;
    }
    return keys.join(QStringLiteral(" / "));
}

SettingsView::SettingsView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container), l10n_(container.read(l10nProvider))
{
    setObjectName(QStringLiteral("SettingsView"));
    const AppLocalizations& l10n = *l10n_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("SettingsBar"));
    bar->setFixedHeight(barHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 0, 10, 0);
    showSidebar_ = new ToolbarButton({.icon = shell_icons::panelLeftOpen,
                                      .tooltip = l10n.showSidebar(),
                                      .shortcut = AppShortcut::toggleSidebar,
                                      .onPressed = [this] { container_->notifier(uiProvider)->toggleSidebar(); }},
                                     bar);
    showSidebar_->setObjectName(QStringLiteral("ShowSidebar"));
    barRow->addWidget(showSidebar_, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    outer->addWidget(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("SettingsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus); // a container: the controls in it take the focus
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SettingsPage"));
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 8, 24, 32);
    auto* columnHost = new QWidget(page);
    columnHost->setMaximumWidth(columnMaxWidth);
    columnHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pageRow->addStretch(1);
    pageRow->addWidget(columnHost, 100);
    pageRow->addStretch(1);
    scroll_->setWidget(page);
    outer->addWidget(scroll_, 1);

    auto* title = new ElidedLabel(l10n.settingsTitle(), TextTheme::of().headlineSmall.font(), columnHost);
    AccessibleRole::set(title, QAccessible::Heading);
    title->setObjectName(QStringLiteral("SettingsTitle"));
    title->setMaxLines(1);
    column->addWidget(title);
    column->addSpacing(24);

    // Appearance.
    auto* appearance = new SettingsSection(l10n.appearanceSection(), columnHost);
    appearance->setObjectName(QStringLiteral("AppearanceSection"));
    auto* themeRow = appearance->addRow(new SettingsRow(l10n.themeRow()));
    themeRow->setObjectName(QStringLiteral("ThemeRow"));
    theme_ = new ThemeChoice(l10n, [this](ThemeMode mode) { container_->notifier(uiProvider)->setThemeMode(mode); });
    themeRow->setControl(theme_);
    auto* languageRow = appearance->addRow(new SettingsRow(l10n.languageRow()));
    languageRow->setObjectName(QStringLiteral("LanguageRow"));
    auto* language = new ElidedLabel(l10n.languageItalian(), TextTheme::of().bodyMedium.font());
    language->setObjectName(QStringLiteral("LanguageValue"));
    language->setMaxLines(1);
    language->setTint(ColorRole::muted);
    languageRow->setControl(language);
    column->addWidget(appearance);
    sections_ << appearance;

    // Agent.
    auto* agent = new SettingsSection(l10n.agentSection(), columnHost);
    agent->setObjectName(QStringLiteral("AgentSection"));
    server_ = agent->addRow(new SettingsRow(l10n.serverRow()));
    server_->setObjectName(QStringLiteral("ServerRow"));
    serverPill_ = new Pill({.icon = shell_icons::server});
    serverPill_->setObjectName(QStringLiteral("ServerPill"));
    server_->setControl(serverPill_);
    accessKey_ = agent->addRow(new SettingsRow(l10n.accessKeyLabel()));
    accessKey_->setObjectName(QStringLiteral("AccessKeyRow"));
    accessKeyButton_ = outlinedButton(l10n.replaceKey(), "AccessKeyButton");
    accessKey_->setControl(accessKeyButton_);
    connect(accessKeyButton_, &QPushButton::clicked, this, &SettingsView::enterAccessKey);
    connection_ = agent->addRow(new SettingsRow(l10n.connectionRow()));
    connection_->setObjectName(QStringLiteral("ConnectionRow"));
    connection_->setHelp(l10n.resetConnectionHelp());
    reset_ = outlinedButton(l10n.resetConnection(), "ResetConnection");
    connection_->setControl(reset_);
    connect(reset_, &QPushButton::clicked, this, &SettingsView::resetAddress);
    tools_ = agent->addRow(new SettingsRow(l10n.toolsRow()));
    tools_->setObjectName(QStringLiteral("ToolsRow"));
    auto* toolsPill = new Pill({.label = l10n.documentToolCount(int(appToolSpecs().size())), .icon = shell_icons::wrench});
    toolsPill->setObjectName(QStringLiteral("ToolsPill"));
    tools_->setControl(toolsPill);
    tools_->setHelp(toolsHelp(l10n));
    components_ = agent->addRow(new SettingsRow(l10n.chatComponentsRow()));
    components_->setObjectName(QStringLiteral("ComponentsRow"));
    auto* componentsPill = new Pill(
        {.label = l10n.componentCount(int(AgentController::cardTypes().size())), .icon = shell_icons::blocks});
    componentsPill->setObjectName(QStringLiteral("ComponentsPill"));
    components_->setControl(componentsPill);
    components_->setHelp(l10n.componentsHelp(componentLabels(l10n)));
    column->addWidget(agent);
    sections_ << agent;

    // WhatsApp.
    whatsapp_ = new WhatsappSection(container.read(whatsappProvider), l10n_, columnHost);
    column->addWidget(whatsapp_);
    sections_ << whatsapp_;

    // Updates, with the gap every other section keeps after itself.
    auto* updates = new UpdateSection(container, columnHost);
    column->addWidget(updates);
    column->addSpacing(SettingsSection::gapAfter);
    sections_ << updates;

    // Keyboard shortcuts.
    shortcuts_ = new SettingsSection(l10n.shortcutsSection(), columnHost);
    shortcuts_->setObjectName(QStringLiteral("ShortcutsSection"));
    for (const AppShortcut& shortcut : AppShortcut::values()) {
        auto* row = shortcuts_->addRow(new SettingsRow(shortcut.label(l10n)));
        row->setObjectName(QStringLiteral("ShortcutRow_") + shortcut.name());
        auto* keys = new KeyHint(shortcutKeys(int(AppShortcut::Value(shortcut))));
        keys->setObjectName(QStringLiteral("ShortcutKeys"));
        row->setControl(keys);
    }
    column->addWidget(shortcuts_);
    sections_ << shortcuts_;
    column->addStretch(1);

    uiWatch_ = Watch(container, uiProvider, [this](const UiStatePtr& ui) {
        showSidebar_->setVisible(!ui->sidebarShown());
        theme_->setMode(ui->preferences().themeMode);
    });
    clientWatch_ = Watch(container, agentClientProvider,
                         [this](const std::shared_ptr<AgentClient>& client) { showClient(client); });
}

SettingsView::~SettingsView() = default;

void SettingsView::showClient(const std::shared_ptr<AgentClient>& client)
{
    const AppLocalizations& l10n = *l10n_;
    const std::optional<QString> reason = client ? client->reason() : std::optional<QString>(l10n.agentNotConnected());
    const QString displayName = client ? client->displayName() : QString();
    serverPill_->setProps({.label = ModelLabels(l10n).agentBackend(reason, displayName), .icon = shell_icons::server});
    server_->setHelp(reason ? *reason : l10n.serverHelp());
    accessKeyButton_->setText(reason ? l10n.enterKey() : l10n.replaceKey());
    accessKey_->setHelp(reason ? l10n.keyMissingHelp() : l10n.keyEnteredHelp());
}

void SettingsView::enterAccessKey()
{
    spawn(showAccessDialog(container_, QPointer<QWidget>(this)), reportLost);
}

void SettingsView::resetAddress()
{
    try {
        AgentServerConfig::resetAddress(AccessTexts::from(l10n_));
    } catch (const AgentConfigException& refused) {
        toast(refused.message());
        return;
    }
    // The client is made anew on the default address, with the same key.
    container_->invalidate(agentClientProvider);
    toast(l10n_->connectionResetDone());
}

} // namespace quillory
