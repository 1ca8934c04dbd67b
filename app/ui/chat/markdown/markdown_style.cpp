/*
 * Builds the style sheet for agent markdown from a theme. Text styles are copied whole and then
 * adjusted, so each override must follow its copy. Spacings and paddings aren't set here and keep
 * the struct's defaults.
 */
#include "ui/chat/markdown/markdown_style.h"

#include "ui/chat/markdown/code_theme.h"

namespace quillory {

MarkdownStyle markdownStyle(const AppThemeData& theme)
{
    const AppText& text = theme.text;
    const TextTheme& titles = theme.textTheme;
    const AppTokens& tokens = theme.tokens;
    MarkdownStyle s;
    s.dark = theme.brightness == Brightness::dark;
    s.paragraph = text.prose;
    s.paragraph.lineHeight = 1.6;
    const TextStyle* levels[3] = {&titles.titleLarge, &titles.titleMedium, &titles.titleSmall};
    const double heights[3] = {1.3, 1.3, 1.4};
    // Index 0 is level 1, titleLarge at line height 1.3; index 2, titleSmall at 1.4, also serves
    // deeper levels.
    for (int i = 0; i < 3; ++i) {
        s.heading[i] = *levels[i];
        s.heading[i].weight = 700;
        s.heading[i].lineHeight = heights[i];
    }
    s.link = theme.colors.primary;
    // Code, inline or in a block, coloured or not, is in the code theme's
    // own foreground, as the tokens' colours are set against it.
    const QColor codeBase = CodeTheme::forDark(s.dark).root;
    s.code = text.mono;
    s.code.color = codeBase;
    // Translucent, so the surface behind shows through: 8 % white on dark, 5 % black on light.
    s.codeBackground = s.dark ? QColor::fromRgbF(1, 1, 1, 0.08f) : QColor::fromRgbF(0, 0, 0, 0.05f);
    s.bullet = text.prose;
    s.quote = text.prose;
    s.quote.color = tokens.muted;
    s.quoteBorderColor = tokens.borderStrong;
    s.tableHead = text.navLabel;
    s.tableHead.weight = 600;
    s.tableBody = text.navLabel;
    s.tableBody.lineHeight = 1.6;
    s.tableBorder = tokens.border;
    s.rule = tokens.border;
    s.math = text.math;
    s.codeBlock = text.mono;
    s.codeBlock.color = codeBase;
    s.codeLabel = text.monoSmall;
    s.codeLabel.color = tokens.muted;
    s.inset = tokens.codeBackground;
    s.caret = theme.colors.onSurface;
    s.caret.setAlphaF(0.7f);
    return s;
}

MarkdownStyle markdownStyle()
{
    // The theme is read at each call; a sheet already returned keeps its old colours after a theme
    // change.
    return markdownStyle(ThemeController::instance().current());
}

} // namespace quillory
