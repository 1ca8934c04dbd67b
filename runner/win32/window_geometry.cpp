/*
 * Converts logical window sizes to pixels and finds the DPI to convert with. monitorDpi tries the
 * per-monitor value, then the screen's, then 96, so its result is never zero and can go straight
 * into scaleWindowBounds.
 */
#include "win32/window_geometry.h"

#include <shellscalingapi.h>

namespace quillory::runner {

WindowBounds scaleWindowBounds(WindowOrigin origin, WindowExtent extent, UINT dpi)
{
    // A negative origin also moves toward zero: -15 at 144 DPI is -22.5 and becomes -22.
    const double scale = static_cast<double>(dpi) / 96.0;
    // Conversion to int truncates toward zero.
    return {static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale),
            static_cast<int>(extent.width * scale), static_cast<int>(extent.height * scale)};
}

SIZE minimumTrackSize(UINT dpi)
{
    const int d = static_cast<int>(dpi);
    return {MulDiv(minimumWindowExtent.width, d, 96), MulDiv(minimumWindowExtent.height, d, 96)};
}

UINT monitorDpi(HMONITOR monitor)
{
    // Shcore is looked up at run time so that the program also starts where
    // it is missing.
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0;
        UINT y = 0;
        // The function must exist, succeed and give a positive value; otherwise the screen's DPI
        // is used.
        const bool known = getDpi && SUCCEEDED(getDpi(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x > 0;
        FreeLibrary(shcore);
        if (known)
            return x;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

} // namespace quillory::runner
