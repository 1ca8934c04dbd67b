#include "ui/common/color_role.h"

#include "core/theme/app_theme.h"

namespace quillory {

QColor colorOf(ColorRole role)
{
    const AppThemeData& theme = ThemeController::instance().current();
    const AppTokens& t = theme.tokens;
    const ThemeColors& c = theme.colors;
    switch (role) {
    case ColorRole::text: return c.onSurface;
    case ColorRole::surface: return c.surface;
    case ColorRole::primary: return c.primary;
    case ColorRole::onPrimary: return c.onPrimary;
    case ColorRole::canvas: return t.canvas;
    case ColorRole::panel: return t.panel;
    case ColorRole::border: return t.border;
    case ColorRole::borderStrong: return t.borderStrong;
    case ColorRole::hover: return t.hover;
    case ColorRole::muted: return t.muted;
    case ColorRole::faint: return t.faint;
    case ColorRole::info: return t.info;
    case ColorRole::success: return t.success;
    case ColorRole::warning: return t.warning;
    case ColorRole::danger: return t.danger;
    case ColorRole::codeBackground: return t.codeBackground;
    }
    return c.onSurface;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace quillory
