// What a Windows test process holds right now: open sockets and running threads. Windows has
// no /proc; these ask the socket library and the system's thread list instead.
#pragma once

#if defined(_WIN32)

#include <winsock2.h>
// winsock2.h first: it brings windows.h, which the thread list needs.
#include <tlhelp32.h>

namespace ostra::test {

// Sockets open in this process: every handle value that the socket library answers for.
// Handle values of a test process stay small; the probe covers the first 16384 of them.
inline int OpenSockets() {
    int n = 0;
    for (UINT_PTR handle = 4; handle < 0x10000; handle += 4) {
        int type = 0;
        int length = sizeof type;
        const int error = WSAGetLastError();
        if (getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE,
                       reinterpret_cast<char*>(&type), &length) == 0) {
            ++n;
        }
        WSASetLastError(error);
    }
    return n;
}

// Threads of this process.
inline int RunningThreads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    int n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) {
            ++n;
        }
    }
    CloseHandle(snapshot);
    return n;
}

}  // namespace ostra::test

#endif
