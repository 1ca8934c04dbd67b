#pragma once

// The three-way theme choice of the settings: "System", "Light", "Dark", each
// with an icon, the current mode selected. Choosing the selected one again
// changes nothing.

#include "features/workspace/preferences.h"
#include "ui/settings/segment_choice.h"

#include <functional>

namespace quillory {

class AppLocalizations;

class ThemeChoice : public SegmentChoice {
    Q_OBJECT
public:
    // The segments stand in the order of the modes.
    explicit ThemeChoice(const AppLocalizations& l10n, std::function<void(ThemeMode)> choose = {},
                         QWidget* parent = nullptr);

    void setMode(ThemeMode mode) { setCurrent(int(mode)); }
    ThemeMode mode() const { return ThemeMode(current()); }
    QPushButton* button(ThemeMode mode) const { return segment(int(mode)); }
};

} // namespace quillory
