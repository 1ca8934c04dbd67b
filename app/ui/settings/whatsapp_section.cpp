/*
 * Turns the state of the WhatsApp bridge into one settings row and, while there is a code, a
 * pairing block below it. The constructor builds the row and calls refresh(), which runs again on
 * the bridge's changed signal and reads everything anew from the bridge. Widgets that still fit
 * are kept, so refresh() can run any number of times. A click on the button starts the bridge, and
 * the result is seen through a later change.
 */
#include "ui/settings/whatsapp_section.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/agent/whatsapp/whatsapp_bridge.h"
#include "l10n/app_localizations.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/pill.h"
#include "ui/common/shell_icons.h"
#include "ui/settings/settings_section.h"
#include "ui/settings/whatsapp_code.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

WhatsappSection::WhatsappSection(std::shared_ptr<WhatsappBridge> bridge, std::shared_ptr<const AppLocalizations> l10n,
                                 QWidget* parent)
    : QWidget(parent), bridge_(std::move(bridge)), l10n_(std::move(l10n))
{
    setObjectName(QStringLiteral("WhatsappSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SettingsSection(l10n_->whatsappSection(), this);
    row_ = section_->addRow(new SettingsRow(QStringLiteral("WhatsApp")));
    row_->setObjectName(QStringLiteral("WhatsappRow"));
    column->addWidget(section_);
    // The bridge may be null: the row then keeps the connect button and the standard help.
    if (bridge_)
        connect(bridge_.get(), &WhatsappBridge::changed, this, &WhatsappSection::refresh);
    refresh();
}

WhatsappSection::~WhatsappSection() = default;

// Null while the control is of another kind; refresh() relies on that here and in connectButton()
// to tell whether the control must be swapped.
Pill* WhatsappSection::connectedPill() const
{
    return qobject_cast<Pill*>(row_->control());
}

QPushButton* WhatsappSection::connectButton() const
{
    return qobject_cast<QPushButton*>(row_->control());
}

void WhatsappSection::refresh()
{
    const bool ready = bridge_ && bridge_->ready();
    if (ready) {
        // Replaced only when the kind is wrong, so repeated changes in the same state leave the
        // control alone.
        if (!connectedPill()) {
            auto* pill = new Pill({.label = l10n_->whatsappConnected(),
                                   .color = Tint(ColorRole::success),
                                   .icon = shell_icons::checkCircle});
            pill->setObjectName(QStringLiteral("WhatsappConnected"));
            row_->setControl(pill);
        }
    } else if (!connectButton()) {
        auto* button = new QPushButton(l10n_->connectWhatsapp());
        button->setObjectName(QStringLiteral("ConnectWhatsapp"));
        // Inside a dialog, an auto-default button could be clicked by Return pressed elsewhere.
        button->setAutoDefault(false);
        // The handler holds the bridge weakly, so the button does not keep it alive. With no
        // bridge, lock() gives null and the click does nothing.
        std::weak_ptr<WhatsappBridge> weak = bridge_;
        connect(button, &QPushButton::clicked, this, [weak] {
            auto bridge = weak.lock();
            if (!bridge)
                return;
            // A failed start tells the user through the bridge's own message.
            spawn(bridge->start(), [](std::exception_ptr error) {
                debugLine(QStringLiteral("WhatsApp start failed: ") + errorText(error));
            });
        });
        row_->setControl(button);
    }
    // A message from the bridge takes the place of the standard help until it is withdrawn.
    const std::optional<QString> message = bridge_ ? bridge_->message() : std::nullopt;
    row_->setHelp(message ? *message : l10n_->whatsappHelp());

    const std::optional<QString> qr = bridge_ ? bridge_->qr() : std::nullopt;
    if (!qr) {
        // Deleting the block also deletes the code widget inside it, so both pointers are cleared.
        // With no block this deletes null, which does nothing.
        delete pairing_;
        pairing_ = nullptr;
        code_ = nullptr;
        return;
    }
    // Built for the first code and then reused: when code A is followed by code B, only the text
    // handed over below changes.
    if (!pairing_) {
        pairing_ = new QWidget;
        pairing_->setObjectName(QStringLiteral("WhatsappPairing"));
        auto* column = new QVBoxLayout(pairing_);
        column->setContentsMargins(0, 12, 0, 0);
        column->setSpacing(12);
        column->addWidget(new SettingsLine);
        auto* hint = new ElidedLabel(l10n_->whatsappScanHint(), TextTheme::of().bodyMedium.font());
        hint->setObjectName(QStringLiteral("WhatsappScanHint"));
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        code_ = makeWhatsappCode(codeSize);
        column->addWidget(code_, 0, Qt::AlignHCenter);
        row_->below()->addWidget(pairing_);
    }
    // code_ must come from makeWhatsappCode(), as other widgets are ignored by this call.
    setWhatsappCode(code_, *qr);
}

} // namespace quillory
