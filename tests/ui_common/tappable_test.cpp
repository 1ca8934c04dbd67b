/*
 * Pins down when a Tappable counts a press or key as a tap, and what it passes on to its parent
 * instead. A probe logs each tap and counts the runs of its action, while the parent around it
 * counts the events the probe did not take. The tests send simulated mouse and key events to the
 * probe and compare these counters, mostly with a fresh pair for each case so that no press or
 * count carries over. Buttons, keys and the action are set before the gesture they are meant to
 * affect.
 */
#include "ui/common/tappable.h"

#include "support/tap_gestures.h"
#include "ui_common_fixture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace quillory {
namespace {

using testing::pointInside;
using testing::pointOutside;
using testing::UiTest;

// A control that logs the taps it is given.
class TappableProbe : public Tappable {
public:
    explicit TappableProbe(QWidget* parent) : Tappable(parent)
    {
        resize(80, 30);
        // Counts runs of the action separately from the log in taps, so a test can look at the
        // tap's details or just at whether the action ran.
        setOnTap([this] { ++actions; });
    }
    std::vector<Tap> taps;
    int actions = 0;

protected:
    void tapped(const Tap& tap) override
    {
        taps.push_back(tap);
        // Handing the tap on keeps the base class's own handling in place; the override only adds
        // the log.
        Tappable::tapped(tap);
    }
};

// What reaches the control's parent: the presses and keys the control
// leaves to it.
class TappableParent : public QWidget {
public:
    int presses = 0;
    int keys = 0;

protected:
    // Qt offers a mouse or key event to the parent when the child ignores it, so these counters
    // rise only for what the control declined. Neither override calls the base version, so the
    // event stays accepted and goes no further.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

struct TappableHarness {
    // Must be declared before tappable, whose initializer uses it. It also owns the probe, which
    // is therefore held as a bare pointer.
    std::unique_ptr<TappableParent> parent = std::make_unique<TappableParent>();
    TappableProbe* tappable = new TappableProbe(parent.get());
    TappableHarness() { parent->show(); }
};

TEST_F(UiTest, TappableTapsOnAPressAndItsReleaseInsideOrAKeyItIsGiven)
{
    // The gestures are run twice, with the control's keys left at their default and with Enter and
    // Space set. tapGestures is told which, so each gesture's expected result fits the setting.
    for (const testing::KeysTap keys : {testing::KeysTap::none, testing::KeysTap::enterAndSpace}) {
        for (const testing::TapGesture& g : testing::tapGestures(keys)) {
            SCOPED_TRACE(std::string(g.name) + (keys == testing::KeysTap::none ? " (no keys)" : ""));
            TappableHarness c;
            if (keys == testing::KeysTap::enterAndSpace)
                c.tappable->setTapKeys(Tappable::enterAndSpace());
            g.perform(c.tappable);
            EXPECT_EQ(c.tappable->actions, g.taps ? 1 : 0);
            EXPECT_FALSE(c.tappable->isPressed()) << "no press is left held";
        }
    }
}

TEST_F(UiTest, TappableTellsWhereAPointerTapWasPressedAndReleased)
{
    TappableHarness c;
    // Both points lie inside the 80 by 30 probe and differ in each coordinate, so a mix-up of the
    // press and release positions would show.
    QTest::mousePress(c.tappable, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_TRUE(c.tappable->isPressed());
    QTest::mouseRelease(c.tappable, Qt::LeftButton, {}, QPoint(70, 20));
    ASSERT_EQ(c.tappable->taps.size(), 1u);
    EXPECT_EQ(c.tappable->taps[0].button, Qt::LeftButton);
    EXPECT_EQ(c.tappable->taps[0].pressedAt, QPoint(3, 4));
    EXPECT_EQ(c.tappable->taps[0].releasedAt, QPoint(70, 20));
    c.tappable->setTapKeys(Tappable::enterAndSpace());
    QTest::keyClick(c.tappable, Qt::Key_Space);
    // Stops the test here if the tap is missing, since the next check reads the second entry.
    ASSERT_EQ(c.tappable->taps.size(), 2u);
    EXPECT_EQ(c.tappable->taps[1].button, Qt::NoButton) << "a key's tap has no button";
}

TEST_F(UiTest, TappableTapsOnlyWithTheButtonsAndModifiersItIsGiven)
{
    struct Case {
        const char* name;
        Qt::MouseButtons buttons;
        // The modifiers given with the keys are those allowed, not those required. With the keypad
        // modifier allowed, the keypad's Enter taps and so does Return alone, but Shift+Space does
        // not, because Shift isn't among them.
        Tappable::Keys keys;
        std::function<void(QWidget*)> perform;
        bool taps;
    };
    const Tappable::Keys any = Tappable::enterAndSpace();
    // Allows no modifier at all, which also shuts out the keypad's Enter: that key arrives with
    // the keypad modifier set.
    const Tappable::Keys plain = Tappable::enterAndSpace(Qt::NoModifier);
    const Tappable::Keys keypad = Tappable::enterAndSpace(Qt::KeypadModifier);
    // Each helper returns a closure that holds its button or key by value, since it runs long
    // after the helper has returned. The point to click is worked out only when the widget is
    // known.
    const auto click = [](Qt::MouseButton b) { return [b](QWidget* w) { QTest::mouseClick(w, b, {}, pointInside(w)); }; };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m) { return [k, m](QWidget* w) { QTest::keyClick(w, k, m); }; };
    const Case cases[] = {
        {"the middle button, when given", Qt::LeftButton | Qt::MiddleButton, any, click(Qt::MiddleButton), true},
        {"the left button beside the middle one", Qt::LeftButton | Qt::MiddleButton, any, click(Qt::LeftButton), true},
        {"the middle button, when not given", Qt::LeftButton, any, click(Qt::MiddleButton), false},
        {"the left button, when only the middle one is given", Qt::MiddleButton, any, click(Qt::LeftButton), false},
        {"Ctrl+Return with any modifier", Qt::LeftButton, any, key(Qt::Key_Return, Qt::ControlModifier), true},
        {"Ctrl+Return with none", Qt::LeftButton, plain, key(Qt::Key_Return, Qt::ControlModifier), false},
        {"the keypad's Enter with none", Qt::LeftButton, plain, key(Qt::Key_Enter, Qt::KeypadModifier), false},
        {"the keypad's Enter with the keypad", Qt::LeftButton, keypad, key(Qt::Key_Enter, Qt::KeypadModifier), true},
        {"Shift+Space with the keypad", Qt::LeftButton, keypad, key(Qt::Key_Space, Qt::ShiftModifier), false},
        {"Return alone with the keypad", Qt::LeftButton, keypad, key(Qt::Key_Return, Qt::NoModifier), true},
        {"a key of its own", Qt::LeftButton, {.keys = {Qt::Key_Return}}, key(Qt::Key_Return, Qt::NoModifier), true},
        {"a key it was not given", Qt::LeftButton, {.keys = {Qt::Key_Return}}, key(Qt::Key_Enter, Qt::NoModifier),
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TappableHarness c;
        c.tappable->setTapButtons(k.buttons);
        c.tappable->setTapKeys(k.keys);
        k.perform(c.tappable);
        EXPECT_EQ(c.tappable->actions, k.taps ? 1 : 0);
    }
}

TEST_F(UiTest, TappableWithoutATapActionLeavesPressesAndKeysToItsParentUnlessToldToTakeEveryPress)
{
    TappableHarness c;
    c.tappable->setTapKeys(Tappable::enterAndSpace());
    QTest::mouseClick(c.tappable, Qt::LeftButton, {}, pointInside(c.tappable));
    QTest::keyClick(c.tappable, Qt::Key_Return);
    EXPECT_EQ(c.parent->presses, 0) << "a control that taps takes its presses";
    EXPECT_EQ(c.parent->keys, 0);
    QTest::mouseClick(c.tappable, Qt::RightButton, {}, pointInside(c.tappable));
    EXPECT_EQ(c.parent->presses, 1) << "a button that does not tap goes on";

    // The tap keys stay set, so when Return now reaches the parent, that is due to the missing
    // action and not to the choice of keys.
    c.tappable->setOnTap(nullptr);
    EXPECT_FALSE(c.tappable->hasTap());
    QTest::mouseClick(c.tappable, Qt::LeftButton, {}, pointInside(c.tappable));
    QTest::keyClick(c.tappable, Qt::Key_Return);
    EXPECT_EQ(c.parent->presses, 2);
    EXPECT_EQ(c.parent->keys, 1);
    EXPECT_EQ(c.tappable->actions, 2) << "the click and the key before";

    // Taking a press is separate from tapping: both clicks stop at the control, so the parent
    // remains at 2, yet with no action set the count of actions remains at 2 as well.
    c.tappable->setTakesEveryPress(true);
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
        QTest::mouseClick(c.tappable, b, {}, pointInside(c.tappable));
    EXPECT_EQ(c.parent->presses, 2) << "told to, it takes every press";
    EXPECT_EQ(c.tappable->actions, 2);
}

TEST_F(UiTest, TappableForgetsAPressWhenHiddenBeforeTheRelease)
{
    TappableHarness c;
    QTest::mousePress(c.tappable, Qt::LeftButton, {}, pointInside(c.tappable));
    // Hiding has to drop the held press. Otherwise the release sent once the control is visible
    // again would complete a tap that began before it was hidden.
    c.tappable->hide();
    EXPECT_FALSE(c.tappable->isPressed());
    c.tappable->show();
    QTest::mouseRelease(c.tappable, Qt::LeftButton, {}, pointInside(c.tappable));
    EXPECT_EQ(c.tappable->actions, 0);
    // A second button pressed while the first is held changes nothing.
    QTest::mousePress(c.tappable, Qt::LeftButton, {}, pointInside(c.tappable));
    QTest::mousePress(c.tappable, Qt::RightButton, {}, pointInside(c.tappable));
    QTest::mouseRelease(c.tappable, Qt::RightButton, {}, pointInside(c.tappable));
    EXPECT_EQ(c.tappable->actions, 0);
    EXPECT_TRUE(c.tappable->isPressed());
    // Released outside, the press that was still held ends without a tap, so the count is 0 for
    // the whole test.
    QTest::mouseRelease(c.tappable, Qt::LeftButton, {}, pointOutside(c.tappable));
    EXPECT_EQ(c.tappable->actions, 0);
}

} // namespace
} // namespace quillory
