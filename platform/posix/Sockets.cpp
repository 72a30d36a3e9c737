// The socket face over POSIX sockets: Windows Sockets signatures and error codes.
#include "platform/Sockets.h"

#include <netinet/ip.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/SocketOptionRules.h"
#include "platform/posix/SocketErrors.h"

namespace {

// Each thread has its own value, as on Windows, so a failure on one thread cannot replace the code
// another is about to read. Calls that succeed leave it as it was: it means something only right
// after a failure.
thread_local int lastSocketError = 0;

// Guards startupCount, since startups and cleanups may come from different threads.
std::mutex startupMutex;
int startupCount = 0;

// The descriptor behind a handle, or -1 for one that cannot be a descriptor.
int Descriptor(SOCKET s) {
    // Narrowing a larger handle could yield the number of some other open descriptor. With -1 the
    // system call fails with EBADF instead, which is reported as WSAENOTSOCK, so most callers pass
    // the result on unchecked.
    return s <= static_cast<SOCKET>(INT_MAX) ? static_cast<int>(s) : -1;
}

// Takes an errno and returns SOCKET_ERROR, so a caller can record the failure and leave in one
// statement. Codes that are already Windows Sockets numbers go through FailWith, as translating
// them again would change them.
int Fail(int error) {
    ostra::net::posix::SetLastErrorFromErrno(error);
    return SOCKET_ERROR;
}

int FailWith(int wsaError) {
    WSASetLastError(wsaError);
    return SOCKET_ERROR;
}

}  // namespace

int WSAStartup(unsigned short versionRequested, WSADATA* data) {
    const int major = versionRequested & 0xFF;
    const int minor = (versionRequested >> 8) & 0xFF;
    if (data == nullptr) {
        return WSAEFAULT;
    }
    if (major < 1) {
        return WSAVERNOTSUPPORTED;
    }
    std::memset(data, 0, sizeof *data);
    // The minor number counts only beside major 2: 2.3 is above the highest version, 1.5 is not.
    const bool aboveHighest = major > 2 || (major == 2 && minor > 2);
    data->wVersion = aboveHighest ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "OstraMoCap POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    std::lock_guard<std::mutex> lock(startupMutex);
    ++startupCount;
    return 0;
}

int WSACleanup() {
    std::lock_guard<std::mutex> lock(startupMutex);
    // Refusing a cleanup without a startup keeps the count from going below zero.
    if (startupCount == 0) {
        return FailWith(WSANOTINITIALISED);
    }
    --startupCount;
    return 0;
}

int WSAGetLastError() {
    return lastSocketError;
}

void WSASetLastError(int error) {
    lastSocketError = error;
}

int closesocket(SOCKET s) {
    const int fd = Descriptor(s);
    if (fd < 0) {
        return FailWith(WSAENOTSOCK);
    }
    // Linux releases the descriptor even when close is interrupted: that is a success.
    if (::close(fd) != 0 && errno != EINTR) {
        return Fail(errno);
    }
    return 0;
}

namespace ostra::net {

namespace {

// A negative level marks an option for which the system has no switch; setsockopt and getsockopt
// test for it before they make a system call.
struct OptionName {
    int level;
    int name;
};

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
        // This system option is a mode, not a flag, so setsockopt and getsockopt convert between
        // it and the caller's 0 or 1.
        case SocketOption::DontFragment:
            return {IPPROTO_IP, IP_MTU_DISCOVER};
        case SocketOption::MulticastInterface:
            return {IPPROTO_IP, IP_MULTICAST_IF};
        case SocketOption::MulticastLoop:
            return {IPPROTO_IP, IP_MULTICAST_LOOP};
        case SocketOption::MulticastTtl:
            return {IPPROTO_IP, IP_MULTICAST_TTL};
        case SocketOption::MulticastAll:
#if defined(IP_MULTICAST_ALL)
            return {IPPROTO_IP, IP_MULTICAST_ALL};
#else
            break;  // systems without the switch deliver only the socket's own groups
#endif
    }
    return {-1, -1};
}

// The least number of bytes a caller's buffer must have for the option. Longer buffers are
// accepted, and just this many bytes are used.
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

// Both modes set the don't-fragment bit on outgoing packets. IP_PMTUDISC_WANT may still fragment a
// datagram that is too large, so it counts as not forbidden.
bool FragmentsForbidden(int discoverMode) {
    return discoverMode == IP_PMTUDISC_DO || discoverMode == IP_PMTUDISC_PROBE;
}

}  // namespace

SOCKET socket(int family, int type, int protocol) {
    // Setting close-on-exec in the same call leaves no moment in which another thread could start
    // a program that inherits the socket.
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        Fail(errno);
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

int bind(SOCKET s, const sockaddr* address, int addressLength) {
    // A negative length would become a huge unsigned one in the cast to socklen_t.
    if (addressLength < 0) {
        return FailWith(WSAEFAULT);
    }
    if (::bind(Descriptor(s), address, static_cast<socklen_t>(addressLength)) != 0) {
        return Fail(errno);
    }
    return 0;
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength) {
    if (length < 0 || toLength < 0) {
        return FailWith(WSAEFAULT);
    }
    for (;;) {
        // Without MSG_NOSIGNAL, sending on a stream socket that can no longer send raises SIGPIPE,
        // which ends the process by default. With it the call fails with EPIPE, reported as
        // WSAESHUTDOWN.
        const ssize_t sent = ::sendto(Descriptor(s), data, static_cast<size_t>(length),
                                      flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(toLength));
        if (sent >= 0) {
            return static_cast<int>(sent);
        }
        // An interrupted call has sent nothing, so repeating it cannot send the data twice.
        if (errno != EINTR) {
            return Fail(errno);
        }
    }
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    if (length < 0 || (from != nullptr && (fromLength == nullptr || *fromLength < 0))) {
        return FailWith(WSAEFAULT);
    }
    for (;;) {
        // Set anew for each try, because the system overwrites it. The caller's *fromLength
        // changes only once something was received, so a retry offers the full room again.
        socklen_t addressLength = from != nullptr ? static_cast<socklen_t>(*fromLength) : 0;
        // MSG_TRUNC makes the call tell a datagram's whole length, so that one longer than the
        // buffer fails with WSAEMSGSIZE as on Windows instead of arriving cut short unnoticed.
        const ssize_t received =
            ::recvfrom(Descriptor(s), buffer, static_cast<size_t>(length), flags | MSG_TRUNC, from,
                       from != nullptr ? &addressLength : nullptr);
        if (received >= 0) {
            if (from != nullptr) {
                *fromLength = static_cast<int>(addressLength);
            }
            // With room for 512 bytes and a datagram of 700, the system fills the 512 and answers
            // 700, and the caller gets WSAEMSGSIZE. The sender's address has been handed over by
            // then, so it is known even for a message that was too long.
            if (received > length) {
                return FailWith(WSAEMSGSIZE);
            }
            return static_cast<int>(received);
        }
        if (errno != EINTR) {
            return Fail(errno);
        }
    }
}

int shutdown(SOCKET s, int how) {
    int systemHow;
    switch (how) {
        case SD_RECEIVE:
            systemHow = SHUT_RD;
            break;
        case SD_SEND:
            systemHow = SHUT_WR;
            break;
        case SD_BOTH:
            systemHow = SHUT_RDWR;
            break;
        default:
            return FailWith(WSAEINVAL);
    }
    // On an unconnected datagram socket Linux answers ENOTCONN, yet it has shut the socket
    // down and woken its receivers: that is what the caller asked for.
    if (::shutdown(Descriptor(s), systemHow) != 0 && errno != ENOTCONN) {
        return Fail(errno);
    }
    return 0;
}

int getsockname(SOCKET s, sockaddr* address, int* addressLength) {
    if (addressLength == nullptr || *addressLength < 0) {
        return FailWith(WSAEFAULT);
    }
    // The system writes the address's real size here. It can exceed the room given, and then the
    // address was cut to fit.
    socklen_t length = static_cast<socklen_t>(*addressLength);
    if (::getsockname(Descriptor(s), address, &length) != 0) {
        return Fail(errno);
    }
    *addressLength = static_cast<int>(length);
    return 0;
}

int setsockopt(SOCKET s, SocketOption option, const char* value, int length) {
    const OptionName system = SystemOption(option);
    // Without a system switch, OwnGroupsOnly judges the request from the raw value and length,
    // before the checks below have looked at them.
    if (system.level < 0) {
        return OwnGroupsOnly(option, value, length) ? 0 : FailWith(WSAENOPROTOOPT);
    }
    if (value == nullptr || length < ValueSize(option)) {
        return FailWith(WSAEFAULT);
    }
    const int fd = Descriptor(s);
    int number;
    switch (option) {
        case SocketOption::AddMembership:
        case SocketOption::MulticastInterface:
            if (::setsockopt(fd, system.level, system.name, value,
                             static_cast<socklen_t>(ValueSize(option))) != 0) {
                return Fail(errno);
            }
            return 0;
        case SocketOption::DontFragment: {
            // Copied rather than read through a cast pointer, since a char buffer need not be
            // aligned for an int.
            std::memcpy(&number, value, sizeof number);
            int mode = 0;
            socklen_t modeLength = sizeof mode;
            if (::getsockopt(fd, system.level, system.name, &mode, &modeLength) != 0) {
                return Fail(errno);
            }
            // Only a real change touches the system's path-MTU mode, so writing back what
            // was read keeps the mode the system chose.
            if ((number != 0) == FragmentsForbidden(mode)) {
                return 0;
            }
            // Reached when the answer must change: from IP_PMTUDISC_WANT a 1 leads to
            // IP_PMTUDISC_DO, while a 0 has already returned above and left WANT in place.
            mode = number != 0 ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
            if (::setsockopt(fd, system.level, system.name, &mode, sizeof mode) != 0) {
                return Fail(errno);
            }
            return 0;
        }
        default:
            std::memcpy(&number, value, sizeof number);
            if (::setsockopt(fd, system.level, system.name, &number, sizeof number) != 0) {
                return Fail(errno);
            }
            return 0;
    }
}

int getsockopt(SOCKET s, SocketOption option, char* value, int* length) {
    const OptionName system = SystemOption(option);
    // Joining a group is an action with no value to read back. MulticastAll is let through even
    // without a system switch, because its answer is then fixed and given below.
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
    const int fd = Descriptor(s);
    if (option == SocketOption::MulticastInterface) {
        in_addr address{};
        socklen_t addressLength = sizeof address;
        if (::getsockopt(fd, system.level, system.name, &address, &addressLength) != 0) {
            return Fail(errno);
        }
        std::memcpy(value, &address, sizeof address);
        *length = static_cast<int>(sizeof address);
        return 0;
    }
    int number = 0;
    socklen_t numberLength = sizeof number;
    if (::getsockopt(fd, system.level, system.name, &number, &numberLength) != 0) {
        return Fail(errno);
    }
    switch (option) {
        // Linux also doubles the size it is asked for: a request of 65536, if within the system's
        // limit, reads back as 131072 and is halved to 65536 here.
        case SocketOption::ReceiveBuffer:
        case SocketOption::SendBuffer:
            // Linux reports twice what it grants (the rest is its own bookkeeping).
            number /= 2;
            break;
        case SocketOption::DontFragment:
            number = FragmentsForbidden(number) ? 1 : 0;
            break;
        case SocketOption::ReuseAddress:
        case SocketOption::Broadcast:
        case SocketOption::MulticastLoop:
        case SocketOption::MulticastAll:
            number = number != 0 ? 1 : 0;
            break;
        // MulticastTtl ends here and keeps its number, which is a hop count and must not be
        // reduced to 0 or 1.
        default:
            break;
    }
    std::memcpy(value, &number, sizeof number);
    *length = static_cast<int>(sizeof number);
    return 0;
}

}  // namespace ostra::net
