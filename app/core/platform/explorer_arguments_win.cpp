#include "core/platform/explorer_arguments_win.h"

namespace quillory {

std::wstring explorerSelectArguments(const std::wstring& path)
{
    // Windows paths hold no quotes; backslashes before the closing quote are
    // doubled so that they stay backslashes (a folder such as "C:\").
    std::wstring quoted = L"\"" + path;
    for (auto it = path.rbegin(); it != path.rend() && *it == L'\\'; ++it)
        quoted += L'\\';
    quoted += L'"';
    return L"/select, " + quoted;
}

} // namespace quillory
