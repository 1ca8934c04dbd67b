#pragma once

// Opens a norm's public address in the user's browser: an icon button (the
// open-link glyph at 13, muted, tooltip "Open the official text") or, with a
// label, a compact text button with the glyph at 12 before it. An address
// that is not a public web address leaves the control drawn but disabled.

#include <QAbstractButton>
#include <QUrl>

#include <memory>
#include <optional>

namespace quillory {

class AppLocalizations;
class ThemeWatch;

class LegalOpenLink : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr char32_t icon = 57529;
    static constexpr int iconButtonSize = 28;
    static constexpr int labelPadX = 6;
    static constexpr int labelMinHeight = 26;
    static constexpr int iconGap = 4;

    LegalOpenLink(const AppLocalizations& l10n, const QString& address, const QString& label = {},
                  QWidget* parent = nullptr);
    ~LegalOpenLink() override;

    // The address a press opens; none when it is not a public one.
    const std::optional<QUrl>& address() const { return address_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<QUrl> address_;
    bool hovered_ = false;
    std::unique_ptr<ThemeWatch> theme_;
};

} // namespace quillory
