#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class QApplication;

namespace quillory {

enum class Brightness { light, dark };

// The twelve named colours that the screens read besides the palette.
struct AppTokens {
    QColor canvas;         // backdrop behind document pages
    QColor panel;          // raised areas: sidebar, status bar, agent log, progress cards
    QColor border;         // hairlines and outlines of cards, fields, menus, dividers
    QColor borderStrong;   // outlined buttons, scrollbar thumbs
    QColor hover;          // hover and selected backgrounds
    QColor muted;          // secondary text and icons
    QColor faint;          // hints, placeholders, small print
    QColor info;           // informational accents, found-text highlights
    QColor success;        // success, ready, additions
    QColor warning;        // warnings, pending states
    QColor danger;         // errors, removals, destructive actions
    QColor codeBackground; // code blocks

    static const AppTokens& light();
    static const AppTokens& dark();
    // The tokens of the theme in force.
    static const AppTokens& of();

    // Every colour interpolated per channel at t; with no other set, this one.
    AppTokens lerp(const AppTokens* other, double t) const;
};

// One text style. A weight or line height of none keeps Qt's default.
struct TextStyle {
    QStringList families;
    double size = 14;
    std::optional<int> weight;     // 100..900
    std::optional<double> lineHeight; // a multiple of the size
    QColor color;
    double letterSpacing = 0;      // logical pixels

    // The Qt font: families with their fallbacks, the size in logical pixels,
    // the weight and the letter spacing.
    QFont font() const;
    TextStyle lerp(const TextStyle& other, double t) const;
};

// Letter spacing of "Inter" styles: -0.3 at 18 px or more, -0.05 below.
double interLetterSpacing(double size);

// The seven named text styles of the chat, panel and shell screens.
struct AppText {
    TextStyle prose;     // agent messages, the composer
    TextStyle navLabel;  // sidebar rows
    TextStyle mono;      // code, line diffs, the agent log
    TextStyle monoSmall; // small monospace print beside code
    TextStyle keyHint;   // keyboard-shortcut hints
    TextStyle badge;     // tiny bold badges
    TextStyle math;      // display formulas

    static const AppText& of();
    AppText lerp(const AppText* other, double t) const;
};

// The text theme's replaced styles.
struct TextTheme {
    TextStyle displaySmall, headlineSmall, titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall;

    // The text theme of the theme in force.
    static const TextTheme& of();
};

// The palette values of the recipe besides the tokens.
struct ThemeColors {
    QColor primary;
    QColor onPrimary;
    QColor surface;
    QColor onSurface;
    QColor tooltipText; // text on tooltips and snack bars

    // The colours of the theme in force.
    static const ThemeColors& of();
};

// One built theme: what the palette and the style sheet are made from.
struct AppThemeData {
    Brightness brightness = Brightness::light;
    ThemeColors colors;
    AppTokens tokens;
    AppText text;
    TextTheme textTheme;

    QPalette palette() const;
    QString styleSheet() const;
};

class AppTheme {
public:
    static AppThemeData light() { return build(Brightness::light); }
    static AppThemeData dark() { return build(Brightness::dark); }
    static AppThemeData build(Brightness brightness);

    // Shadow of document pages in thumbnails: black at 8 %.
    static QColor pageShadow();

    // The brightness of a saved theme mode ("system", "light", "dark");
    // "system" and anything else follow the system's choice.
    static Brightness brightnessFor(QStringView themeMode, bool systemDark);
};

// Registers the four Inter faces from <assets>/fonts; true when all four loaded.
bool loadInterFonts(const QString& assetsFolder);

// The family of the icon font (Lucide): the screens name its glyphs by code point.
QString iconFontFamily();
// Registers <assets>/fonts/lucide.ttf; true when it loaded as that family.
bool loadIconFont(const QString& assetsFolder);

// Installs a theme on the application: the Fusion style (with the tooltip
// wait and the scrollbar thickness of the recipe), the palette, the style
// sheet and the body font. The change is immediate: re-polishing a style
// sheet on every step of an animation costs more than it is worth in widgets.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static ThemeController& instance();

    void apply(const AppThemeData& theme);
    // The saved theme mode at start or after a toggle: "light", "dark", or
    // "system" (anything else), which asks the system for its choice.
    void applyThemeMode(QStringView themeMode);
    const AppThemeData& current() const { return current_; }

signals:
    void changed();

private:
    ThemeController();
    AppThemeData current_;
    bool styled_ = false;
};

} // namespace quillory
