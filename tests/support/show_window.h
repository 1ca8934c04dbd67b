#pragma once

// A test's window shown and waited for, the way the fixtures of the widget
// areas put their views up before a test looks at them.
//
//   EXPECT_TRUE(showFitted(window.get(), view, QSize(600, 800)));
//   ASSERT_TRUE(showWindow(window.get()));

#include <QApplication>
#include <QRect>
#include <QSize>
#include <QTest>
#include <QWidget>

namespace quillory::testing {

// What a shown window is waited for: to be on the screen, or also to be
// the active window, which tests of focus and keys need.
enum class WindowWait { exposed, active };

// Shows the window and then the view in it, if any (a change of parent
// hides a view), and waits; false when the window did not get there in time.
inline bool showWindow(QWidget* window, QWidget* view = nullptr, WindowWait wait = WindowWait::exposed)
{
    window->show();
    if (view)
        view->show();
    if (wait == WindowWait::exposed)
        return QTest::qWaitForWindowExposed(window);
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Puts the view at the window's top left at the size, fits the window to
// it and shows both as showWindow does.
inline bool showFitted(QWidget* window, QWidget* view, QSize size, WindowWait wait = WindowWait::exposed)
{
    view->setParent(window);
    view->setGeometry(QRect(QPoint(), size));
    window->resize(size);
    return showWindow(window, view, wait);
}

} // namespace quillory::testing
