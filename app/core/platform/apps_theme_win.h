#pragma once
// The user's choice of light or dark applications from the registry, without
// Qt, so that it builds and is tested on its own.

#include <optional>

namespace quillory {

// The per-user value "AppsUseLightTheme" (a 32-bit number) under
// Software\Microsoft\Windows\CurrentVersion\Themes\Personalize: true unless it
// is 0; nothing when it is missing or not a 32-bit number.
std::optional<bool> appsUseLightTheme();

} // namespace quillory
