#pragma once
// What the engine is created from: paths relative to the program's folder and
// the arguments of the application's entry. Plain C++.

#include <string>
#include <vector>

namespace quillory::runner {

// The engine's asset folder inside the data folder.
inline constexpr const wchar_t* engineAssetFolder = L"assets";

struct EngineProject {
    // From a folder name beside the program ("data"): the asset folder, the
    // ICU data file and the application library inside it.
    explicit EngineProject(const std::wstring& dataFolder);

    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appLibraryPath;
    // Empty: the engine's default entry.
    std::string entrypointName;
    // UTF-8, in order.
    std::vector<std::string> entrypointArguments;
};

} // namespace quillory::runner
