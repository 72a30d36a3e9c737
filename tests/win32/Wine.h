// Whether a Windows test program runs under Wine, where a few answers of the socket layer
// come from the Linux system underneath rather than from Windows.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#endif

namespace ostra::test {

inline bool RunningUnderWine() {
#if defined(_WIN32)
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace ostra::test
