#pragma once
// Sets the DPI that processes started from now on see (wine reads it from the
// per-user "LogPixels" value at start) and puts the old value back after.

#include <windows.h>

namespace quillory::test {

class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi);
    ~SystemDpi();
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;

private:
    bool hadValue_ = false;
    DWORD previous_ = 0;
};

} // namespace quillory::test
