// One start-up of the socket library for as long as it lives, for test code that opens
// sockets of its own. Header-only, so that any test program can hold one.
#pragma once

#include "platform/Sockets.h"

namespace nettest {

// Windows refuses every socket call before a start-up, and the tests' own peers may open
// sockets before the code under test starts the library (on POSIX the start-up is only
// counted).
class SocketLibraryUse {
public:
    SocketLibraryUse() {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~SocketLibraryUse() {
        if (started_)
            WSACleanup();
    }
    SocketLibraryUse(const SocketLibraryUse&) = delete;
    SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;

private:
    bool started_ = false;
};

}  // namespace nettest
