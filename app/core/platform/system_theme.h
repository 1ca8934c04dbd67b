#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace quillory {

// Whether the system asks applications for a dark appearance. Qt 6.4 has no
// API for it: Windows reads the personalisation setting of the registry; Linux
// reads the desktop's GTK setting where one is readable, and otherwise answers
// light.
bool systemPrefersDark();

// The Linux rule on given inputs: GTK_THEME naming a ":dark" variant, else the
// text of gtk-3.0/settings.ini asking for the dark variant
// (gtk-application-prefer-dark-theme) or naming a "-dark" theme.
bool gtkPrefersDark(const QProcessEnvironment& env, const QString& settingsIni);

} // namespace quillory
