#pragma once

// The modal layer through which the user links the WhatsApp companion to a
// phone: over the whole window, black at 65 %, a card with the companion's
// pairing QR code (a spinner until the first one comes), the instruction,
// the companion's status and Close. It rebuilds whenever the bridge
// changes; the shell shows it while the bridge asks for it and is not ready.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class QrCode;
class Spinner;
class ToolbarButton;
class WhatsappBridge;

class WhatsappPairingOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 340;
    static constexpr int codeSize = 240;
    static constexpr double scrim = 0.65;

    WhatsappPairingOverlay(std::shared_ptr<WhatsappBridge> bridge, std::shared_ptr<const AppLocalizations> l10n,
                           QWidget* parent = nullptr);

    // Whether the shell should lay the overlay over the window for this bridge.
    static bool wanted(const WhatsappBridge& bridge);

    QrCode* code() const { return code_; }
    Spinner* spinner() const { return spinner_; }
    QWidget* codeBox() const { return codeBox_; }
    QWidget* card() const { return card_; }
    ToolbarButton* closeButton() const { return close_; }
    QString statusText() const;

    // Shows a pairing code (none: the spinner) and a status message (none:
    // the waiting text); what every change of the bridge runs.
    void showPairing(const std::optional<QString>& qr, const std::optional<QString>& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild();

    std::shared_ptr<WhatsappBridge> bridge_;
    std::shared_ptr<const AppLocalizations> l10n_;
    QWidget* card_;
    ToolbarButton* close_;
    QWidget* codeBox_;
    QrCode* code_;
    Spinner* spinner_;
    ElidedLabel* status_;
};

} // namespace quillory
