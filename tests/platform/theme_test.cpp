#include "core/platform/system_theme.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <gtest/gtest.h>

namespace quillory {
namespace {

std::vector<QColor> colours(const AppTokens& t)
{
    return {t.canvas, t.panel,   t.border,  t.borderStrong, t.hover,  t.muted,
            t.faint,  t.info,    t.success, t.warning,      t.danger, t.codeBackground};
}

TEST(AppTheme, bothThemesCarryTheirOwnTokens)
{
    EXPECT_EQ(colours(AppTheme::light().tokens), colours(AppTokens::light()));
    EXPECT_EQ(colours(AppTheme::dark().tokens), colours(AppTokens::dark()));
    EXPECT_EQ(AppTokens::light().canvas, QColor(0xF1, 0xF3, 0xF6));
    EXPECT_EQ(AppTokens::dark().codeBackground, QColor(0x10, 0x11, 0x11));
    for (const auto& c : colours(AppTokens::dark()))
        EXPECT_EQ(c.alpha(), 255);
}

TEST(AppTheme, paletteComesFromTheRecipe)
{
    struct Case {
        AppThemeData theme;
        QColor primary, surface, text, tooltipBackground, tooltipText;
    };
    const Case cases[] = {
        {AppTheme::light(), QColor(0x31, 0x5D, 0xD5), Qt::white, QColor(0x11, 0x18, 0x27), QColor(0x11, 0x18, 0x27),
         Qt::white},
        {AppTheme::dark(), QColor(0xD6, 0xB1, 0x5D), QColor(0x09, 0x0A, 0x0A), QColor(0xE7, 0xE8, 0xE6),
         QColor(0xE7, 0xE8, 0xE6), Qt::black},
    };
    for (const Case& c : cases) {
        const QPalette p = c.theme.palette();
        EXPECT_EQ(p.color(QPalette::Highlight), c.primary);
        EXPECT_EQ(p.color(QPalette::Window), c.surface);
        EXPECT_EQ(p.color(QPalette::Base), c.surface);
        EXPECT_EQ(p.color(QPalette::WindowText), c.text);
        EXPECT_EQ(p.color(QPalette::ToolTipBase), c.tooltipBackground);
        EXPECT_EQ(p.color(QPalette::ToolTipText), c.tooltipText);
        EXPECT_EQ(p.color(QPalette::PlaceholderText), c.theme.tokens.faint);
        EXPECT_EQ(p.color(QPalette::AlternateBase), c.theme.tokens.panel);
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), c.theme.tokens.faint);
    }
}

TEST(AppTheme, styleSheetUsesTheTokensOfItsTheme)
{
    const QString light = AppTheme::light().styleSheet();
    const QString dark = AppTheme::dark().styleSheet();
    EXPECT_TRUE(light.contains(QStringLiteral("#d5d9e0"))); // borderStrong: outlines, scrollbar thumbs
    EXPECT_TRUE(dark.contains(QStringLiteral("#3a3c3b")));
    EXPECT_FALSE(dark.contains(QStringLiteral("#d5d9e0")));
    EXPECT_TRUE(light.contains(QStringLiteral("QToolTip { background-color: #111827; color: #ffffff;")));
    EXPECT_TRUE(dark.contains(QStringLiteral("QToolTip { background-color: #e7e8e6; color: #000000;")));
}

TEST(AppTheme, letterSpacingFollowsTheSizeRule)
{
    const auto theme = AppTheme::light();
    EXPECT_DOUBLE_EQ(theme.textTheme.titleLarge.letterSpacing, -0.3);
    EXPECT_DOUBLE_EQ(theme.textTheme.displaySmall.letterSpacing, -0.3);
    EXPECT_DOUBLE_EQ(theme.textTheme.titleMedium.letterSpacing, -0.05);
    EXPECT_DOUBLE_EQ(theme.text.prose.letterSpacing, -0.05);
    EXPECT_DOUBLE_EQ(theme.text.mono.letterSpacing, 0);
    EXPECT_DOUBLE_EQ(interLetterSpacing(17.99), -0.05);
    EXPECT_DOUBLE_EQ(interLetterSpacing(18), -0.3);
}

TEST(AppTheme, textStylesOfTheRecipe)
{
    const auto theme = AppTheme::dark();
    EXPECT_EQ(theme.text.mono.families.first(), QStringLiteral("Consolas"));
    EXPECT_TRUE(theme.text.mono.families.contains(QStringLiteral("monospace")));
    EXPECT_EQ(theme.text.monoSmall.color, theme.tokens.faint);
    EXPECT_EQ(theme.text.keyHint.weight, 500);
    EXPECT_EQ(theme.text.badge.weight, 700);
    EXPECT_EQ(theme.text.prose.lineHeight, 1.5);
    EXPECT_EQ(theme.text.navLabel.lineHeight, std::nullopt);
    EXPECT_EQ(theme.textTheme.bodySmall.color, theme.tokens.muted);
    EXPECT_EQ(theme.textTheme.bodyMedium.lineHeight, 1.45);

    const QFont font = theme.textTheme.titleLarge.font();
    EXPECT_EQ(font.families().first(), QStringLiteral("Inter"));
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_NEAR(font.letterSpacing(), -0.3, 1.0 / 64); // Qt keeps 1/64 px steps
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 18 * 0.75);
}

TEST(AppTheme, lerpInterpolatesPerChannel)
{
    const AppTokens& light = AppTokens::light();
    const AppTokens& dark = AppTokens::dark();
    EXPECT_EQ(colours(light.lerp(&dark, 0)), colours(light));
    EXPECT_EQ(colours(light.lerp(&dark, 1)), colours(dark));
    EXPECT_EQ(colours(light.lerp(nullptr, 0.7)), colours(light));
    // surface-like white to black: the middle is grey on every channel.
    AppTokens white = light, black = light;
    white.canvas = Qt::white;
    black.canvas = Qt::black;
    EXPECT_EQ(white.lerp(&black, 0.5).canvas, QColor(128, 128, 128));

    const AppText& a = AppTheme::light().text;
    const AppText& b = AppTheme::dark().text;
    EXPECT_EQ(a.lerp(&b, 1).prose.color, b.prose.color);
    EXPECT_EQ(a.lerp(nullptr, 0.5).math.color, a.math.color);
    EXPECT_DOUBLE_EQ(a.prose.lerp(a.math, 0.5).size, 15.5);
}

TEST(AppTheme, pageShadowIsFaintBlack)
{
    const QColor shadow = AppTheme::pageShadow();
    EXPECT_EQ(shadow.rgb() & 0xFFFFFF, 0u);
    EXPECT_NEAR(shadow.alphaF(), 0.08, 0.003);
}

TEST(AppTheme, savedThemeModeChoosesTheBrightness)
{
    EXPECT_EQ(AppTheme::brightnessFor(u"light", true), Brightness::light);
    EXPECT_EQ(AppTheme::brightnessFor(u"dark", false), Brightness::dark);
    EXPECT_EQ(AppTheme::brightnessFor(u"system", true), Brightness::dark);
    EXPECT_EQ(AppTheme::brightnessFor(u"system", false), Brightness::light);
    EXPECT_EQ(AppTheme::brightnessFor(u"Dark", false), Brightness::light);
}

TEST(AppTheme, interFacesLoadFromTheAssetsFolder)
{
    EXPECT_TRUE(loadInterFonts(QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets")));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Inter")));
    EXPECT_FALSE(loadInterFonts(QStringLiteral("/nonexistent/assets")));
}

TEST(AppTheme, applyingAThemeInstallsPaletteStyleAndSheet)
{
    int changes = 0;
    QObject context;
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, &context, [&] { ++changes; });
    ThemeController::instance().apply(AppTheme::dark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x09, 0x0A, 0x0A));
    EXPECT_EQ(qApp->styleSheet(), AppTheme::dark().styleSheet());
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 6);
    EXPECT_EQ(AppTokens::of().canvas, AppTokens::dark().canvas);
    EXPECT_EQ(AppText::of().prose.color, AppTheme::dark().text.prose.color);
    ThemeController::instance().apply(AppTheme::light());
    EXPECT_EQ(AppTokens::of().canvas, AppTokens::light().canvas);
    EXPECT_EQ(QApplication::palette().color(QPalette::ToolTipText), QColor(Qt::white));
    EXPECT_EQ(changes, 2);
}

// The box of a check box, as the application's style paints it, in each
// theme: an unticked one must still show its outline on the surface.
TEST(AppTheme, checkBoxesShowTheirBoxInBothThemes)
{
    for (const AppThemeData& theme : {AppTheme::light(), AppTheme::dark()}) {
        ThemeController::instance().apply(theme);
        for (const bool ticked : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (theme.brightness == Brightness::dark ? "dark" : "light")
                                              << (ticked ? " ticked" : " unticked"));
            QCheckBox box;
            box.setChecked(ticked);
            box.resize(box.sizeHint());
            const QImage image = box.grab().toImage();
            QStyleOptionButton option;
            option.initFrom(&box);
            const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
            const QColor surface = theme.palette().color(QPalette::Window);
            // Strongest difference from the surface along the box's middle row.
            int strongest = 0;
            int primaryLike = 0;
            const int y = indicator.center().y();
            for (int x = indicator.left(); x <= indicator.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                strongest = std::max({strongest, std::abs(c.red() - surface.red()),
                                      std::abs(c.green() - surface.green()), std::abs(c.blue() - surface.blue())});
                const QColor primary = theme.palette().color(QPalette::Highlight);
                if (std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) +
                        std::abs(c.blue() - primary.blue()) < 24)
                    ++primaryLike;
            }
            EXPECT_GE(strongest, 40);
            if (ticked)
                EXPECT_GE(primaryLike, indicator.width() / 3);
            else
                EXPECT_EQ(primaryLike, 0);
        }
    }
    ThemeController::instance().apply(AppTheme::light());
}

TEST(AppTheme, anExplicitSavedModeWinsOverTheSystem)
{
    ThemeController::instance().applyThemeMode(u"dark");
    EXPECT_EQ(ThemeController::instance().current().brightness, Brightness::dark);
    ThemeController::instance().applyThemeMode(u"light");
    EXPECT_EQ(ThemeController::instance().current().brightness, Brightness::light);
    ThemeController::instance().applyThemeMode(u"system");
    EXPECT_EQ(ThemeController::instance().current().brightness,
              systemPrefersDark() ? Brightness::dark : Brightness::light);
}

TEST(SystemTheme, gtkSettingsDecideTheLinuxChoice)
{
    struct Case {
        const char* gtkTheme;
        const char* ini;
        bool dark;
    };
    const Case cases[] = {
        {nullptr, "", false},
        {nullptr, "[Settings]\ngtk-application-prefer-dark-theme=1\n", true},
        {nullptr, "[Settings]\ngtk-application-prefer-dark-theme = true\n", true},
        {nullptr, "[Settings]\ngtk-application-prefer-dark-theme=0\ngtk-theme-name=Adwaita\n", false},
        {nullptr, "[Settings]\ngtk-theme-name=Adwaita-dark\n", true},
        {nullptr, "[Other]\ngtk-theme-name=Adwaita-dark\n", false},
        {nullptr, "[Settings]\ngtk-theme-name=Darkly\n", false},
        {"Adwaita:dark", "", true},
        {"Adwaita", "[Settings]\ngtk-application-prefer-dark-theme=1\n", false},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env;
        if (c.gtkTheme)
            env.insert(QStringLiteral("GTK_THEME"), QString::fromUtf8(c.gtkTheme));
        EXPECT_EQ(gtkPrefersDark(env, QString::fromUtf8(c.ini)), c.dark) << c.ini << (c.gtkTheme ? c.gtkTheme : "");
    }
}

} // namespace
} // namespace quillory
