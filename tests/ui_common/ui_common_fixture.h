#pragma once

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quillory::testing {

// The application's fonts and a theme, so that sizes and colours are the
// application's own.
inline void useTheme(Brightness brightness)
{
    static const bool fonts = [] {
        const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets");
        return loadInterFonts(assets) && loadIconFont(assets);
    }();
    EXPECT_TRUE(fonts);
    ThemeController::instance().apply(AppTheme::build(brightness));
}

inline const char* themeName(Brightness b)
{
    return b == Brightness::dark ? "dark" : "light";
}

inline std::shared_ptr<const AppLocalizations> italian()
{
    return lookupAppLocalizations(QStringLiteral("it"));
}

inline std::shared_ptr<const AppLocalizations> english()
{
    return lookupAppLocalizations(QStringLiteral("en"));
}

// The widget painted over the theme's surface colour, as on screen.
inline QImage paintedOver(QWidget& widget, const QColor& backdrop)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

// `top` at `alpha` over `bottom`.
inline QColor blend(const QColor& top, double alpha, const QColor& bottom)
{
    auto mix = [alpha](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

// Whether two colours agree within a small tolerance per channel.
inline ::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    const bool ok = std::abs(actual.red() - expected.red()) <= tolerance &&
                    std::abs(actual.green() - expected.green()) <= tolerance &&
                    std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// A test that runs under the light theme with the application's fonts.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { useTheme(Brightness::light); }
    void TearDown() override { useTheme(Brightness::light); }
};

} // namespace quillory::testing
