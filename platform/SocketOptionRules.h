// Rules of the socket face that both backends share, where a system lacks an option.
#pragma once

#include <cstring>

#include "platform/Sockets.h"

namespace ostra::net {

// Where the system has no switch for it, a socket receives only the groups it joined itself:
// asking for that (MulticastAll 0) is granted as it is.
inline bool OwnGroupsOnly(SocketOption option, const char* value, int length) {
    int number = 1;
    if (option != SocketOption::MulticastAll || value == nullptr ||
        length < static_cast<int>(sizeof number)) {
        return false;
    }
    std::memcpy(&number, value, sizeof number);
    return number == 0;
}

}  // namespace ostra::net
