/*
 * Builds the engine's three paths by joining names to the data folder, without checking that they
 * exist.
 */
#include "win32/engine_project.h"

#include <filesystem>

namespace quillory::runner {

namespace {
std::wstring inside(const std::wstring& folder, const wchar_t* name)
{
    // For example, "data" and "app.so" give data\app.so.
    return (std::filesystem::path(folder) / name).wstring();
}
} // namespace

EngineProject::EngineProject(const std::wstring& dataFolder)
    : assetsPath(inside(dataFolder, engineAssetFolder)), icuDataPath(inside(dataFolder, L"icudtl.dat")),
      appLibraryPath(inside(dataFolder, L"app.so"))
{
}

} // namespace quillory::runner
