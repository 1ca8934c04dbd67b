/*
 * Renders each small UI control off screen or in a throwaway window and compares its sizes, texts,
 * state and single pixels with values taken from the current theme. A typical test walks a table
 * of cases or both themes, builds the control, lets pending layout run, paints it over a known
 * backdrop and samples points chosen to hit the fill, the border or a glyph. Hover is simulated by
 * sending enter and leave events straight to the widget. The theme is switched before a control is
 * built, because the expected colours are looked up in the theme active at that moment. The
 * longest test sweeps a toolbar through every width, pixel by pixel, to find where it breaks into
 * two rows.
 */
#include "ui/common/doc_status_pill.h"
#include "ui/common/elided_label.h"
#include "ui/common/empty_state.h"
#include "ui/common/flow_layout.h"
#include "ui/common/hover_builder.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/key_hint.h"
#include "ui/common/outlined_box.h"
#include "ui/common/panel_toolbar.h"
#include "ui/common/pill.h"
#include "ui/common/skeleton.h"
#include "ui/common/template_tile.h"
#include "ui/common/toolbar_button.h"

#include "fit_checks.h"
#include "ui_common_fixture.h"

#include <QEnterEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::blend;
using testing::near;
using testing::paintedOver;
using testing::UiTest;
using testing::useTheme;

const Brightness themes[] = {Brightness::light, Brightness::dark};

// Sends the enter event straight to the widget, so the result does not depend on where the real
// pointer is. sendEvent delivers synchronously: the hovered state can be checked as soon as this
// returns.
void hover(QWidget& widget)
{
    QEnterEvent enter(QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &enter);
}

// The counterpart of hover(): a plain leave event, also delivered before the call returns.
void unhover(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

// The pixel colour of a glyph's darkest (most inked) spot: where the glyph is drawn.
QColor inkedPixel(const QImage& image, const QColor& backdrop)
{
    // Distance is the sum of the three channel differences, so on a dark backdrop the lightest
    // pixel wins. On a white backdrop a pixel of (200, 200, 200) scores 3 * 55 = 165.
    QColor best = backdrop;
    // Below any real distance, so the first pixel is taken even if it equals the backdrop. Equal
    // distances keep the earlier pixel, and an empty image gives back the backdrop.
    int bestDistance = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - backdrop.red()) + std::abs(c.green() - backdrop.green()) +
                          std::abs(c.blue() - backdrop.blue());
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

// Whether `actual` lies on the way from `under` to `target`, at least half
// way: what an antialiased glyph of that colour leaves on that backdrop.
::testing::AssertionResult inkedTowards(const QColor& actual, const QColor& under, const QColor& target)
{
    // One share per colour channel: how far the pixel has moved from the backdrop to the target.
    // With 255 under, a target of 55 and an actual 105, it is -150 / -200 = 0.75. Channels where
    // the two colours differ by 24 or less are left out, as rounding would swamp the quotient.
    std::vector<double> shares;
    for (auto [a, u, t] : {std::tuple{actual.red(), under.red(), target.red()},
                           std::tuple{actual.green(), under.green(), target.green()},
                           std::tuple{actual.blue(), under.blue(), target.blue()}})
        if (std::abs(t - u) > 24)
            shares.push_back(double(a - u) / double(t - u));
    // With no channel left, backdrop and target are too alike to tell apart, and the check fails
    // instead of passing on no evidence.
    bool ok = !shares.empty();
    // A share may overshoot to 1.06 to allow for rounding. The shares must also agree within 0.1,
    // because antialiasing mixes the channels in one proportion; a different hue would move them
    // unevenly.
    for (double share : shares)
        ok = ok && share >= 0.5 && share <= 1.06 && std::abs(share - shares.front()) < 0.1;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is no ink of "
                                         << target.name().toStdString() << " on " << under.name().toStdString();
}

TEST_F(UiTest, ToolbarButtonStatesInBothThemes)
{
    // One button state with the colours it should show. A false action means no press handler is
    // passed, which is what disables the button.
    struct Case {
        const char* name;
        bool action;
        bool selected;
        bool hovered;
        // What fills the square; none: the backdrop shows through.
        std::optional<ColorRole> fill;
        // The glyph's role at full strength; for a disabled button the expected colour is faded
        // from it further down.
        ColorRole glyph;
    };
    const Case cases[] = {
        {"enabled", true, false, false, std::nullopt, ColorRole::muted},
        {"hovered", true, false, true, ColorRole::hover, ColorRole::muted},
        {"selected", true, true, false, ColorRole::hover, ColorRole::text},
        {"disabled", false, false, false, std::nullopt, ColorRole::muted},
        {"disabled and hovered", false, false, true, std::nullopt, ColorRole::muted},
    };
    for (Brightness theme : themes) {
        useTheme(theme);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(testing::themeName(theme)) + " " + c.name);
            // Declared ahead of the button because the press handler captures it by reference.
            int presses = 0;
            ToolbarButton button({.icon = icons::plus,
                                  .tooltip = QStringLiteral("Apri una scheda"),
                                  .onPressed = c.action ? std::function<void()>([&] { ++presses; }) : nullptr,
                                  .selected = c.selected,
                                  .size = 28});
            button.show();
            if (c.hovered)
                hover(button);
            // There is no separate enabled flag in the props: the presence of a handler decides.
            EXPECT_EQ(button.isEnabled(), c.action);
            EXPECT_EQ(button.size(), QSize(28, 28));
            EXPECT_EQ(button.glyphSize(), 14);
            const QColor backdrop = colorOf(ColorRole::surface);
            const QImage image = paintedOver(button, backdrop);
            // A corner-near point inside the rounded square, clear of the glyph.
            const QColor corner = image.pixelColor(5, 5);
            // A hovered but disabled button has no fill in the table, so here its corner must
            // still show the backdrop.
            EXPECT_TRUE(near(corner, c.fill ? colorOf(*c.fill) : backdrop));
            QColor glyph = colorOf(c.glyph);
            // The glyph is antialiased against what lies directly beneath it, so a filled button
            // is measured against its fill and not the surface.
            const QColor underGlyph = c.fill ? colorOf(*c.fill) : backdrop;
            // Disabled glyphs are drawn at 38 % opacity, so the expected colour is 0.38 of the
            // glyph colour mixed over what lies below.
            const QColor expected = c.action ? glyph : blend(glyph, 0.38, underGlyph);
            EXPECT_TRUE(inkedTowards(inkedPixel(image, underGlyph), underGlyph, expected));
            // A disabled button must swallow the click, which leaves the count at 0; an enabled
            // one counts exactly one press.
            QTest::mouseClick(&button, Qt::LeftButton);
            EXPECT_EQ(presses, c.action ? 1 : 0);
        }
    }
}

TEST_F(UiTest, ToolbarButtonSizesAndTooltips)
{
    ToolbarButton plain({.icon = icons::undo, .tooltip = QStringLiteral("Annulla"), .onPressed = [] {}});
    EXPECT_EQ(plain.size(), QSize(32, 32)) << "the default icon-button size";
    EXPECT_EQ(plain.glyphSize(), 16);
    EXPECT_EQ(plain.toolTip(), "Annulla");
    // The glyph is half the square: 24 gives 12, 26 gives 13 and 28 gives 14. Equal minimum and
    // maximum sizes mean a layout can neither stretch nor squeeze the button.
    for (int size : {24, 26, 28}) {
        ToolbarButton sized({.icon = icons::undo, .tooltip = QStringLiteral("x"), .size = size});
        EXPECT_EQ(sized.minimumSize(), QSize(size, size));
        EXPECT_EQ(sized.maximumSize(), QSize(size, size));
        EXPECT_EQ(sized.glyphSize(), size / 2);
    }
    // Built with a shortcut but no handler, to show that the tooltip gets its key suffix even
    // while the button is disabled.
    ToolbarButton withKeys({.icon = icons::redo, .tooltip = QStringLiteral("Ripeti la modifica"),
                            .shortcut = AppShortcut::redo});
    // The suffix is two spaces, a middle dot, two spaces and the key names. The literal goes
    // through fromUtf8 because the dot is not ASCII.
    EXPECT_EQ(withKeys.toolTip(), QString::fromUtf8("Ripeti la modifica  \u00B7  Ctrl Shift Z"));
    EXPECT_FALSE(withKeys.isEnabled()) << "no action: disabled";
    // New props replace the old ones.
    withKeys.setProps({.icon = icons::redo, .tooltip = QStringLiteral("Nuova conversazione"),
                       .shortcut = AppShortcut::newChat, .onPressed = [] {}});
    // Both the text and the keys must change, and the new handler enables the button that was
    // disabled before.
    EXPECT_EQ(withKeys.toolTip(), QString::fromUtf8("Nuova conversazione  \u00B7  Ctrl N"));
    EXPECT_TRUE(withKeys.isEnabled());
}

TEST_F(UiTest, PillLeadsWithSpinnerOrIconAndPaintsItsBox)
{
    // A set of props and the leading element the pill should pick for them; the spinner takes
    // precedence over an icon.
    struct Case {
        const char* name;
        Pill::Props props;
        Pill::Lead lead;
    };
    const Case cases[] = {
        {"plain", {.label = QStringLiteral("Bozza")}, Pill::Lead::none},
        {"icon", {.label = QStringLiteral("Bozza"), .icon = icons::check}, Pill::Lead::icon},
        {"busy with an icon shows only the spinner", {.label = QStringLiteral("Bozza"), .icon = icons::check, .busy = true},
         Pill::Lead::spinner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pill pill(c.props);
        EXPECT_EQ(pill.lead(), c.lead);
        EXPECT_EQ(pill.text(), "Bozza");
    }
    for (Brightness theme : themes) {
        useTheme(theme);
        SCOPED_TRACE(testing::themeName(theme));
        const QColor surface = colorOf(ColorRole::surface);
        // Default colour: muted, filled at 10 %.
        Pill filled({.label = QStringLiteral("Bozza")});
        // The pill is in no layout, so it is given its preferred size by hand before it is painted
        // and measured.
        filled.resize(filled.sizeHint());
        EXPECT_EQ(filled.color(), colorOf(ColorRole::muted));
        QImage image = paintedOver(filled, surface);
        // Half way along and one pixel down, the sample sits in the fill, away from the rounded
        // ends and above the label.
        EXPECT_TRUE(near(image.pixelColor(filled.width() / 2, 1), blend(colorOf(ColorRole::muted), 0.1, surface)));
        // Outlined: the surface inside a border-coloured line.
        Pill outlined({.label = QStringLiteral("Anteprima non aggiornata"), .color = ColorRole::warning,
                       .icon = icons::alertTriangle, .outlined = true});
        outlined.resize(outlined.sizeHint());
        // The backdrop here is the canvas, so finding the surface colour inside shows that the
        // pill paints its own background.
        image = paintedOver(outlined, colorOf(ColorRole::canvas));
        // The wide tolerance of 30 allows for a thin line blended with its neighbours by
        // antialiasing.
        EXPECT_TRUE(near(image.pixelColor(outlined.width() / 2, 0), colorOf(ColorRole::border), 30));
        EXPECT_TRUE(near(image.pixelColor(outlined.width() / 2, 2), surface));
        // The label is drawn in the pill's colour.
        const QColor ink = inkedPixel(image.copy(image.width() - 30, 0, 25, image.height()), surface);
        EXPECT_TRUE(near(ink, colorOf(ColorRole::warning), 40));
    }
}

TEST_F(UiTest, DocStatusPillNamesAndColoursEachStatus)
{
    // A status, its label in both languages and the role that colours it.
    struct Case {
        DocumentStatus status;
        const char* italian;
        const char* english;
        ColorRole color;
    };
    const Case cases[] = {
        {DocumentStatus::draft, "Bozza", "Draft", ColorRole::muted},
        {DocumentStatus::review, "In revisione", "In review", ColorRole::warning},
        {DocumentStatus::approved, "Approvato", "Approved", ColorRole::success},
    };
    for (const Case& c : cases) {
        DocStatusPill pill(c.status, *testing::italian());
        EXPECT_EQ(pill.text(), c.italian);
        EXPECT_EQ(pill.color(), colorOf(c.color));
        EXPECT_EQ(pill.lead(), Pill::Lead::none);
        EXPECT_FALSE(pill.props().outlined);
        // The same pill is given the other language, so the text must be recomputed on setStatus
        // and not kept from construction.
        pill.setStatus(c.status, *testing::english());
        EXPECT_EQ(pill.text(), c.english);
        // The static lookup has to agree with the colour the pill itself shows.
        EXPECT_EQ(DocStatusPill::colorOf(c.status), c.color);
    }
}

TEST_F(UiTest, KeyHintUsesTheKeyHintStyleInABorderedBox)
{
    KeyHint hint(QStringLiteral("Ctrl Shift N"));
    hint.resize(hint.sizeHint());
    const TextStyle& style = AppText::of().keyHint;
    EXPECT_DOUBLE_EQ(style.size, 10.5);
    EXPECT_EQ(style.weight, 500);
    EXPECT_EQ(hint.text(), "Ctrl Shift N");
    const QImage image = paintedOver(hint, colorOf(ColorRole::surface));
    // The middle of the top edge and the middle of the left edge are sampled, since the corners
    // may be rounded away from the border.
    EXPECT_TRUE(near(image.pixelColor(hint.width() / 2, 0), colorOf(ColorRole::border), 30));
    EXPECT_TRUE(near(image.pixelColor(0, hint.height() / 2), colorOf(ColorRole::border), 30));
}

TEST_F(UiTest, OutlinedBoxPadsItsChildAndPaintsFillAndBorder)
{
    // The left and right padding of 12 and the top and bottom padding of 10 differ on purpose:
    // swapped axes would show up in the child's position.
    OutlinedBox box({.padding = QMargins(12, 10, 12, 10), .radius = 8, .fill = ColorRole::panel,
                     .border = ColorRole::danger});
    auto* child = new QWidget;
    child->setFixedSize(50, 20);
    box.setChild(child);
    box.resize(box.sizeHint());
    box.show();
    // Lets the pending layout run; before that the child's geometry is not final.
    QApplication::processEvents();
    EXPECT_EQ(child->geometry().topLeft(), QPoint(12, 10));
    // The child plus its padding: 50 + 12 + 12 = 74 wide and 20 + 10 + 10 = 40 high.
    EXPECT_EQ(box.size(), QSize(74, 40));
    QImage image = paintedOver(box, colorOf(ColorRole::surface));
    EXPECT_TRUE(near(image.pixelColor(box.width() / 2, 0), colorOf(ColorRole::danger), 30));
    // Four pixels in lies between the border and the child, which starts at 12, so the sample
    // shows the box's own fill.
    EXPECT_TRUE(near(image.pixelColor(4, box.height() / 2), colorOf(ColorRole::panel)));
    // Without a border colour: the border colour; without a fill: nothing inside.
    box.setProps({.radius = 4});
    image = paintedOver(box, colorOf(ColorRole::surface));
    EXPECT_TRUE(near(image.pixelColor(box.width() / 2, 0), colorOf(ColorRole::border), 30));
    EXPECT_TRUE(near(image.pixelColor(4, box.height() / 2), colorOf(ColorRole::surface)));
}

TEST_F(UiTest, PanelToolbarIs44HighAndLaysItsChildrenOutFromTheLeft)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new PanelToolbar(ColorRole::panel);
    column->addWidget(bar);
    // The stretch takes the leftover height, so the bar keeps its own height in a host 200 high.
    column->addStretch();
    auto* first = new ToolbarButton({.icon = icons::zoomIn, .tooltip = QStringLiteral("Ingrandisci"), .onPressed = [] {}});
    auto* second = new Pill({.label = QStringLiteral("100%")});
    bar->addWidget(first);
    bar->addWidget(second);
    host.resize(400, 200);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(bar->height(), 44);
    EXPECT_LT(first->x(), second->x());
    EXPECT_LT(second->geometry().right(), 200) << "laid out from the left";
    // QRectF is used because QRect::center() works on inclusive integer edges. A 32 high button at
    // y = 6 has its QRectF centre at 6 + 16 = 22, while QRect would report 21.
    EXPECT_EQ(QRectF(first->geometry()).center().y(), 22);
    const QImage image = paintedOver(*bar, colorOf(ColorRole::surface));
    // A point near the top right corner, far from the controls gathered at the left, shows the
    // bar's background alone.
    EXPECT_TRUE(near(image.pixelColor(bar->width() - 3, 3), colorOf(ColorRole::panel)));
    // Without a background role the bar paints nothing, and the backdrop comes through at the same
    // point.
    bar->setBackground(std::nullopt);
    EXPECT_TRUE(near(paintedOver(*bar, colorOf(ColorRole::surface)).pixelColor(bar->width() - 3, 3),
                     colorOf(ColorRole::surface)));
}

// A bar as the preview's: a fixed control, a title that may give way down
// to its least width, then after the wrap point two fixed buttons; below it
// the strip that follows the bar in a tab.
struct WrappingBar {
    // Used both to set the title's minimum width and to work out the expected one-row width, so
    // the two cannot drift apart.
    static constexpr int leastTitle = 80;

    // Held by value while the other widgets are created without a parent. The constructor puts the
    // bar and the strip into the host's layout, which makes them its children and ties their
    // lifetime to it.
    QWidget host;
    PanelToolbar* bar = new PanelToolbar;
    QPushButton* mode = new QPushButton(QStringLiteral("Anteprima"));
    ElidedLabel* title = new ElidedLabel(QStringLiteral("Scheda di presentazione del prodotto"),
                                         TextTheme::of().labelLarge.font());
    ToolbarButton* undo = new ToolbarButton({.icon = icons::undo, .onPressed = [] {}});
    QPushButton* exportButton = new QPushButton(QStringLiteral("Esporta"));
    QWidget* strip = new QWidget;

    WrappingBar()
    {
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(bar);
        // Object names let a failed check say which widget it is about.
        strip->setObjectName(QStringLiteral("strip"));
        strip->setFixedHeight(30);
        column->addWidget(strip);
        column->addStretch(1);
        mode->setObjectName(QStringLiteral("mode"));
        exportButton->setObjectName(QStringLiteral("export"));
        undo->setObjectName(QStringLiteral("undo"));
        title->setObjectName(QStringLiteral("title"));
        // Fixed policies keep the two push buttons at their size hints, so the title is the part
        // that absorbs a change of width.
        for (QPushButton* b : {mode, exportButton})
            b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        title->setMaxLines(1);
        // The title grows into free room and may shrink to its minimum; its stretch factor of 1
        // below gives it the spare width.
        title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        title->setMinimumWidth(leastTitle);
        bar->addWidget(mode);
        bar->addSpacing(10);
        bar->addWidget(title, 1);
        // In one row this is an extra gap of 8. When the bar wraps, the controls added after it
        // move to the second row.
        bar->addWrapPoint(8);
        bar->addWidget(undo);
        bar->addSpacing(4);
        bar->addWidget(exportButton);
    }

    // Resizes the host and runs the event loop three times: a layout pass may change the bar's
    // height and so post a further layout request, which one round could leave pending.
    void settle(int width)
    {
        host.resize(width, 300);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // A snapshot of the bar, its controls and the strip below, taken so that two layouts can be
    // compared as a whole.
    QList<QRect> places() const
    {
        return {bar->geometry(), mode->geometry(), title->geometry(), undo->geometry(), exportButton->geometry(),
                strip->geometry()};
    }
};

TEST_F(UiTest, PanelToolbarTakesASecondRowExactlyWhereOneRowCannotHoldItsControls)
{
    WrappingBar w;
    w.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.host));
    // The fixed controls, the title's least width, the gaps and the margins.
    const int oneRow = 12 + w.mode->sizeHint().width() + 10 + 6 + WrappingBar::leastTitle + 8 + 6 +
                       w.undo->sizeHint().width() + 6 + 4 + w.exportButton->sizeHint().width() + 12;
    EXPECT_EQ(w.bar->oneRowWidth(), oneRow);
    // The sweep below starts from this minimum, so it must be under the one-row width or the
    // wrapped form would not be visited.
    EXPECT_LT(w.host.minimumSizeHint().width(), oneRow) << "the bar lets its host be narrower than one row";
    // The second row as high as its tallest control and 4 px more, at least 38.
    const int wrappedHeight = PanelToolbar::barHeight +
                              std::max({PanelToolbar::secondRowHeight, w.undo->sizeHint().height() + 4,
                                        w.exportButton->sizeHint().height() + 4});
    EXPECT_EQ(w.bar->wrappedHeight(), wrappedHeight);

    int changes = 0;
    // Marks that there is no earlier width yet, so the first height is not counted as a change.
    int lastHeight = -1;
    for (int width = w.host.minimumSizeHint().width(); width <= 700; ++width) {
        SCOPED_TRACE(width);
        w.settle(width);
        const bool wrapped = width < oneRow;
        // ASSERT stops at the first wrong width, where EXPECT would repeat the same failure for
        // hundreds of them.
        ASSERT_EQ(w.bar->isWrapped(), wrapped);
        ASSERT_EQ(w.bar->height(), wrapped ? wrappedHeight : PanelToolbar::barHeight);
        ASSERT_EQ(w.bar->width(), width);
        // The comparison adds 1 when the height differs from that of the previous width, otherwise
        // 0.
        changes += lastHeight >= 0 && w.bar->height() != lastHeight;
        lastHeight = w.bar->height();
        // The helper returns a list of complaints; an empty one means nothing is out of place.
        ASSERT_EQ(testing::misplacedInToolbar(w.bar, w.strip), QStringList());
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{w.mode, w.undo, w.exportButton})
            ASSERT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        // The labels must stay whole: room is gained by wrapping, not by shortening a button's
        // text.
        ASSERT_EQ(w.mode->text(), QStringLiteral("Anteprima"));
        ASSERT_EQ(w.exportButton->text(), QStringLiteral("Esporta"));
        // The first row stays where one row stands; the second one's
        // buttons keep their order and gap at its right end.
        ASSERT_EQ(w.mode->y(), (PanelToolbar::barHeight - w.mode->height()) / 2);
        // QRect::right() is the last pixel inside, hence the + 1. At a width of 500 the button
        // must end at 488.
        ASSERT_EQ(w.exportButton->geometry().right() + 1, width - 12);
        // The explicit gap of 4 plus the regular 6, the same in both forms.
        ASSERT_EQ(w.exportButton->x() - w.undo->geometry().right() - 1, 4 + 6);
        if (wrapped) {
            ASSERT_GE(w.title->width(), WrappingBar::leastTitle);
            ASSERT_EQ(w.title->geometry().right() + 1, width - 12) << "the title takes the whole first row";
            // The 4 extra pixels stay below the controls. In a second row of 38 a button 32 high
            // sits (38 - 4 - 32) / 2 = 1 pixel under the first row.
            ASSERT_EQ(w.undo->y(), PanelToolbar::barHeight + (wrappedHeight - PanelToolbar::barHeight - 4 - w.undo->height()) / 2);
        } else {
            ASSERT_EQ(w.undo->x() - w.title->geometry().right() - 1, 8 + 6) << "the wrap point's gap";
            ASSERT_EQ(w.undo->y(), (PanelToolbar::barHeight - w.undo->height()) / 2);
        }
        // Laid out again at the same width, nothing moves.
        const QList<QRect> before = w.places();
        // Forces a new layout pass without a change of size. A bar whose form depended on its
        // previous height would flip or shift here.
        w.bar->updateGeometry();
        w.title->updateGeometry();
        w.settle(width);
        ASSERT_EQ(w.places(), before);
    }
    // The height changes between oneRow - 1 and oneRow and nowhere else, so the bar does not
    // flicker around the limit.
    EXPECT_EQ(changes, 1) << "one step, at one width";

    // Narrower, wider and narrower again: the same form each time.
    for (const int width : {oneRow - 1, oneRow, 360, 900, oneRow - 1}) {
        // The expected form follows from the width alone, whichever form the bar had before, so a
        // lag in either direction fails.
        w.settle(width);
        EXPECT_EQ(w.bar->isWrapped(), width < oneRow) << width;
    }
    // Resized while hidden, it shows the form of its new width.
    w.settle(700);
    w.host.hide();
    // This width calls for the other form than the one the bar had when it was hidden, so a stale
    // layout would be noticed after showing.
    w.settle(oneRow - 1);
    w.host.show();
    w.settle(oneRow - 1);
    EXPECT_TRUE(w.bar->isWrapped());
    EXPECT_EQ(w.bar->height(), wrappedHeight);
    EXPECT_EQ(testing::misplacedInToolbar(w.bar, w.strip), QStringList());
    // A part of the first row that grows asks for the second row at the same width.
    w.settle(oneRow);
    // Confirms the starting point: at exactly the one-row width the bar is still in one row with
    // nothing to spare.
    ASSERT_FALSE(w.bar->isWrapped());
    // The longer label raises the button's size hint and with it the one-row width, while the
    // bar's own width stays the same. No resize event helps here: the bar has to react to the
    // changed hint.
    w.mode->setText(QStringLiteral("Anteprima del documento"));
    w.settle(oneRow);
    EXPECT_TRUE(w.bar->isWrapped());
    EXPECT_EQ(w.bar->height(), wrappedHeight);
    EXPECT_EQ(testing::misplacedInToolbar(w.bar, w.strip), QStringList());
    // With the short label back the row fits again, so the second row must also be given up
    // without a resize.
    w.mode->setText(QStringLiteral("Anteprima"));
    w.settle(oneRow);
    EXPECT_FALSE(w.bar->isWrapped());
    EXPECT_EQ(w.bar->height(), PanelToolbar::barHeight);
    // A hidden control takes no room.
    w.undo->hide();
    // The button's width goes together with one gap of 6. The explicit gaps of 8 and 4 around it
    // remain.
    EXPECT_EQ(w.bar->oneRowWidth(), oneRow - w.undo->sizeHint().width() - 6);
}

TEST_F(UiTest, EmptyStateColumnWithAndWithoutActions)
{
    for (bool withActions : {false, true}) {
        SCOPED_TRACE(withActions ? "with actions" : "without actions");
        // Left empty in the first round, which is how an empty state without buttons is asked for.
        QList<QWidget*> actions;
        if (withActions)
            for (const char* label : {"Apri l'anteprima", "Libreria", "Registro"})
                actions << new QPushButton(QString::fromUtf8(label));
        EmptyState empty({.icon = icons::gitCompare,
                          .title = QStringLiteral("Ancora nessuna modifica"),
                          .message = QStringLiteral("Quando l'agente modifica un documento, qui trovi cosa è cambiato "
                                                    "pagina per pagina."),
                          .actions = actions});
        empty.resize(600, 400);
        empty.show();
        QApplication::processEvents();
        auto* box = empty.findChild<QWidget*>("EmptyStateIconBox");
        auto* icon = empty.findChild<IconGlyph*>("EmptyStateIcon");
        // Both lookups go by object name and give null if the name does not match; the assert ends
        // the test before either pointer is used.
        ASSERT_TRUE(box && icon);
        EXPECT_EQ(box->size(), QSize(42, 42));
        EXPECT_EQ(icon->glyphSize(), 20);
        EXPECT_EQ(icon->tint(), Tint(ColorRole::muted));
        // The icon's geometry is relative to the box, so it is compared with the box's rectangle
        // moved to the origin. Both centres use the same integer rounding: for 42 pixels it is 20.
        EXPECT_EQ(icon->geometry().center(), QRect(QPoint(), box->size()).center());
        auto* column = empty.findChild<QWidget*>("EmptyStateColumn");
        EXPECT_LE(column->width(), 360);
        // Half of the 600 wide window, with one pixel allowed for rounding.
        EXPECT_NEAR(column->geometry().center().x(), 300, 1) << "centred";
        EXPECT_EQ(empty.title()->font().pixelSize(), TextTheme::of().titleMedium.font().pixelSize());
        EXPECT_EQ(empty.title()->font().weight(), QFont::DemiBold);
        EXPECT_EQ(empty.message()->tint(), Tint(ColorRole::muted));
        EXPECT_GT(empty.message()->geometry().top(), empty.title()->geometry().bottom());
        // isVisible() is true only once the window itself is shown, which is why show() comes
        // first.
        EXPECT_EQ(empty.actions()->isVisible(), withActions);
        if (withActions) {
            // One wrapping row, 8 apart.
            const QRect a = actions[0]->geometry(), b = actions[1]->geometry();
            // The gap is measured only if the first two buttons share a line. If the row wrapped
            // between them, their horizontal distance says nothing.
            if (a.top() == b.top()) {
                EXPECT_EQ(b.left() - a.right() - 1, 8);
            }
            EXPECT_GT(empty.actions()->geometry().top(), empty.message()->geometry().bottom());
        }
    }
}

TEST_F(UiTest, HoverBuilderFollowsThePointer)
{
    // Records the argument of each builder call in order, so missing and repeated calls both show
    // up. It is declared before the region, whose callback refers to it.
    std::vector<bool> calls;
    auto* child = new QWidget;
    HoverBuilder region(child, [&](bool hovered) { calls.push_back(hovered); });
    EXPECT_EQ(calls, std::vector<bool>{false}) << "built once, not hovered";
    EXPECT_FALSE(region.isHovered());
    hover(region);
    EXPECT_TRUE(region.isHovered());
    unhover(region);
    // One call at construction, one on entering and one on leaving.
    EXPECT_EQ(calls, (std::vector<bool>{false, true, false}));
    // With no cursor set on the region, Qt uses the one of its parent.
    EXPECT_FALSE(region.testAttribute(Qt::WA_SetCursor)) << "the deferring cursor by default";
    // An empty callback is accepted, for a region that is wanted just for its cursor.
    HoverBuilder handle(new QWidget, {}, Qt::SplitHCursor);
    EXPECT_EQ(handle.cursor().shape(), Qt::SplitHCursor);
}

TEST_F(UiTest, SkeletonPulsesBetweenItsOpacitiesWithoutEnd)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* fixed = new Skeleton(120, 14, 4);
    auto* wide = new Skeleton(std::nullopt, 10, 3);
    layout->addWidget(fixed);
    layout->addWidget(wide);
    // The animation does not exist until the skeleton is shown, so the pointer has to be fetched
    // again afterwards.
    EXPECT_EQ(fixed->animation(), nullptr) << "made on first use";
    host.resize(300, 100);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(fixed->size(), QSize(120, 14));
    EXPECT_EQ(wide->height(), 10);
    // The host is 300 wide; the slack leaves room for the layout's margins, which depend on the
    // style.
    EXPECT_GT(wide->width(), 200) << "as wide as the parent allows";
    QVariantAnimation* pulse = fixed->animation();
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->duration(), 1100);
    EXPECT_EQ(pulse->startValue().toDouble(), 0.45);
    EXPECT_EQ(pulse->endValue().toDouble(), 1.0);
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Running);
    // Half way through the time the curve is half way up, and at a tenth of the time it is still
    // under 0.05, where a linear curve would give 0.1.
    EXPECT_NEAR(pulse->easingCurve().valueForProgress(0.5), 0.5, 0.01);
    EXPECT_LT(pulse->easingCurve().valueForProgress(0.1), 0.05) << "eases in";
    // At the end of a pass it turns round and keeps going.
    pulse->setCurrentTime(1100);
    // Reaching the end must reverse the running animation, not stop it, so that the opacity goes
    // back down from 1.0 without a jump.
    EXPECT_EQ(pulse->direction(), QAbstractAnimation::Backward);
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Running);
    pulse->setCurrentTime(0);
    EXPECT_EQ(pulse->direction(), QAbstractAnimation::Forward);
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Running);
    // Painted in the border colour.
    pulse->pause();
    // At 1100 ms the opacity is 1.0, so the centre pixel is the plain border colour; at any lower
    // opacity the surface would be mixed in.
    pulse->setCurrentTime(1100);
    const QImage image = paintedOver(*fixed, colorOf(ColorRole::surface));
    EXPECT_TRUE(near(image.pixelColor(60, 7), colorOf(ColorRole::border)));
    host.hide();
    EXPECT_NE(pulse->state(), QAbstractAnimation::Running) << "hidden, it rests";
}

class TemplateTileTest : public UiTest {};

TEST_F(TemplateTileTest, ShowsTitleDescriptionPageCountAndArrow)
{
    struct Case {
        int pages;
        const char* italian;
        const char* english;
    };
    // One page takes the singular; zero takes the plural in both languages, like four.
    const Case cases[] = {{1, "1 pagina", "1 page"}, {0, "0 pagine", "0 pages"}, {4, "4 pagine", "4 pages"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        const DocTemplate tpl{QStringLiteral("Parere legale"), QStringLiteral("Analisi e conclusioni"), c.pages,
                              0xFF4A7CFF, nullptr};
        // Two tiles from one template differ in their strings alone: the page count is translated,
        // while title and description come from the template as they are.
        TemplateTile it(tpl, [] {}, *testing::italian());
        TemplateTile en(tpl, [] {}, *testing::english());
        EXPECT_EQ(it.pages()->text(), c.italian);
        EXPECT_EQ(en.pages()->text(), c.english);
        EXPECT_EQ(it.title()->text(), "Parere legale");
        EXPECT_EQ(it.description()->text(), "Analisi e conclusioni");
        EXPECT_EQ(it.title()->font().pixelSize(), TextTheme::of().labelLarge.font().pixelSize());
        EXPECT_EQ(it.description()->font().pixelSize(), TextTheme::of().bodySmall.font().pixelSize());
        auto* arrow = it.findChild<IconGlyph*>("TemplateTileArrow");
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->glyphSize(), 14);
        EXPECT_EQ(arrow->tint(), Tint(ColorRole::faint));
        EXPECT_EQ(it.findChild<QWidget*>("TemplateTileSwatch")->size(), QSize(24, 32));
    }
}

TEST_F(TemplateTileTest, IsATransparentOutlinedTileInBothThemesNotAFilledButton)
{
    // The description is longer than a 380 wide host can show on one line, which the check for the
    // ellipsis relies on.
    const DocTemplate tpl{QStringLiteral("Contratto"), QStringLiteral("Una descrizione molto lunga che non entra "
                                                                      "nella riga e va tagliata con i puntini"),
                          3, 0xFFEC4899, nullptr};
    for (Brightness theme : themes) {
        useTheme(theme);
        SCOPED_TRACE(testing::themeName(theme));
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        // Starts again at 0 for each theme, so the final count covers just the one click and the
        // one key press.
        int taps = 0;
        auto* tile = new TemplateTile(tpl, [&] { ++taps; }, *testing::italian());
        layout->addWidget(tile);
        host.resize(380, 100);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QColor surface = colorOf(ColorRole::surface);
        QImage image = paintedOver(*tile, surface);
        // Nothing fills the tile at rest: the backdrop shows inside the outline.
        EXPECT_TRUE(near(image.pixelColor(tile->width() / 2, 3), surface));
        EXPECT_TRUE(near(image.pixelColor(tile->width() / 2, 0), colorOf(ColorRole::border), 30));
        // The swatch: accent line on top, 12 % accent below.
        auto* swatch = tile->findChild<QWidget*>("TemplateTileSwatch");
        // The image covers the whole tile, so the swatch's position is mapped to tile coordinates.
        // The swatch is 24 wide, which puts x = 12 at its middle.
        const QPoint s = swatch->mapTo(tile, QPoint(12, 0));
        // The same number as in the template, read as ARGB: the top byte FF makes it opaque.
        const QColor accent = QColor::fromRgba(0xFFEC4899);
        EXPECT_TRUE(near(image.pixelColor(s + QPoint(0, 1)), accent));
        // Sixteen down is half of the swatch's 32, well below the accent line.
        EXPECT_TRUE(near(image.pixelColor(s + QPoint(0, 16)), blend(accent, 0.12, surface)));
        // The description is cut with an ellipsis.
        EXPECT_TRUE(tile->description()->isElided());
        // Its title reads with enough contrast on the surface.
        const QColor title = colorOf(ColorRole::text);
        // Lightness runs from 0 to 255. The absolute difference serves both themes, whether the
        // text is darker or lighter than the surface.
        EXPECT_GT(std::abs(title.lightness() - surface.lightness()), 150);
        // Hover tints it.
        hover(*tile);
        // The earlier image is a snapshot from before the hover, so the tile has to be painted
        // again.
        image = paintedOver(*tile, surface);
        EXPECT_TRUE(near(image.pixelColor(tile->width() / 2, 3), colorOf(ColorRole::hover)));
        // A tap, and Space with the focus, run the action.
        QTest::mouseClick(tile, Qt::LeftButton);
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Space);
        EXPECT_EQ(taps, 2);
    }
}

TEST_F(UiTest, TheApplicationStyleSheetPaintsPushButtonsOutlinedUnlessMarkedFilled)
{
    for (Brightness theme : themes) {
        useTheme(theme);
        SCOPED_TRACE(testing::themeName(theme));
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* plain = new QPushButton(QStringLiteral("Annulla"));
        auto* filled = new QPushButton(QStringLiteral("Salva"));
        // Set before the button is first shown, because Qt matches property selectors when it
        // polishes a widget; a later change would need the style applied again.
        filled->setProperty("buttonKind", QStringLiteral("filled"));
        layout->addWidget(plain);
        layout->addWidget(filled);
        host.resize(200, 120);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QColor surface = colorOf(ColorRole::surface);
        const QImage a = paintedOver(*plain, surface);
        const QImage b = paintedOver(*filled, surface);
        // Eight pixels in at mid height lies inside the outline and left of the centred label, so
        // the sample shows the fill alone.
        EXPECT_TRUE(near(a.pixelColor(8, plain->height() / 2), surface)) << "a plain push button is not filled";
        EXPECT_TRUE(near(b.pixelColor(8, filled->height() / 2), colorOf(ColorRole::primary)));
        EXPECT_GE(plain->height(), 34);
    }
}

} // namespace
} // namespace quillory
