#pragma once
// A view controller that records what the window asks of the engine, with a
// plain child window as the engine's view.

#include "win32/view_controller.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillory::test {

struct EngineRecord {
    std::vector<std::string> calls;
    // How the factory was called.
    int width = 0;
    int height = 0;
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appLibraryPath;
    std::size_t argumentCount = 0;
    // What the next controller is like.
    bool createController = true;
    bool withView = true;
    // Top-level messages the engine consumes, with the result it gives.
    std::set<UINT> consumed;
    LRESULT consumedResult = 0;
    // The live controller's pieces.
    HWND view = nullptr;
    std::function<void()> nextFrame;

    void clear() { calls.clear(); }
};

// The factory for EngineWindow: each controller reports into the record.
runner::ViewControllerFactory recordingViewControllers(std::shared_ptr<EngineRecord> record);

} // namespace quillory::test
