#pragma once

// The WhatsApp section of the settings: one row whose control is the
// "Connected" pill once the companion is linked and the "Connect WhatsApp"
// button otherwise; while the companion shows a pairing code, the code and
// how to scan it stand below the row. Rebuilt on every change of the bridge.

#include <QWidget>

#include <memory>

class QPushButton;

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class Pill;
class SettingsRow;
class SettingsSection;
class WhatsappBridge;

class WhatsappSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int codeSize = 220;

    WhatsappSection(std::shared_ptr<WhatsappBridge> bridge, std::shared_ptr<const AppLocalizations> l10n,
                    QWidget* parent = nullptr);
    ~WhatsappSection() override;

    SettingsRow* row() const { return row_; }
    // The control as shown: the pill or the button.
    Pill* connectedPill() const;
    QPushButton* connectButton() const;
    // The pairing part below the row, while there is a code.
    QWidget* pairing() const { return pairing_; }

private:
    void refresh();

    std::shared_ptr<WhatsappBridge> bridge_;
    std::shared_ptr<const AppLocalizations> l10n_;
    SettingsSection* section_;
    SettingsRow* row_;
    QWidget* pairing_ = nullptr;
    QWidget* code_ = nullptr;
};

} // namespace quillory
