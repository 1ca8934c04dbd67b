#pragma once
// A WM_POWERBROADCAST power-setting notice with its data, as the system
// sends it for a registered setting.

#include <windows.h>

#include <cstring>
#include <vector>

namespace quillory::test {

class PowerSetting {
public:
    PowerSetting(const GUID& setting, DWORD value, DWORD dataLength = sizeof(DWORD))
        : bytes_(sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD))
    {
        auto* notice = reinterpret_cast<POWERBROADCAST_SETTING*>(bytes_.data());
        notice->PowerSetting = setting;
        notice->DataLength = dataLength;
        std::memcpy(notice->Data, &value, sizeof(value));
    }

    LPARAM lparam() { return reinterpret_cast<LPARAM>(bytes_.data()); }

private:
    std::vector<unsigned char> bytes_;
};

// GUID_ACDC_POWER_SOURCE: another setting, which raises nothing.
inline constexpr GUID acdcPowerSource = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};

} // namespace quillory::test
