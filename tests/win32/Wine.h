// Whether a Windows test program runs under Wine, where a few answers of the socket layer
// come from the Linux system underneath rather than from Windows.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#endif

namespace ostra::test {

// Wine binds a UDP socket to an interface address through the wildcard address on the Linux
// socket underneath, and reports the address asked for. So under Wine:
//  - a datagram sent from a socket bound to 127.0.0.2 arrives from 127.0.0.1: no second
//    loopback host can be told apart from the first;
//  - binding to an address that no interface has succeeds.
// Windows does neither; tests that rely on it skip under Wine with these reasons.
constexpr const char* kWineHasOneLoopbackSource =
    "under Wine a datagram from a socket bound to 127.0.0.2 arrives from 127.0.0.1, so no second "
    "loopback host can be told apart";
constexpr const char* kWineBindsToAnyAddress =
    "under Wine binding to an address that no interface has succeeds";
// Windows hands a socket only the multicast groups that the socket joined; the Linux socket
// under Wine gets every group joined on the host for its port, and Winsock has no option that
// would turn that off.
constexpr const char* kWineHearsEveryGroup =
    "under Wine a multicast socket receives every group joined on the host for its port";

inline bool RunningUnderWine() {
#if defined(_WIN32)
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace ostra::test
