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
    // One segment per mode, each knowing its mode.
    explicit ThemeChoice(const AppLocalizations& l10n, std::function<void(ThemeMode)> choose = {},
                         QWidget* parent = nullptr);

    void setMode(ThemeMode mode) { setCurrent(indexOf(mode)); }
    ThemeMode mode() const;
    QPushButton* button(ThemeMode mode) const { return segment(indexOf(mode)); }

private:
    // The segment of the mode; -1 for a mode without one.
    static int indexOf(ThemeMode mode);
};

} // namespace quillory
