#pragma once

// The ways a pointer or a key may try to tap a control, each with whether a
// tap must come of it: the one table the tests of tappable controls run.
//
//   for (const TapGesture& g : tapGestures(KeysTap::enterAndSpace)) {
//       SCOPED_TRACE(g.name);
//       g.perform(control);
//       EXPECT_EQ(taps, g.taps ? 1 : 0);
//   }

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

namespace quillory::testing {

struct TapGesture {
    const char* name;
    std::function<void(QWidget*)> perform;
    bool taps;
};

// Whether Return, Enter and Space tap the control with the focus.
enum class KeysTap { none, enterAndSpace };

inline QPoint pointInside(const QWidget* w) { return w->rect().center(); }
inline QPoint pointOutside(const QWidget* w) { return QPoint(w->width() + 10, w->height() / 2); }

inline std::vector<TapGesture> tapGestures(KeysTap keys)
{
    using B = Qt::MouseButton;
    std::vector<TapGesture> gestures{
        {"press and release inside",
         [](QWidget* w) {
             QTest::mousePress(w, B::LeftButton, {}, pointInside(w));
             QTest::mouseRelease(w, B::LeftButton, {}, pointInside(w));
         },
         true},
        {"a release without its press", [](QWidget* w) { QTest::mouseRelease(w, B::LeftButton, {}, pointInside(w)); },
         false},
        {"press inside, release outside",
         [](QWidget* w) {
             QTest::mousePress(w, B::LeftButton, {}, pointInside(w));
             QTest::mouseRelease(w, B::LeftButton, {}, pointOutside(w));
         },
         false},
        {"press, the pointer leaves, release inside",
         [](QWidget* w) {
             QTest::mousePress(w, B::LeftButton, {}, pointInside(w));
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(w, &leave);
             QTest::mouseRelease(w, B::LeftButton, {}, pointInside(w));
         },
         false},
        {"the right button", [](QWidget* w) { QTest::mouseClick(w, B::RightButton, {}, pointInside(w)); }, false},
    };
    for (const auto& [name, key] : {std::pair{"Return", Qt::Key_Return}, std::pair{"Enter", Qt::Key_Enter},
                                    std::pair{"Space", Qt::Key_Space}})
        gestures.push_back({name, [key](QWidget* w) { QTest::keyClick(w, key); }, keys == KeysTap::enterAndSpace});
    gestures.push_back({"another key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }, false});
    return gestures;
}

} // namespace quillory::testing
