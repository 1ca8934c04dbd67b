/*
 * Overrides a per-user registry value for an object's lifetime: the constructor reads the old
 * value before it writes the new one, and the destructor writes the old one back, or deletes the
 * value if none was read.
 */
#include "system_dpi.h"

namespace quillory::test {

namespace {
constexpr const wchar_t* desktopKey = L"Control Panel\\Desktop";
constexpr const wchar_t* logPixels = L"LogPixels";
} // namespace

SystemDpi::SystemDpi(DWORD dpi)
{
    DWORD size = sizeof(previous_);
    hadValue_ = RegGetValueW(HKEY_CURRENT_USER, desktopKey, logPixels, RRF_RT_REG_DWORD, nullptr, &previous_,
                             &size) == ERROR_SUCCESS;
    RegSetKeyValueW(HKEY_CURRENT_USER, desktopKey, logPixels, REG_DWORD, &dpi, sizeof(dpi));
}

SystemDpi::~SystemDpi()
{
    if (hadValue_)
        RegSetKeyValueW(HKEY_CURRENT_USER, desktopKey, logPixels, REG_DWORD, &previous_, sizeof(previous_));
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, desktopKey, logPixels);
}

} // namespace quillory::test
