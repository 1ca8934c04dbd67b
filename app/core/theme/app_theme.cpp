/*
 * Builds the light and dark themes from colour constants and installs one on the running
 * application. AppTheme::build assembles an AppThemeData from colours, tokens and text styles; its
 * palette and styleSheet methods turn that into what Qt consumes. ThemeController holds the theme
 * in force, and the various of() accessors read from it, so widgets that paint themselves and
 * widgets styled by the sheet share one source. A saved theme mode travels through brightnessFor,
 * build and apply, and apply ends with the changed signal. Fonts are registered separately by the
 * load functions.
 */
#include "core/theme/app_theme.h"

#include "core/platform/system_theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace quillory {

namespace {

// An opaque colour from #RRGGBB.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(0xFF000000u | value);
}

// Built once and handed out by reference; the text styles copy the list.
const QStringList& interFamily()
{
    static const QStringList families{QStringLiteral("Inter")};
    return families;
}

// Order is preference: Qt takes the first family it can find.
const QStringList& monoFamilies()
{
    // "DejaVu Sans Mono" is what Linux has where none of the others exist.
    static const QStringList families{QStringLiteral("Consolas"), QStringLiteral("Cascadia Mono"),
                                      QStringLiteral("Menlo"), QStringLiteral("monospace"),
                                      QStringLiteral("DejaVu Sans Mono")};
    return families;
}

// The letter spacing follows from the size here, so a caller cannot set the two out of step. An
// empty weight or line height stays empty in the style.
TextStyle inter(double size, std::optional<int> weight, std::optional<double> lineHeight, QColor color)
{
    return TextStyle{interFamily(), size, weight, lineHeight, color, interLetterSpacing(size)};
}

TextStyle mono(double size, QColor color)
{
    return TextStyle{monoFamilies(), size, std::nullopt, 1.5, color, 0};
}

// Channels are rounded and then clamped, so a t outside 0..1 saturates instead of producing an
// invalid colour. Red from 49 to 255 at t = 0.1 gives 69.6, stored as 70.
QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    auto channel = [t](int from, int to) {
        return std::clamp(static_cast<int>(std::lround(from + (to - from) * t)), 0, 255);
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

double lerpNumber(double a, double b, double t)
{
    return a + (b - a) * t;
}

template <typename T>
std::optional<T> lerpOptional(std::optional<T> a, std::optional<T> b, double t)
{
    // Adding 0.5 before the truncating cast rounds whole types to the nearest value, which holds
    // for non-negative numbers such as weights: 400 to 600 at t = 0.333 is 466.6, plus 0.5 is
    // 467.1, stored as 467.
    if (a && b)
        return static_cast<T>(lerpNumber(*a, *b, t) + (std::is_integral_v<T> ? 0.5 : 0.0));
    // With a value missing on either side there is nothing to interpolate, so the result switches
    // from a to b at the halfway point; t = 0.5 already takes b.
    return t < 0.5 ? a : b;
}

// The values are positional, in the field order of ThemeColors: primary, onPrimary, surface,
// onSurface, tooltipText. Since all fields share one type, reordering them in the struct would
// swap colours without a compile error.
ThemeColors colorsFor(Brightness brightness)
{
    if (brightness == Brightness::dark)
        return {rgb(0xD6B15D), rgb(0x1C1912), rgb(0x090A0A), rgb(0xE7E8E6), rgb(0x000000)};
    return {rgb(0x315DD5), rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0x111827), rgb(0xFFFFFF)};
}

// Fusion with the recipe's timings and sizes that a style sheet cannot set.
class AppStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it wraps.
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // In milliseconds.
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Fusion outlines an unticked box with the window colour darkened, which
    // on the dark surface is black on near-black: the box all but vanishes.
    // Drawn from the palette instead, so both themes get the strong border.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The view kit draws its own focus ring (for the keyboard only);
        // the style's dotted box would stay after a click.
        if (element == PE_FrameFocusRect)
            return;
        // Everything but a check box goes to Fusion. A check box without an option does too,
        // because the drawing below reads its rectangle, state and palette.
        if (element != PE_IndicatorCheckBox || !option) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QPalette& pal = option->palette;
        // A partially ticked box counts as on: it gets the same fill and differs only in its mark.
        const bool on = option->state & (State_On | State_NoChange);
        const bool hovered = (option->state & State_MouseOver) && (option->state & State_Enabled);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the outline within the
        // rectangle and on whole pixels. A 16 x 16 rectangle at the origin becomes a box from 0.5
        // to 15.5, 15 wide.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Colours are looked up without naming a group, so the option's current group decides. In
        // the disabled group palette() sets Highlight to the hover token and HighlightedText to
        // the faint one, which greys a ticked box with no special case here. Mid is the strong
        // border token.
        painter->setPen(QPen(on || hovered ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), 1.0));
        painter->setBrush(on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        painter->drawRoundedRect(box, 3, 3);
        if (on) {
            // The mark grows with the box but stays at least 1.5 thick: a box 15 wide gets 1.875,
            // and one narrower than 12 gets the minimum.
            QPen mark(pal.color(QPalette::HighlightedText), std::max(1.5, box.width() / 8));
            mark.setCapStyle(Qt::RoundCap);
            mark.setJoinStyle(Qt::RoundJoin);
            painter->setPen(mark);
            // drawPath also fills an open path, as if its ends were joined; with no brush only the
            // stroke is drawn.
            painter->setBrush(Qt::NoBrush);
            const double w = box.width();
            const double h = box.height();
            QPainterPath path;
            // A partial tick is a horizontal dash. In a box 15 wide starting at 0.5 it runs from x
            // = 4.55 to 11.45.
            if (option->state & State_NoChange) {
                path.moveTo(box.left() + w * 0.27, box.center().y());
                path.lineTo(box.right() - w * 0.27, box.center().y());
            } else {
                // The tick's three points are fractions of the box, so it scales. In a 15 x 15 box
                // starting at 0.5 they are (4.1, 8.3), (6.8, 11.0) and (11.9, 5.3).
                path.moveTo(box.left() + w * 0.24, box.top() + h * 0.52);
                path.lineTo(box.left() + w * 0.42, box.top() + h * 0.70);
                path.lineTo(box.left() + w * 0.76, box.top() + h * 0.32);
            }
            painter->drawPath(path);
        }
        // Pairs with the save above; the early returns come before it, so the painter's state
        // stays balanced on every path.
        painter->restore();
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        // Must agree with the 6px in scrollBarRules, which sets the same thickness for bars drawn
        // by the style sheet.
        case PM_ScrollBarExtent: return 6;
        case PM_SmallIconSize:
        case PM_ButtonIconSize:
        case PM_ToolBarIconSize: return 16;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// Gives #rrggbb and drops the alpha channel, so it suits opaque colours only: pageShadow() would
// come out as solid black.
QString css(const QColor& color)
{
    return color.name(QColor::HexRgb);
}


// The style sheet, group by group.
QString overlayRules(const ThemeColors& c)
{
    QString s;
    // Tooltips and snack bars: text-on-surface background, reversed text.
    s += QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: 6px; "
                        "padding: 4px 8px; font-size: 11.5px; font-weight: 500; }\n")
             .arg(css(c.onSurface), css(c.tooltipText));
    s += QStringLiteral("QFrame[snackBar=\"true\"] { background-color: %1; border-radius: 8px; max-width: 420px; }\n"
                        "QFrame[snackBar=\"true\"] QLabel { color: %2; font-size: 13px; font-weight: 500; }\n")
             .arg(css(c.onSurface), css(c.tooltipText));
    return s;
}

// The rules select on dynamic properties (buttonKind, segment). Qt evaluates these when it
// polishes a widget, so a property changed later takes effect only once the widget is polished
// again.
QString buttonRules(const ThemeColors& c, const AppTokens& t)
{
    QString s;
    // Buttons: outlined by default (the neutral look of a dialog's own
    // buttons; focus shows as a muted outline, so that the focused first
    // button of a dialog does not pass for the primary one), filled in the
    // primary colour and text-only by property. A
    // global filled rule would paint every push button, tiles included, as
    // the one primary action.
    s += QStringLiteral("QPushButton { border-radius: 8px; min-height: 34px; padding: 0px 14px; font-size: 13px; "
                        "font-weight: 500; background-color: transparent; color: %1; border: 1px solid %2; }\n"
                        "QPushButton:hover { background-color: %3; }\n"
                        "QPushButton:focus { border-color: %4; }\n"
                        "QPushButton:disabled { color: %5; border-color: %6; background-color: transparent; }\n")
             .arg(css(c.onSurface), css(t.borderStrong), css(t.hover), css(t.muted), css(t.faint), css(t.border));
    // An attribute and a pseudo-state weigh the same in a selector, so this plain filled rule ties
    // with QPushButton:hover, :focus and :disabled above and wins by coming later. That is why it
    // stands after them and why filled buttons need hover and disabled rules of their own. In the
    // light theme the hover colour is #315dd5 moved a tenth towards white, #466dd9, and the
    // disabled fill is #e2e3e5.
    s += QStringLiteral("QPushButton[buttonKind=\"filled\"] { background-color: %1; color: %2; border: none; }\n"
                        "QPushButton[buttonKind=\"filled\"]:hover { background-color: %3; }\n"
                        "QPushButton[buttonKind=\"filled\"]:disabled { background-color: %4; color: %5; }\n")
             // Disabled: the text colour at 12 % over the surface, its label at
             // 38 %, so the button still reads as one in the light theme too.
             .arg(css(c.primary), css(c.onPrimary), css(lerpColor(c.primary, c.onPrimary, 0.1)),
                  css(lerpColor(c.surface, c.onSurface, 0.12)), css(lerpColor(c.surface, c.onSurface, 0.38)));
    // Having no border, a text button shows keyboard focus with the hover background instead. It
    // sets no text colour, so the general rules still supply the normal and the disabled one.
    s += QStringLiteral("QPushButton[buttonKind=\"text\"] { background-color: transparent; border: none; }\n"
                        "QPushButton[buttonKind=\"text\"]:hover, QPushButton[buttonKind=\"text\"]:focus "
                        "{ background-color: %1; }\n")
             .arg(css(t.hover));
    // Segmented buttons: checkable buttons marked as segments.
    s += QStringLiteral("QPushButton[segment=\"true\"] { background-color: transparent; color: %1; "
                        "border: 1px solid %2; font-size: 12.5px; font-weight: 500; }\n"
                        "QPushButton[segment=\"true\"]:checked { background-color: %3; color: %4; }\n")
             .arg(css(t.muted), css(t.border), css(t.hover), css(c.onSurface));
    return s;
}

// The readOnly selectors match the widget's own property at polish time, so a text view switched
// to editable later needs another polish to look like a field.
QString fieldRules(const ThemeColors& c, const AppTokens& t)
{
    QString s;
    // Icon buttons are the view kit's ToolbarButton, which paints itself: no
    // rule here forces every QToolButton (tab-bar scrollers and the like) to 32 x 32.
    // Input fields: dense, filled with surface, border at rest, primary when
    // focused. Read-only text views (markdown, logs) are not fields, and the
    // line edit inside a combo or spin box is drawn by its owner.
    s += QStringLiteral("QLineEdit, QTextEdit[readOnly=\"false\"], QPlainTextEdit[readOnly=\"false\"], QSpinBox, "
                        "QComboBox { background-color: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                        "padding: 4px 8px; font-size: 13px; }\n"
                        "QLineEdit:focus, QTextEdit[readOnly=\"false\"]:focus, QPlainTextEdit[readOnly=\"false\"]:focus, "
                        "QSpinBox:focus, QComboBox:focus { border: 1.2px solid %4; }\n"
                        "QComboBox QLineEdit, QAbstractSpinBox QLineEdit { border: none; padding: 0px; "
                        "background: transparent; }\n")
             .arg(css(c.surface), css(c.onSurface), css(t.border), css(c.primary));
    return s;
}

// These rules must follow fieldRules in the sheet. QTextEdit[dense="true"] weighs as much as
// QTextEdit[readOnly="false"], and the two :focus forms tie as well, so only the later position
// removes the fill and border. Without the repeated :focus selectors, a dense field would gain the
// primary border on focus.
QString editorFieldRules(const ThemeColors& c, const AppTokens& t, const TextTheme& textTheme)
{
    QString s;
    // Document-editor fields: the dense kind has no fill and no border in any
    // state and 6 px inside; a field's text style, weight and colour come by
    // name, so that fields in long editor lists need no style sheet of their own.
    s += QStringLiteral("QLineEdit[dense=\"true\"], QTextEdit[dense=\"true\"], QLineEdit[dense=\"true\"]:focus, "
                        "QTextEdit[dense=\"true\"]:focus { background: transparent; border: none; padding: 6px; }\n");
    // The names are the values a widget puts in its fieldStyle property; displaySmall has none.
    // The pointers refer to the caller's text theme and are used only within this call.
    const std::pair<const char*, const TextStyle*> fieldStyles[] = {
        {"headlineSmall", &textTheme.headlineSmall}, {"titleLarge", &textTheme.titleLarge},
        {"titleMedium", &textTheme.titleMedium},     {"titleSmall", &textTheme.titleSmall},
        {"bodyLarge", &textTheme.bodyLarge},         {"bodyMedium", &textTheme.bodyMedium},
        {"bodySmall", &textTheme.bodySmall},         {"labelLarge", &textTheme.labelLarge},
        {"labelMedium", &textTheme.labelMedium},     {"labelSmall", &textTheme.labelSmall}};
    // For example, titleLarge becomes font-size 18px and font-weight 600. A style with no weight
    // is written as 400, and one with no valid colour takes the surface text colour. Line height
    // and letter spacing are not carried over.
    for (const auto& [name, style] : fieldStyles)
        s += QStringLiteral("QLineEdit[fieldStyle=\"%1\"], QTextEdit[fieldStyle=\"%1\"] { font-size: %2px; "
                            "font-weight: %3; color: %4; }\n")
                 .arg(QLatin1String(name), QString::number(style->size), QString::number(style->weight.value_or(400)),
                      css(style->color.isValid() ? style->color : c.onSurface));
    // Placed after the styles because the selectors weigh the same: a fieldWeight then overrides
    // the weight that came with a fieldStyle. A single arg call fills all three %1 markers.
    for (const int weight : {500, 600})
        s += QStringLiteral("QLineEdit[fieldWeight=\"%1\"], QTextEdit[fieldWeight=\"%1\"] { font-weight: %1; }\n")
                 .arg(weight);
    // Last for the same reason. The "text" value returns a field to the normal colour when its
    // style, such as bodySmall, brings the muted one.
    s += QStringLiteral("QLineEdit[fieldColor=\"success\"], QTextEdit[fieldColor=\"success\"] { color: %1; }\n"
                        "QLineEdit[fieldColor=\"text\"], QTextEdit[fieldColor=\"text\"] { color: %2; }\n")
             .arg(css(t.success), css(c.onSurface));
    return s;
}

// The itemHeight rule wins over the general QMenu::item padding although it comes first, because
// its extra attribute makes it more specific.
QString surfaceRules(const ThemeColors& c, const AppTokens& t)
{
    QString s;
    // The editor's menus: entries 36 high.
    s += QStringLiteral("QMenu[itemHeight=\"36\"]::item { padding: 9px 14px; }\n");
    // Cards and dividers.
    s += QStringLiteral("QFrame[card=\"true\"] { background-color: %1; border: 1px solid %2; border-radius: 12px; }\n"
                        "QFrame[divider=\"true\"] { background-color: %2; border: none; min-height: 1px; "
                        "max-height: 1px; }\n")
             .arg(css(c.surface), css(t.border));
    // Menus and dialogs.
    s += QStringLiteral("QMenu { background-color: %1; border: 1px solid %2; border-radius: 8px; padding: 4px; }\n"
                        "QMenu::item { color: %3; font-size: 13px; font-weight: 400; padding: 6px 12px; "
                        "border-radius: 6px; }\n"
                        "QMenu::item:selected { background-color: %4; }\n"
                        "QMenu::separator { height: 1px; background-color: %2; margin: 4px 0px; }\n"
                        "QDialog { background-color: %1; border-radius: 12px; }\n")
             .arg(css(c.surface), css(t.border), css(c.onSurface), css(t.hover));
    return s;
}

// The radius of 3 is half the thickness, which makes the thumb's ends round; change both together.
// The 24px minimum keeps the thumb large enough to grab in long documents.
QString scrollBarRules(const AppTokens& t)
{
    QString s;
    // Scrollbars: 6 thick, round thumbs, no arrows.
    s += QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 0px; }\n"
                        "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0px; }\n"
                        "QScrollBar::handle { background-color: %1; border-radius: 3px; min-height: 24px; "
                        "min-width: 24px; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(css(t.borderStrong));
    return s;
}
} // namespace

double interLetterSpacing(double size)
{
    return size >= 18 ? -0.3 : -0.05;
}

// Positional, in the field order of AppTokens, as in dark(): a field moved or inserted in the
// struct needs the same change in both lists and in lerp.
const AppTokens& AppTokens::light()
{
    static const AppTokens tokens{rgb(0xF1F3F6), rgb(0xF9FAFB), rgb(0xE6E8EC), rgb(0xD5D9E0),
                                  rgb(0xF1F3F7), rgb(0x5F6B7A), rgb(0x637080), rgb(0x087BA8),
                                  rgb(0x237F4A), rgb(0x9B5B08), rgb(0xDC2626), rgb(0xF7F8FA)};
    return tokens;
}

const AppTokens& AppTokens::dark()
{
    static const AppTokens tokens{rgb(0x090A0A), rgb(0x191A1A), rgb(0x282A2A), rgb(0x3A3C3B),
                                  rgb(0x232525), rgb(0xA4A8A7), rgb(0x969C99), rgb(0x65C8F0),
                                  rgb(0x34D399), rgb(0xE7A94B), rgb(0xF87171), rgb(0x101111)};
    return tokens;
}

// The reference points into the controller, which apply() overwrites in place: a kept reference
// sees the next theme, a copied colour does not. Before the first apply() it yields the light
// theme.
const AppTokens& AppTokens::of()
{
    return ThemeController::instance().current().tokens;
}

AppTokens AppTokens::lerp(const AppTokens* other, double t) const
{
    if (!other)
        return *this;
    const AppTokens& b = *other;
    return {lerpColor(canvas, b.canvas, t),   lerpColor(panel, b.panel, t),
            lerpColor(border, b.border, t),   lerpColor(borderStrong, b.borderStrong, t),
            lerpColor(hover, b.hover, t),     lerpColor(muted, b.muted, t),
            lerpColor(faint, b.faint, t),     lerpColor(info, b.info, t),
            lerpColor(success, b.success, t), lerpColor(warning, b.warning, t),
            lerpColor(danger, b.danger, t),   lerpColor(codeBackground, b.codeBackground, t)};
}

// A QFont holds neither line height nor colour, so whoever lays out the text must apply those from
// the style.
QFont TextStyle::font() const
{
    QFont font;
    font.setFamilies(families);
    // Sizes are logical pixels; Qt's pixel size is whole, the point size is
    // not (72 points = 96 logical pixels).
    font.setPointSizeF(size * 72.0 / 96.0);
    if (weight)
        font.setWeight(static_cast<QFont::Weight>(*weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// Families cannot be blended and switch at the halfway point. Letter spacing is interpolated
// between the two ends rather than recomputed from the new size, so it does not jump when the size
// crosses 18.
TextStyle TextStyle::lerp(const TextStyle& other, double t) const
{
    return TextStyle{t < 0.5 ? families : other.families,
                     lerpNumber(size, other.size, t),
                     lerpOptional(weight, other.weight, t),
                     lerpOptional(lineHeight, other.lineHeight, t),
                     lerpColor(color, other.color, t),
                     lerpNumber(letterSpacing, other.letterSpacing, t)};
}

const AppText& AppText::of()
{
    return ThemeController::instance().current().text;
}

const TextTheme& TextTheme::of()
{
    return ThemeController::instance().current().textTheme;
}

const ThemeColors& ThemeColors::of()
{
    return ThemeController::instance().current().colors;
}

AppText AppText::lerp(const AppText* other, double t) const
{
    if (!other)
        return *this;
    return {prose.lerp(other->prose, t),         navLabel.lerp(other->navLabel, t),
            mono.lerp(other->mono, t),           monoSmall.lerp(other->monoSmall, t),
            keyHint.lerp(other->keyHint, t),     badge.lerp(other->badge, t),
            math.lerp(other->math, t)};
}

// Must not call any of the of() accessors: the controller's constructor runs this through light(),
// and they would re-enter instance() while its static object is still being built.
AppThemeData AppTheme::build(Brightness brightness)
{
    AppThemeData theme;
    theme.brightness = brightness;
    theme.colors = colorsFor(brightness);
    theme.tokens = brightness == Brightness::dark ? AppTokens::dark() : AppTokens::light();
    const QColor text = theme.colors.onSurface;
    const QColor muted = theme.tokens.muted;
    const QColor faint = theme.tokens.faint;

    // Positional, in the field order of AppText: prose, navLabel, mono, monoSmall, keyHint, badge,
    // math.
    theme.text = AppText{
        inter(15, 400, 1.5, text),
        inter(13.5, 400, std::nullopt, text),
        mono(12.5, text),
        mono(10.5, faint),
        inter(10.5, 500, std::nullopt, faint),
        inter(10, 700, std::nullopt, text),
        inter(16, 400, std::nullopt, text),
    };
    // Also positional, from displaySmall to labelSmall. bodyMedium, the 13 px entry with line
    // height 1.45, becomes the application font in apply().
    theme.textTheme = TextTheme{
        inter(28, 700, std::nullopt, text), inter(22, 600, std::nullopt, text), inter(18, 600, std::nullopt, text),
        inter(14, 600, std::nullopt, text), inter(13, 600, std::nullopt, text), inter(14, 400, 1.5, text),
        inter(13, 400, 1.45, text),         inter(12, 400, 1.4, muted),         inter(13, 500, std::nullopt, text),
        inter(12, 500, std::nullopt, text), inter(11, 500, std::nullopt, muted),
    };
    return theme;
}

QColor AppTheme::pageShadow()
{
    return QColor::fromRgbF(0, 0, 0, 0.08f);
}

Brightness AppTheme::brightnessFor(QStringView themeMode, bool systemDark)
{
    // The comparison is exact and case-sensitive, so "Dark" or an empty string follows the system.
    if (themeMode == u"light")
        return Brightness::light;
    if (themeMode == u"dark")
        return Brightness::dark;
    return systemDark ? Brightness::dark : Brightness::light;
}

QPalette AppThemeData::palette() const
{
    const ThemeColors& c = colors;
    const AppTokens& t = tokens;
    QPalette palette;
    // Each role is set for all three groups, so none keeps a Qt default that belongs to the other
    // brightness. Inactive equals Active, so a selection does not change colour when its window
    // loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? t.faint : c.onSurface;
        palette.setColor(group, QPalette::Window, c.surface);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, c.surface);
        palette.setColor(group, QPalette::AlternateBase, t.panel);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, c.surface);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::ToolTipBase, c.onSurface);
        palette.setColor(group, QPalette::ToolTipText, c.tooltipText);
        palette.setColor(group, QPalette::PlaceholderText, t.faint);
        palette.setColor(group, QPalette::Highlight, disabled ? t.hover : c.primary);
        palette.setColor(group, QPalette::HighlightedText, disabled ? t.faint : c.onPrimary);
        palette.setColor(group, QPalette::Link, c.primary);
        palette.setColor(group, QPalette::LinkVisited, c.primary);
        palette.setColor(group, QPalette::BrightText, t.danger);
        palette.setColor(group, QPalette::Light, t.hover);
        palette.setColor(group, QPalette::Midlight, t.border);
        // AppStyle::drawPrimitive outlines unticked check boxes with this role.
        palette.setColor(group, QPalette::Mid, t.borderStrong);
        palette.setColor(group, QPalette::Dark, t.borderStrong);
        palette.setColor(group, QPalette::Shadow, AppTheme::pageShadow());
    }
    return palette;
}

// The order matters where selectors weigh the same: editorFieldRules has to come after fieldRules
// to override it.
QString AppThemeData::styleSheet() const
{
    return overlayRules(colors) + buttonRules(colors, tokens) + fieldRules(colors, tokens) +
           editorFieldRules(colors, tokens, textTheme) + surfaceRules(colors, tokens) + scrollBarRules(tokens);
}

// Needs an existing application object, as the font database does. A face that fails is noted and
// the rest are still tried, so a false result may leave some weights registered.
bool loadInterFonts(const QString& assetsFolder)
{
    const QDir fonts(QDir(assetsFolder).filePath(QStringLiteral("fonts")));
    bool all = true;
    for (const auto* name : {"Inter-Regular.ttf", "Inter-Medium.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(fonts.filePath(QString::fromLatin1(name))) < 0)
            all = false;
    }
    return all;
}

QString iconFontFamily()
{
    return QStringLiteral("lucide");
}

bool loadIconFont(const QString& assetsFolder)
{
    const QDir fonts(QDir(assetsFolder).filePath(QStringLiteral("fonts")));
    const int id = QFontDatabase::addApplicationFont(fonts.filePath(QStringLiteral("lucide.ttf")));
    // A file that loads under another family name counts as a failure, since the icons are
    // requested by iconFontFamily(). The family lookup runs only for a valid id.
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(iconFontFamily());
}

// Starts with the light theme, so current() is complete before anything has been applied; nothing
// is installed on the application yet.
ThemeController::ThemeController() : current_(AppTheme::light()) {}

ThemeController& ThemeController::instance()
{
    static ThemeController controller;
    return controller;
}

void ThemeController::apply(const AppThemeData& theme)
{
    // Stored before anything is installed, because the calls below send change events to widgets,
    // and their handlers must already find the new theme through the of() accessors.
    current_ = theme;
    // With no QApplication, the theme is still stored and announced, and styled_ stays false so
    // that a later call installs the style.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The style does not depend on the theme, so it is installed once, ahead of the palette
        // and sheet. The application takes ownership of it.
        if (!styled_) {
            QApplication::setStyle(new AppStyle);
            styled_ = true;
        }
        QApplication::setPalette(theme.palette());
        app->setStyleSheet(theme.styleSheet());
        QApplication::setFont(theme.textTheme.bodyMedium.font());
    }
    // Sent last, so that slots find palette, style sheet and font in place. It is sent on every
    // call, even when the same theme is applied again.
    emit changed();
}

} // namespace quillory

namespace quillory {

void ThemeController::applyThemeMode(QStringView themeMode)
{
    // The system is asked on every call, also for a fixed mode, where brightnessFor ignores the
    // answer.
    apply(AppTheme::build(AppTheme::brightnessFor(themeMode, systemPrefersDark())));
}

} // namespace quillory
