// The computer's own addresses and names on POSIX.
//
// Looking the computer's name up answers from /etc/hosts on Linux, often with nothing but a
// loopback address, so the addresses come from the interface list instead.
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/Sockets.h"
#include "platform/posix/LocalAddressOrder.h"
#include "platform/posix/SocketErrors.h"

namespace ostra::net {

namespace posix {

// Both passes share `written`, so loopback addresses get only the room the first pass left. For a
// list of loopback, A, B (down) and C with capacity 2, pass 0 writes A and C and pass 1 writes
// nothing. A capacity of 0 or less writes nothing.
int OrderLocalAddresses(const InterfaceAddress* list, int count, in_addr* out, int capacity) {
    int written = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool wantLoopback = pass == 1;
        for (int i = 0; i < count && written < capacity; ++i) {
            if (list[i].up && list[i].loopback == wantLoopback) {
                out[written++] = list[i].address;
            }
        }
    }
    return written;
}

}  // namespace posix

int LocalAddresses(in_addr* addresses, int capacity) {
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        posix::SetLastErrorFromErrno(errno);
        return -1;
    }
    std::vector<posix::InterfaceAddress> list;
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, and the list also carries other
        // families, such as IPv6.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        sockaddr_in address;
        std::memcpy(&address, i->ifa_addr, sizeof address);
        list.push_back(
            {address.sin_addr, (i->ifa_flags & IFF_UP) != 0, (i->ifa_flags & IFF_LOOPBACK) != 0});
    }
    ::freeifaddrs(interfaces);
    // Checked only after the list has been read, so a failed read returns -1 even when the caller
    // gave no room.
    if (capacity <= 0 || addresses == nullptr) {
        return 0;
    }
    return posix::OrderLocalAddresses(list.data(), static_cast<int>(list.size()), addresses,
                                      capacity);
}

int ComputerName(char* name, int nameLength) {
    // The last byte is not offered to gethostname and stays zero, so strlen finds an end even if
    // the name comes back unterminated.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) {
        posix::SetLastErrorFromErrno(errno);
        return -1;
    }
    const size_t length = std::strlen(buffer);
    // The name must fit with its terminator: 8 characters need a nameLength of 9. A longer name is
    // refused, not cut, and the caller's buffer stays untouched.
    if (name == nullptr || nameLength <= 0 || length >= static_cast<size_t>(nameLength)) {
        WSASetLastError(WSAEFAULT);
        return -1;
    }
    std::memcpy(name, buffer, length + 1);
    return 0;
}

int HostNameByAddress(in_addr address, char* name, int nameLength) {
    if (name == nullptr || nameLength <= 0) {
        WSASetLastError(WSAEFAULT);
        return -1;
    }
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr = address;
    // NI_NAMEREQD makes an address without a name an error; otherwise getnameinfo would succeed
    // with the address in digits.
    const int result =
        ::getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress, name,
                      static_cast<socklen_t>(nameLength), nullptr, 0, NI_NAMEREQD);
    if (result != 0) {
        // errno goes along because getnameinfo leaves the actual reason there when it returns
        // EAI_SYSTEM.
        WSASetLastError(posix::WsaErrorFromNameInfo(result, errno));
        name[0] = '\0';
        return -1;
    }
    return 0;
}

int NumericNameInfo(const sockaddr_in& address, char* host, int hostLength, char* service,
                    int serviceLength) {
    // A null buffer or a length of 0 or less is passed as size 0, which leaves that part out; a
    // negative length cast to socklen_t would become huge.
    const int result = ::getnameinfo(
        reinterpret_cast<const sockaddr*>(&address), sizeof address, host,
        host != nullptr && hostLength > 0 ? static_cast<socklen_t>(hostLength) : 0, service,
        service != nullptr && serviceLength > 0 ? static_cast<socklen_t>(serviceLength) : 0,
        NI_NUMERICHOST | NI_NUMERICSERV);
    if (result != 0) {
        WSASetLastError(posix::WsaErrorFromNameInfo(result, errno));
        return -1;
    }
    return 0;
}

}  // namespace ostra::net
