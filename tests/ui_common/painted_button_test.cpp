#include "ui/chat/components/chrome/card_text_button.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/suggestion_card.h"
#include "ui/common/accessible_role.h"
#include "ui/common/icons.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/toolbar_button.h"

#include "ui_common_fixture.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quillory {
namespace {

using testing::paintedOver;
using testing::UiTest;

using ButtonMaker = std::function<PaintedButton*(std::function<void()> action)>;

// The custom-painted buttons, each as its screens make it; an action of
// none makes the buttons that take one disabled.
struct ButtonKind {
    const char* name;
    ButtonMaker make;
    bool takesAction; // disabled without one
    bool showsPress;  // a press looks other than the hover
};

const ButtonKind buttonKinds[] = {
    {"card text button",
     [](std::function<void()> action) {
         return new CardTextButton({.label = QStringLiteral("Mostra i passaggi"), .icon = icons::arrowDown,
                                    .onPressed = std::move(action)});
     },
     true, true},
    {"filled component button",
     [](std::function<void()> action) {
         return new ComponentButton({.label = QStringLiteral("Apri"), .icon = icons::arrowRight,
                                     .onPressed = std::move(action), .primary = true});
     },
     true, true},
    {"outlined component button",
     [](std::function<void()> action) {
         return new ComponentButton({.label = QStringLiteral("Rifiuta"), .onPressed = std::move(action)});
     },
     true, true},
    {"toolbar button",
     [](std::function<void()> action) {
         return new ToolbarButton({.icon = icons::arrowUp, .tooltip = QStringLiteral("Su"), .onPressed = std::move(action)});
     },
     true, true},
    {"suggestion card",
     [](std::function<void()> action) {
         auto* card = new SuggestionCard(icons::activity, QStringLiteral("Riassunto"),
                                         QStringLiteral("Riassumi il documento in cinque punti"));
         if (action)
             QObject::connect(card, &QAbstractButton::clicked, card, [action] { action(); });
         return card;
     },
     false, false},
};

void pointerOver(QWidget* widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, widget->mapToGlobal(inside), widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}

void pointerAway(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// A window with a field before the button, so that Tab reaches it from the field.
struct ButtonWindow {
    explicit ButtonWindow(PaintedButton* shown) : button(shown)
    {
        auto* column = new QVBoxLayout(&window);
        field = new QLineEdit;
        column->addWidget(field);
        column->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }
    QImage picture() { return paintedOver(*button, colorOf(ColorRole::surface)); }

    QWidget window;
    QLineEdit* field;
    PaintedButton* button;
};

TEST_F(UiTest, EveryPaintedButtonShowsHoverPressAndKeyboardFocusAndLetsThemGo)
{
    for (const ButtonKind& kind : buttonKinds) {
        SCOPED_TRACE(kind.name);
        int runs = 0;
        ButtonWindow w(kind.make([&runs] { ++runs; }));
        PaintedButton* b = w.button;
        const QPoint centre = b->rect().center();
        const QImage rest = w.picture();
        EXPECT_EQ(b->state(), PaintedButton::State::rest);

        pointerOver(b);
        EXPECT_TRUE(b->isHovered());
        EXPECT_EQ(b->state(), PaintedButton::State::hovered);
        const QImage hovered = w.picture();
        EXPECT_TRUE(hovered != rest);

        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, centre);
        EXPECT_EQ(b->state(), PaintedButton::State::pressed);
        EXPECT_EQ(w.picture() != hovered, kind.showsPress);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, centre);
        EXPECT_EQ(runs, 1);

        // The click may have focused the button: without a ring, and the
        // pointer gone, it looks as it did before.
        pointerAway(b);
        EXPECT_FALSE(b->isHovered());
        EXPECT_FALSE(b->showsFocusRing());
        EXPECT_TRUE(w.picture() == rest);

        w.field->setFocus();
        QTest::keyClick(w.field, Qt::Key_Tab);
        ASSERT_TRUE(b->hasFocus());
        EXPECT_TRUE(b->showsFocusRing());
        EXPECT_TRUE(w.picture() != rest);
        w.field->setFocus();
        EXPECT_TRUE(w.picture() == rest);
    }
}

TEST_F(UiTest, APaintedButtonWithoutActionShowsNeitherHoverNorPressAndRunsNothing)
{
    for (const ButtonKind& kind : buttonKinds) {
        if (!kind.takesAction)
            continue;
        SCOPED_TRACE(kind.name);
        ButtonWindow w(kind.make(nullptr));
        PaintedButton* b = w.button;
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->state(), PaintedButton::State::disabled);
        const QImage disabled = w.picture();
        pointerOver(b);
        EXPECT_EQ(b->state(), PaintedButton::State::disabled);
        EXPECT_TRUE(w.picture() == disabled);
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        EXPECT_TRUE(w.picture() == disabled);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    }
}

// The switch of the settings rows: a use flips it and tells of it, the
// value shown from outside does not; each of its looks differs from the
// others, and screen readers hear a check box and its state.
TEST_F(UiTest, AToggleSwitchFlipsWhenUsedAndShowsEachOfItsStates)
{
    auto* toggle = new ToggleSwitch(QStringLiteral("SpellCheckToggle"));
    toggle->setAccessibleName(QStringLiteral("Controllo ortografico"));
    QList<bool> told;
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [&told](bool on) { told << on; });
    ButtonWindow w(toggle);
    const QImage off = w.picture();

    toggle->setChecked(true);
    const QImage on = w.picture();
    EXPECT_TRUE(on != off);
    EXPECT_TRUE(told.isEmpty()) << "a value shown from outside is not a use";
    toggle->setChecked(false);

    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, toggle->rect().center());
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key_Tab);
    ASSERT_TRUE(toggle->hasFocus());
    EXPECT_TRUE(w.picture() != on) << "no focus ring";
    QTest::keyClick(toggle, Qt::Key_Space);
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_EQ(told, (QList<bool>{true, false, true}));
    EXPECT_TRUE(toggle->isChecked());

    w.field->setFocus();
    EXPECT_TRUE(w.picture() == on);
    pointerOver(toggle);
    EXPECT_TRUE(w.picture() != on) << "no hover";
    pointerAway(toggle);
    toggle->setEnabled(false);
    EXPECT_TRUE(w.picture() != on) << "disabled looks enabled";

    EXPECT_EQ(AccessibleRole::of(toggle), QAccessible::CheckBox);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Controllo ortografico"));
    EXPECT_TRUE(reader->state().checkable);
    EXPECT_TRUE(reader->state().checked);
    toggle->setChecked(false);
    EXPECT_FALSE(reader->state().checked);
}

// Buttons whose action is a prop: the action may replace the props, and
// with them itself, while it runs.
struct ReplacingKind {
    const char* name;
    std::function<QAbstractButton*(std::function<void()> action)> make;
    std::function<void(QAbstractButton*)> replace;
};

const ReplacingKind replacingKinds[] = {
    {"card text button",
     [](std::function<void()> action) {
         return new CardTextButton({.label = QStringLiteral("Annulla"), .onPressed = std::move(action)});
     },
     [](QAbstractButton* b) {
         static_cast<CardTextButton*>(b)->setProps({.label = QStringLiteral("Ripristina"), .onPressed = [] {}});
     }},
    {"component button",
     [](std::function<void()> action) {
         return new ComponentButton({.label = QStringLiteral("Esporta"), .onPressed = std::move(action)});
     },
     [](QAbstractButton* b) {
         static_cast<ComponentButton*>(b)->setProps({.label = QStringLiteral("Esportato"), .onPressed = [] {}});
     }},
    {"toolbar button",
     [](std::function<void()> action) {
         return new ToolbarButton({.icon = icons::arrowUp, .onPressed = std::move(action)});
     },
     [](QAbstractButton* b) { static_cast<ToolbarButton*>(b)->setProps({.icon = icons::arrowDown}); }},
};

// What the action saw after it replaced the props: whether what it holds
// was still alive. Read through statics, not its captures, which are what
// may be gone.
std::weak_ptr<int> heldByAction;
bool heldAfterReplace = false;

TEST_F(UiTest, APaintedButtonsActionOutlivesTheReplacementOfItsPropsWhileItRuns)
{
    for (const ReplacingKind& kind : replacingKinds) {
        SCOPED_TRACE(kind.name);
        auto held = std::make_shared<int>(1);
        heldByAction = held;
        heldAfterReplace = false;
        std::unique_ptr<QAbstractButton> button;
        static QAbstractButton* running = nullptr;
        static const ReplacingKind* replacing = nullptr;
        replacing = &kind;
        button.reset(kind.make([held] {
            replacing->replace(running);
            heldAfterReplace = !heldByAction.expired();
        }));
        running = button.get();
        held.reset();
        button->click();
        EXPECT_TRUE(heldAfterReplace);
        // The replacement took: its action is the one a click runs now.
        EXPECT_TRUE(heldByAction.expired());
    }
}

} // namespace
} // namespace quillory
