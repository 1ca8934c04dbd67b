#pragma once
// Window positions and sizes in logical units (96 per inch) and their pixels
// at a monitor's DPI. On Windows the sizes are those of the outer window,
// frame and title bar included. Plain Win32.

#include <windows.h>

#include <cstdint>

namespace quillory::runner {

struct WindowOrigin {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct WindowExtent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The window's first place: each logical value times DPI / 96, truncated
// toward zero (at 144 DPI (60, 40) and 1480 x 900 become (90, 60) and 2220 x 1350).
struct WindowBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
WindowBounds scaleWindowBounds(WindowOrigin origin, WindowExtent extent, UINT dpi);

// The smallest size the user can drag the window to: 640 x 560 logical units,
// each MulDiv(value, dpi, 96), which rounds.
inline constexpr WindowExtent minimumWindowExtent = {640, 560};
SIZE minimumTrackSize(UINT dpi);

// The DPI of a monitor (96 is 100 %): the effective DPI where the system
// offers it per monitor, else the screen's.
UINT monitorDpi(HMONITOR monitor);

} // namespace quillory::runner
