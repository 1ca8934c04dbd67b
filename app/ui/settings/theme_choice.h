#pragma once

// The three-way theme choice of the settings: "System", "Light", "Dark", each
// with an icon, the current mode selected. Choosing the selected one again
// changes nothing.

#include "features/workspace/ui_state.h"

#include <QWidget>

#include <array>
#include <functional>

class QPushButton;

namespace quillory {

class AppLocalizations;

class ThemeChoice : public QWidget {
    Q_OBJECT
public:
    ThemeChoice(const AppLocalizations& l10n, std::function<void(ThemeMode)> choose, QWidget* parent = nullptr);

    void setMode(ThemeMode mode);
    ThemeMode mode() const { return mode_; }
    QPushButton* button(ThemeMode mode) const { return buttons_[std::size_t(mode)]; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    std::function<void(ThemeMode)> choose_;
    ThemeMode mode_ = ThemeMode::system;
    std::array<QPushButton*, 3> buttons_{};
};

} // namespace quillory
