// The socket face over Windows Sockets 2. Most calls are the system's own; the wrappers keep
// the few promises of the face that Windows does not make by itself.
#include "platform/Sockets.h"

#include <mswsock.h>
#include <windows.h>

#include <cstring>

#include "platform/SocketOptionRules.h"

namespace {

int FailWith(int wsaError) {
    WSASetLastError(wsaError);
    return SOCKET_ERROR;
}

// Windows Sockets clears the thread's last error when a call succeeds; the face leaves it as
// it was. `before` is the last error read before the call.
int Kept(int before, int result) {
    if (result != SOCKET_ERROR) {
        WSASetLastError(before);
    }
    return result;
}

}  // namespace

namespace ostra::net {

namespace {

struct OptionName {
    int level;
    int name;
};

// Windows Sockets 2 numbering (ws2ipdef.h): IP_MULTICAST_IF 9, IP_MULTICAST_TTL 10,
// IP_MULTICAST_LOOP 11, IP_ADD_MEMBERSHIP 12, IP_DONTFRAGMENT 14.
OptionName SystemOption(SocketOption option) {
    switch (option) {
        case SocketOption::ReuseAddress:
            return {SOL_SOCKET, SO_REUSEADDR};
        case SocketOption::Broadcast:
            return {SOL_SOCKET, SO_BROADCAST};
        case SocketOption::ReceiveBuffer:
            return {SOL_SOCKET, SO_RCVBUF};
        case SocketOption::SendBuffer:
            return {SOL_SOCKET, SO_SNDBUF};
        case SocketOption::AddMembership:
            return {IPPROTO_IP, IP_ADD_MEMBERSHIP};
        case SocketOption::DontFragment:
            return {IPPROTO_IP, IP_DONTFRAGMENT};
        case SocketOption::MulticastInterface:
            return {IPPROTO_IP, IP_MULTICAST_IF};
        case SocketOption::MulticastLoop:
            return {IPPROTO_IP, IP_MULTICAST_LOOP};
        case SocketOption::MulticastTtl:
            return {IPPROTO_IP, IP_MULTICAST_TTL};
        case SocketOption::MulticastAll:
            // Windows delivers to a socket only the groups that socket joined, whatever it
            // is bound to: there is no such switch, and none is needed.
            break;
    }
    return {-1, -1};
}

int ValueSize(SocketOption option) {
    switch (option) {
        case SocketOption::AddMembership:
            return static_cast<int>(sizeof(ip_mreq));
        case SocketOption::MulticastInterface:
            return static_cast<int>(sizeof(in_addr));
        default:
            return static_cast<int>(sizeof(int));
    }
}

// Windows reports an ICMP port-unreachable for an earlier send as WSAECONNRESET on the next
// receive of an unconnected UDP socket, which no POSIX system does: a ping to a server that is
// not running yet would make every listener report a failed receive. Switched off, a receive
// waits for a datagram as the face promises.
void IgnorePortUnreachable(SOCKET s) {
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
}

}  // namespace

SOCKET socket(int family, int type, int protocol) {
    // A success leaves the last error as it was, whatever the calls below leave in it.
    const int error = WSAGetLastError();
    const SOCKET s = ::socket(family, type, protocol);
    if (s == INVALID_SOCKET) {
        return INVALID_SOCKET;
    }
    // Not handed to child processes, as SOCK_CLOEXEC does on POSIX.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    if (type == SOCK_DGRAM) {
        IgnorePortUnreachable(s);
    }
    WSASetLastError(error);
    return s;
}

int bind(SOCKET s, const sockaddr* address, int addressLength) {
    const int before = WSAGetLastError();
    return Kept(before, ::bind(s, address, addressLength));
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength) {
    if (length < 0 || toLength < 0) {
        return FailWith(WSAEFAULT);
    }
    const int before = WSAGetLastError();
    return Kept(before, ::sendto(s, data, length, flags, to, toLength));
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    if (length < 0 || (from != nullptr && (fromLength == nullptr || *fromLength < 0))) {
        return FailWith(WSAEFAULT);
    }
    const int before = WSAGetLastError();
    const int received = ::recvfrom(s, buffer, length, flags, from, fromLength);
    if (received == SOCKET_ERROR) {
        // A receive that shutdown cancelled, or one begun after it: the socket is shut down,
        // which the face reports as 0 bytes, as POSIX does.
        const int reason = WSAGetLastError();
        if (reason == WSA_OPERATION_ABORTED || reason == WSAESHUTDOWN) {
            WSASetLastError(before);
            return 0;
        }
    }
    return Kept(before, received);
}

int shutdown(SOCKET s, int how) {
    if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH) {
        return FailWith(WSAEINVAL);
    }
    const int before = WSAGetLastError();
    // An unconnected datagram socket may answer WSAENOTCONN, yet it is shut down as asked.
    if (::shutdown(s, how) != 0 && WSAGetLastError() != WSAENOTCONN) {
        return SOCKET_ERROR;
    }
    // Shutting a datagram socket down does not wake a receive already blocked on it, as it does
    // on POSIX: cancelling the socket's pending operations does. A receive begun after this
    // fails at once, the socket being shut down for receiving.
    if (how != SD_SEND) {
        CancelIoEx(reinterpret_cast<HANDLE>(s), nullptr);
    }
    WSASetLastError(before);
    return 0;
}

int getsockname(SOCKET s, sockaddr* address, int* addressLength) {
    if (addressLength == nullptr || *addressLength < 0) {
        return FailWith(WSAEFAULT);
    }
    const int before = WSAGetLastError();
    return Kept(before, ::getsockname(s, address, addressLength));
}

int setsockopt(SOCKET s, SocketOption option, const char* value, int length) {
    const OptionName system = SystemOption(option);
    if (system.level < 0) {
        return OwnGroupsOnly(option, value, length) ? 0 : FailWith(WSAENOPROTOOPT);
    }
    if (value == nullptr || length < ValueSize(option)) {
        return FailWith(WSAEFAULT);
    }
    const int before = WSAGetLastError();
    return Kept(before, ::setsockopt(s, system.level, system.name, value, ValueSize(option)) != 0
                            ? SOCKET_ERROR
                            : 0);
}

int getsockopt(SOCKET s, SocketOption option, char* value, int* length) {
    const OptionName system = SystemOption(option);
    if ((system.level < 0 && option != SocketOption::MulticastAll) ||
        option == SocketOption::AddMembership) {
        return FailWith(WSAENOPROTOOPT);
    }
    if (value == nullptr || length == nullptr || *length < ValueSize(option)) {
        return FailWith(WSAEFAULT);
    }
    if (system.level < 0) {
        const int ownGroupsOnly = 0;
        std::memcpy(value, &ownGroupsOnly, sizeof ownGroupsOnly);
        *length = static_cast<int>(sizeof ownGroupsOnly);
        return 0;
    }
    const int before = WSAGetLastError();
    if (option == SocketOption::MulticastInterface) {
        in_addr address{};
        int addressLength = sizeof address;
        if (::getsockopt(s, system.level, system.name, reinterpret_cast<char*>(&address),
                         &addressLength) != 0) {
            return SOCKET_ERROR;
        }
        std::memcpy(value, &address, sizeof address);
        *length = static_cast<int>(sizeof address);
        return Kept(before, 0);
    }
    // Some switches are written as a single byte: start from zero so the rest reads as 0.
    int number = 0;
    int numberLength = sizeof number;
    if (::getsockopt(s, system.level, system.name, reinterpret_cast<char*>(&number),
                     &numberLength) != 0) {
        return SOCKET_ERROR;
    }
    switch (option) {
        case SocketOption::ReuseAddress:
        case SocketOption::Broadcast:
        case SocketOption::MulticastLoop:
        case SocketOption::DontFragment:
            number = number != 0 ? 1 : 0;
            break;
        default:
            break;
    }
    std::memcpy(value, &number, sizeof number);
    *length = static_cast<int>(sizeof number);
    return Kept(before, 0);
}

}  // namespace ostra::net
