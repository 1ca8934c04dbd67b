// The window's place and size in pixels at a monitor's DPI: the arithmetic,
// and real windows created by processes running at 96, 120, 144 and 192 DPI.

#include "child_process.h"
#include "system_dpi.h"
#include "win32/win32_window.h"
#include "win32/window_geometry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace quillory::runner {
namespace {

constexpr WindowOrigin origin = {60, 40};
constexpr WindowExtent extent = {1480, 900};

struct DpiCase {
    UINT dpi;
    WindowBounds bounds;
    SIZE minimum;
};

const DpiCase dpiCases[] = {
    {96, {60, 40, 1480, 900}, {640, 560}},
    {120, {75, 50, 1850, 1125}, {800, 700}},
    {144, {90, 60, 2220, 1350}, {960, 840}},
    {192, {120, 80, 2960, 1800}, {1280, 1120}},
};

TEST(WindowGeometry, ScalesTheFirstPlaceAndTheMinimumSizeWithTheDpi)
{
    for (const DpiCase& c : dpiCases) {
        SCOPED_TRACE(c.dpi);
        const WindowBounds b = scaleWindowBounds(origin, extent, c.dpi);
        EXPECT_EQ(b.x, c.bounds.x);
        EXPECT_EQ(b.y, c.bounds.y);
        EXPECT_EQ(b.width, c.bounds.width);
        EXPECT_EQ(b.height, c.bounds.height);
        const SIZE minimum = minimumTrackSize(c.dpi);
        EXPECT_EQ(minimum.cx, c.minimum.cx);
        EXPECT_EQ(minimum.cy, c.minimum.cy);
    }
}

TEST(WindowGeometry, TruncatesThePlaceButRoundsTheMinimum)
{
    // 97 / 96: 60.625 -> 60, 1495.4 -> 1495, 909.4 -> 909; MulDiv(640, 97, 96) = 646.67 -> 647.
    const WindowBounds b = scaleWindowBounds(origin, extent, 97);
    EXPECT_EQ(b.x, 60);
    EXPECT_EQ(b.width, 1495);
    EXPECT_EQ(b.height, 909);
    EXPECT_EQ(minimumTrackSize(97).cx, 647);
    EXPECT_EQ(minimumTrackSize(97).cy, 566);
    // Negative positions (a monitor left of the main one) truncate toward zero.
    EXPECT_EQ(scaleWindowBounds({-61, -1}, extent, 144).x, -91);
    EXPECT_EQ(scaleWindowBounds({-61, -1}, extent, 144).y, -1);
}

// The outer window rectangle, the window's DPI and the size it keeps when
// asked to shrink to 100 x 100, as the child mode prints them.
std::string expectedChildLine(const DpiCase& c)
{
    char line[160];
    std::snprintf(line, sizeof(line), "dpi %u at %d,%d size %dx%d smallest %ldx%ld\n", c.dpi, c.bounds.x, c.bounds.y,
                  c.bounds.width, c.bounds.height, c.minimum.cx, c.minimum.cy);
    return line;
}

TEST(WindowGeometry, RealWindowsHaveTheirOuterSizeAtEachDpi)
{
    for (const DpiCase& c : dpiCases) {
        SCOPED_TRACE(c.dpi);
        test::SystemDpi dpi(c.dpi);
        unsigned long code = 1;
        const std::string output = test::runChild(test::windowChildMode, &code);
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(output, expectedChildLine(c));
    }
}

} // namespace
} // namespace quillory::runner

namespace quillory::test {

int windowChild()
{
    runner::Win32Window window;
    if (!window.createNativeWindow(L"Quillory", runner::WindowOrigin{60, 40}, runner::WindowExtent{1480, 900})) {
        std::printf("no window\n");
        return 1;
    }
    HWND handle = window.getHandle();
    RECT placed = {};
    GetWindowRect(handle, &placed);
    // Dragging goes through the same limit as this: the window keeps its minimum.
    SetWindowPos(handle, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT shrunk = {};
    GetWindowRect(handle, &shrunk);
    std::printf("dpi %u at %ld,%ld size %ldx%ld smallest %ldx%ld\n", GetDpiForWindow(handle), placed.left, placed.top,
                placed.right - placed.left, placed.bottom - placed.top, shrunk.right - shrunk.left,
                shrunk.bottom - shrunk.top);
    std::fflush(stdout);
    return 0;
}

} // namespace quillory::test
