/*
 * Checks the layout, colours and open state of the reusable parts around a card: frame, button,
 * expandable section and width limiter. Most widgets go on screen through the fixture's shown(),
 * and their real geometry is compared with exact numbers. Layout changes are applied through
 * events, so processEvents() has to run between a change and the reading of positions. The fixture
 * keeps a single window, so a widget from an earlier shown() is gone after the next one.
 */
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/pill.h"
#include "support/await_task.h"
#include "ui_cards_fixture.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillory {
namespace {

using testing::UiTest;

class CardChromeTest : public UiTest {
protected:
    // Puts the widget at the top of a fresh window, which becomes its owner, and returns once it
    // is exposed and laid out. Replacing host destroys the previous window with its children, so
    // pointers from earlier calls dangle. The window check is an EXPECT because ASSERT macros
    // cannot be used in a function that returns a value.
    template<typename W>
    W* shown(W* widget, int width)
    {
        host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(widget);
        column->addStretch(1);
        host->resize(width, 400);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        QApplication::processEvents();
        return widget;
    }

    std::unique_ptr<QWidget> host;
};

TEST_F(CardChromeTest, FrameTitleTakesTheWholeWidthWithoutSubtitleAndThreeSharesWithOne)
{
    const QString longTitle = QString("Titolo molto lungo della scheda ").repeated(6);
    auto* plain = shown(new ComponentFrame({.icon = 57854, .title = longTitle}), 500);
    auto* action = new Pill({.label = "Scaduta"});
    plain->setActions({action});
    QApplication::processEvents();
    const QRect title = plain->titleLabel()->geometry();
    // The left edge is at 35. QRect::right() is left + width - 1, hence the + 1 wherever a right
    // edge is compared.
    EXPECT_EQ(title.left(), 12 + 15 + 8);
    EXPECT_EQ(title.right() + 1, action->geometry().left() - 6) << "the title runs up to the actions";
    EXPECT_EQ(action->geometry().right() + 1, plain->header()->width() - 8) << "actions sit at the right end";
    EXPECT_FALSE(plain->subtitleLabel()->isVisibleTo(plain));

    auto* shared = shown(new ComponentFrame({.icon = 57854, .title = longTitle, .subtitle = longTitle}), 500);
    QApplication::processEvents();
    // 500 - 51 leaves 449 pixels for both texts; integer division gives the title 269 and the
    // subtitle the other 180, so no pixel is lost to rounding.
    const int free = 500 - 12 - 15 - 8 - 8 - 8;
    EXPECT_EQ(shared->titleLabel()->width(), free * 3 / 5);
    EXPECT_EQ(shared->subtitleLabel()->width(), free - free * 3 / 5);
    EXPECT_EQ(shared->subtitleLabel()->x(), shared->titleLabel()->geometry().right() + 1 + 8);
    // grab() paints the frame at once, so elision is asked about after a real paint.
    shared->grab();
    EXPECT_TRUE(shared->titleLabel()->isElided());
    EXPECT_TRUE(shared->subtitleLabel()->isElided());

    // Short texts take only what they need, and leave the rest to the other.
    auto* small = shown(new ComponentFrame({.icon = 57854, .title = "Breve", .subtitle = "x"}), 500);
    QApplication::processEvents();
    EXPECT_EQ(small->titleLabel()->width(), small->titleLabel()->sizeHint().width());
    auto* shortTitle = shown(new ComponentFrame({.icon = 57854, .title = "Breve", .subtitle = longTitle}), 500);
    QApplication::processEvents();
    EXPECT_EQ(shortTitle->subtitleLabel()->width(), free - shortTitle->titleLabel()->width());
}

TEST_F(CardChromeTest, FrameAccentTintsTheIconAndTheBorderAtFortyFivePercent)
{
    auto* accented = shown(new ComponentFrame({.icon = 57854, .title = "A", .accent = Tint(ColorRole::warning)}), 400);
    EXPECT_EQ(accented->icon()->tint(), Tint(ColorRole::warning));
    QColor border = colorOf(ColorRole::warning);
    border.setAlphaF(0.45f);
    EXPECT_EQ(accented->borderColor(), border);

    // The role is read when painting: a switch of theme recolours the border
    // (asked while the frame is still shown: the next one replaces it).
    testing::useTheme(Brightness::dark);
    // Taken straight from the dark tokens and not through colorOf(), so the expected colour does
    // not depend on the theme switch having worked.
    QColor dark = AppTokens::dark().warning;
    dark.setAlphaF(0.45f);
    EXPECT_EQ(accented->borderColor(), dark);

    auto* plain = shown(new ComponentFrame({.icon = 57854, .title = "A"}), 400);
    EXPECT_EQ(plain->icon()->tint(), Tint(ColorRole::muted));
    EXPECT_EQ(plain->borderColor(), colorOf(ColorRole::border));
    EXPECT_EQ(plain->borderColor(), AppTokens::dark().border);
}

TEST_F(CardChromeTest, FrameLaysOutBodyWithItsInsetAndAFooterBehindASecondDivider)
{
    auto* frame = shown(new ComponentFrame({.icon = 57854, .title = "A", .bodyInset = QMargins(12, 12, 12, 12)}), 400);
    auto* body = new QLabel("corpo");
    frame->setBody(body);
    QApplication::processEvents();
    // mapTo() turns the label's origin into frame coordinates, whatever containers lie between.
    // The y value adds up the header, a one pixel divider and the inset.
    EXPECT_EQ(body->mapTo(frame, QPoint()).x(), 12);
    EXPECT_EQ(body->mapTo(frame, QPoint()).y(), frame->header()->height() + 1 + 12);
    auto dividers = [&] {
        int n = 0;
        for (QWidget* w : frame->findChildren<QWidget*>("ComponentFrameDivider"))
            n += w->isVisibleTo(frame) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(dividers(), 1);
    frame->setFooter(new QLabel("piede"));
    QApplication::processEvents();
    EXPECT_EQ(dividers(), 2);
}

// When both flags are set, danger decides the accent. A missing onPressed disables the button, so
// click() leaves the counter at 0.
TEST_F(CardChromeTest, ButtonsAreFilledByFlagDangerFirstAndDisabledWithoutAction)
{
    struct Case {
        bool primary;
        bool danger;
        bool withAction;
        bool filled;
        ColorRole accent;
    };
    const Case cases[] = {
        {false, false, true, false, ColorRole::text},
        {true, false, true, true, ColorRole::primary},
        {false, true, true, true, ColorRole::danger},
        {true, true, true, true, ColorRole::danger},
        {false, false, false, false, ColorRole::text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.primary << c.danger << c.withAction);
        int pressed = 0;
        // The lambda is wrapped in std::function because the conditional operator finds no common
        // type for a bare lambda and nullptr.
        ComponentButton button({.label = "Apri",
                                .icon = c.primary ? char32_t(57452) : char32_t(0),
                                .onPressed = c.withAction ? std::function<void()>([&] { ++pressed; }) : nullptr,
                                .primary = c.primary,
                                .danger = c.danger});
        EXPECT_EQ(button.isFilled(), c.filled);
        EXPECT_EQ(button.accentColor(), colorOf(c.accent));
        EXPECT_EQ(button.isEnabled(), c.withAction);
        EXPECT_GE(button.sizeHint().height(), 30);
        button.click();
        EXPECT_EQ(pressed, c.withAction ? 1 : 0);
    }
    ComponentButton bare({.label = "Rifiuta"});
    ComponentButton withIcon({.label = "Rifiuta", .icon = 57452});
    // The labels are equal, so text and padding cancel out and only the icon's 13 pixels and its
    // gap remain.
    EXPECT_EQ(withIcon.sizeHint().width() - bare.sizeHint().width(), 13 + ComponentButton::iconGap);
}

TEST_F(CardChromeTest, ExpansionStartsCollapsedAndOpensOnAPressOfItsHeader)
{
    auto* expansion = shown(new CardExpansion({.title = new QLabel("Sezione")}), 400);
    auto* child = new QLabel("voce");
    expansion->addChild(child);
    EXPECT_FALSE(expansion->isExpanded());
    EXPECT_FALSE(expansion->body()->isVisibleTo(expansion));
    EXPECT_FALSE(expansion->subtitleLabel()->isVisibleTo(expansion)) << "no line for an empty subtitle";
    EXPECT_EQ(expansion->arrow()->tint(), Tint(ColorRole::faint));
    EXPECT_EQ(expansion->header()->minimumHeight(), 44);

    // The expanded flag and the arrow's tint must change at once, while the body may still be
    // moving; geometry is read only after the wait.
    QTest::mouseClick(expansion->header(), Qt::LeftButton);
    EXPECT_TRUE(expansion->isExpanded());
    EXPECT_EQ(expansion->arrow()->tint(), Tint(ColorRole::muted));
    ASSERT_TRUE(testing::waitUntil([&] { return !expansion->isAnimating(); }));
    QApplication::processEvents();
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->mapTo(expansion->body(), QPoint()).x(), 12);
    EXPECT_EQ(child->width(), expansion->width() - 24) << "children stretch to the width";

    QTest::mouseClick(expansion->header(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return !expansion->isAnimating(); }));
    EXPECT_FALSE(expansion->body()->isVisible());

    // This one is never shown, so isVisible() would be false for its parts; isVisibleTo() tells
    // whether the subtitle would appear if compact were shown.
    CardExpansion compact({.title = new QLabel("S"), .subtitle = "Due righe al massimo", .compact = true});
    EXPECT_EQ(compact.header()->minimumHeight(), 36);
    EXPECT_TRUE(compact.subtitleLabel()->isVisibleTo(&compact));
    EXPECT_EQ(compact.subtitleLabel()->maxLines(), 2);
}

TEST_F(CardChromeTest, CardWidthLimitsTheChildAndKeepsItLeft)
{
    auto* label = new QLabel("scheda");
    // Expanding makes the label willing to take all 900 pixels, so a width of 520 can only come
    // from the limit.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* limited = shown(new CardWidth(520, label), 900);
    EXPECT_EQ(limited->width(), 900);
    EXPECT_EQ(label->geometry(), QRect(0, 0, 520, label->height()));

    // Below the limit the child follows the window: min(520, 300) = 300.
    host->resize(300, 400);
    QApplication::processEvents();
    EXPECT_EQ(label->width(), 300);
}

} // namespace
} // namespace quillory
