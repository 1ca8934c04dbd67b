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
#include "ui/common/accessible_role.h"
#include "ui/common/app_messenger.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/key_hint.h"
#include "ui/common/pill.h"
#include "ui/common/scroll_page.h"
#include "ui/common/shell_icons.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/toolbar_button.h"
#include "ui/settings/settings_section.h"
#include "ui/settings/theme_choice.h"
#include "ui/settings/update_section.h"
#include "ui/settings/whatsapp_section.h"
#include "ui/shortcuts/app_shortcut.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <type_traits>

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

Pill* namedPill(Pill::Props props, const char* name)
{
    auto* pill = new Pill(std::move(props));
    pill->setObjectName(QString::fromLatin1(name));
    return pill;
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
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildBar());
    outer->addWidget(buildPage(), 1);

    addTitle();
    addAppearance();
    addAgent();
    addWhatsapp();
    addUpdates();
    addShortcuts();
    column_->addStretch(1);

    uiWatch_ = Watch(container, uiProvider, [this](const UiStatePtr& ui) {
        showSidebar_->setVisible(!ui->sidebarShown());
        for (const auto& show : showPreferences_)
            show(ui->preferences());
    });
    clientWatch_ = Watch(container, agentClientProvider,
                         [this](const std::shared_ptr<AgentClient>& client) { showClient(client); });
}

QWidget* SettingsView::buildBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("SettingsBar"));
    bar->setFixedHeight(barHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 0, 10, 0);
    showSidebar_ = new ToolbarButton({.icon = shell_icons::panelLeftOpen,
                                      .tooltip = l10n_->showSidebar(),
                                      .shortcut = AppShortcut::toggleSidebar,
                                      .onPressed = [this] { container_->notifier(uiProvider)->toggleSidebar(); }},
                                     bar);
    showSidebar_->setObjectName(QStringLiteral("ShowSidebar"));
    barRow->addWidget(showSidebar_, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    return bar;
}

QScrollArea* SettingsView::buildPage()
{
    scroll_ = newScrollPage(QStringLiteral("SettingsScroll"), this);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SettingsPage"));
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 8, 24, 32);
    columnHost_ = new QWidget(page);
    columnHost_->setMaximumWidth(columnMaxWidth);
    columnHost_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(columnHost_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    pageRow->addStretch(1);
    pageRow->addWidget(columnHost_, 100);
    pageRow->addStretch(1);
    scroll_->setWidget(page);
    return scroll_;
}

void SettingsView::addTitle()
{
    auto* title = new ElidedLabel(l10n_->settingsTitle(), TextTheme::of().headlineSmall.font(), columnHost_);
    AccessibleRole::set(title, QAccessible::Heading);
    title->setObjectName(QStringLiteral("SettingsTitle"));
    title->setMaxLines(1);
    column_->addWidget(title);
    column_->addSpacing(24);
}

void SettingsView::addAppearance()
{
    const AppLocalizations& l10n = *l10n_;
    auto* appearance = addSection(l10n.appearanceSection(), QStringLiteral("AppearanceSection"));
    theme_ = addChoice(appearance, QStringLiteral("Theme"), l10n.themeRow(), {}, new ThemeChoice(l10n),
                       &Preferences::themeMode);
    auto* language = new ElidedLabel(l10n.languageItalian(), TextTheme::of().bodyMedium.font());
    language->setObjectName(QStringLiteral("LanguageValue"));
    language->setMaxLines(1);
    language->setTint(ColorRole::muted);
    addRow(appearance, QStringLiteral("LanguageRow"), l10n.languageRow(), language);
    place(appearance);
}

void SettingsView::addAgent()
{
    const AppLocalizations& l10n = *l10n_;
    auto* agent = addSection(l10n.agentSection(), QStringLiteral("AgentSection"));
    serverPill_ = namedPill({.icon = shell_icons::server}, "ServerPill");
    server_ = addRow(agent, QStringLiteral("ServerRow"), l10n.serverRow(), serverPill_);
    accessKeyButton_ = outlinedButton(l10n.replaceKey(), "AccessKeyButton");
    accessKey_ = addRow(agent, QStringLiteral("AccessKeyRow"), l10n.accessKeyLabel(), accessKeyButton_);
    connect(accessKeyButton_, &QPushButton::clicked, this, &SettingsView::enterAccessKey);
    reset_ = outlinedButton(l10n.resetConnection(), "ResetConnection");
    connection_ = addRow(agent, QStringLiteral("ConnectionRow"), l10n.connectionRow(), reset_, l10n.resetConnectionHelp());
    connect(reset_, &QPushButton::clicked, this, &SettingsView::resetAddress);
    tools_ = addRow(agent, QStringLiteral("ToolsRow"), l10n.toolsRow(),
                    namedPill({.label = l10n.documentToolCount(int(appToolSpecs().size())), .icon = shell_icons::wrench},
                              "ToolsPill"),
                    toolsHelp(l10n));
    components_ = addRow(agent, QStringLiteral("ComponentsRow"), l10n.chatComponentsRow(),
                         namedPill({.label = l10n.componentCount(int(AgentController::cardTypes().size())),
                                    .icon = shell_icons::blocks},
                                   "ComponentsPill"),
                         l10n.componentsHelp(componentLabels(l10n)));
    place(agent);
}

void SettingsView::addWhatsapp()
{
    whatsapp_ = new WhatsappSection(container_->read(whatsappProvider), l10n_, columnHost_);
    place(whatsapp_);
}

void SettingsView::addUpdates()
{
    auto* updates = new UpdateSection(*container_, columnHost_);
    column_->addWidget(updates);
    // The gap every other section keeps after itself.
    column_->addSpacing(SettingsSection::gapAfter);
    sections_ << updates;
}

void SettingsView::addShortcuts()
{
    const AppLocalizations& l10n = *l10n_;
    shortcuts_ = addSection(l10n.shortcutsSection(), QStringLiteral("ShortcutsSection"));
    for (const AppShortcut& shortcut : AppShortcut::values()) {
        auto* keys = new KeyHint(shortcutKeys(int(AppShortcut::Value(shortcut))));
        keys->setObjectName(QStringLiteral("ShortcutKeys"));
        addRow(shortcuts_, QStringLiteral("ShortcutRow_") + shortcut.name(), shortcut.label(l10n), keys);
    }
    place(shortcuts_);
}

SettingsSection* SettingsView::addSection(const QString& caption, const QString& name)
{
    auto* section = new SettingsSection(caption, columnHost_);
    section->setObjectName(name);
    return section;
}

void SettingsView::place(QWidget* section)
{
    column_->addWidget(section);
    sections_ << section;
}

SettingsRow* SettingsView::addRow(SettingsSection* section, const QString& name, const QString& label,
                                  QWidget* control, const QString& hint)
{
    auto* row = section->addRow(new SettingsRow(label));
    row->setObjectName(name);
    row->setControl(control);
    if (!hint.isEmpty())
        row->setHelp(hint);
    return row;
}

template<typename Field>
void SettingsView::setPreference(Field Preferences::*field, Field value)
{
    Preferences preferences = container_->read(uiProvider)->preferences();
    preferences.*field = std::move(value);
    container_->notifier(uiProvider)->setPreferences(preferences);
}

template<typename Choice, typename Field>
Choice* SettingsView::addChoice(SettingsSection* section, const QString& name, const QString& label,
                                const QString& hint, Choice* choice, Field Preferences::*field)
{
    static_assert(std::is_enum_v<Field>, "the segments stand in the order of the field's values");
    choice->setObjectName(name + QStringLiteral("Choice"));
    choice->setChoose([this, field](int index) { setPreference(field, Field(index)); });
    showPreferences_.push_back([choice, field](const Preferences& preferences) {
        choice->setCurrent(int(preferences.*field));
    });
    addRow(section, name + QStringLiteral("Row"), label, choice, hint);
    return choice;
}

ToggleSwitch* SettingsView::addToggle(SettingsSection* section, const QString& name, const QString& label,
                                      const QString& hint, bool Preferences::*field)
{
    auto* toggle = new ToggleSwitch(name + QStringLiteral("Toggle"));
    toggle->setAccessibleName(label);
    // A click, not a change: showing the stored value writes nothing.
    connect(toggle, &QAbstractButton::clicked, this, [this, field](bool on) { setPreference(field, on); });
    showPreferences_.push_back([toggle, field](const Preferences& preferences) {
        toggle->setChecked(preferences.*field);
    });
    addRow(section, name + QStringLiteral("Row"), label, toggle, hint);
    return toggle;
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
