// The three kinds of UDP socket that the client engines use, and sending one datagram.
#include <cstdint>
#include <cstdio>

#include "helpers/PalluxHelper.h"
#include "platform/Sockets.h"

namespace {

using ostra::net::SocketOption;

constexpr int kBufferBytes = 0x100000;

sockaddr_in SocketAddress(std::uint32_t address, unsigned short port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    socketAddress.sin_addr.s_addr = address;
    return socketAddress;
}

bool SetInt(SOCKET s, SocketOption option, int value) {
    return ostra::net::setsockopt(s, option, reinterpret_cast<const char*>(&value), sizeof value) ==
           0;
}

bool GetInt(SOCKET s, SocketOption option, int& value) {
    int length = sizeof value;
    return ostra::net::getsockopt(s, option, reinterpret_cast<char*>(&value), &length) == 0;
}

bool Bind(SOCKET s, std::uint32_t address, unsigned short port) {
    const sockaddr_in socketAddress = SocketAddress(address, port);
    return ostra::net::bind(s, reinterpret_cast<const sockaddr*>(&socketAddress),
                            sizeof socketAddress) == 0;
}

// A fatal step failed: report it, close the socket, hand back no socket.
SOCKET Abandon(SOCKET s) {
    PalluxHelper::ProcessSocketError();
    closesocket(s);
    return INVALID_SOCKET;
}

// A new UDP socket with its address reusable and bound, or INVALID_SOCKET (reported). A port
// of 0 is taken before reuse is set: with reuse on, Linux may hand out a port that another
// socket with reuse holds, and the two programs then get each other's datagrams (the newer
// one all of them, replies and streams alike).
SOCKET BoundSocket(std::uint32_t address, unsigned short port) {
    const SOCKET s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        PalluxHelper::ProcessSocketError();
        return INVALID_SOCKET;
    }
    const bool shared = port != 0;
    if ((shared && !SetInt(s, SocketOption::ReuseAddress, 1)) || !Bind(s, address, port) ||
        (!shared && !SetInt(s, SocketOption::ReuseAddress, 1))) {
        return Abandon(s);
    }
    return s;
}

int Send(SOCKET s, unsigned short port, std::uint32_t address, const char* data, int length) {
    if (s == INVALID_SOCKET) {
        return 0;
    }
    const sockaddr_in to = SocketAddress(address, port);
    const int sent =
        ostra::net::sendto(s, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == SOCKET_ERROR) {
        PalluxHelper::ProcessSocketError();
        return -1;
    }
    return sent;
}

}  // namespace

SOCKET PalluxHelper::CreateUDPSocket(unsigned long Address, unsigned short uPort) {
    const SOCKET s = BoundSocket(static_cast<std::uint32_t>(Address), uPort);
    if (s == INVALID_SOCKET) {
        return INVALID_SOCKET;
    }
    // Don't-fragment: written back as read, so it stays as the system set it.
    int dontFragment = 0;
    if (!GetInt(s, SocketOption::DontFragment, dontFragment)) {
        ProcessSocketError();
    } else if (!SetInt(s, SocketOption::DontFragment, dontFragment)) {
        ProcessSocketError();
    } else {
        GetInt(s, SocketOption::DontFragment, dontFragment);
    }
    return s;
}

SOCKET PalluxHelper::CreateSocketForBroadcasting(unsigned long Address, unsigned short uPort) {
    const SOCKET s = BoundSocket(static_cast<std::uint32_t>(Address), uPort);
    if (s == INVALID_SOCKET) {
        return INVALID_SOCKET;
    }
    if (!SetInt(s, SocketOption::SendBuffer, kBufferBytes)) {
        ProcessSocketError();  // a smaller buffer still sends
    }
    if (!SetInt(s, SocketOption::Broadcast, 1)) {
        return Abandon(s);
    }
    return s;
}

SOCKET PalluxHelper::CreateMultiCast(struct in_addr localAddress, int port,
                                     struct in_addr multicastAddress) {
    // Linux hands no group traffic to a socket bound to a unicast interface address (the
    // membership names the interface instead), and one bound to the wildcard address also
    // gets every unicast datagram sent to the port: a stream another program sends there (to
    // a client gone from that port, say) would mix with the group's. Bound to the group, it
    // gets the group's datagrams only. Windows refuses a group as the address: the wildcard.
#if defined(_WIN32)
    const std::uint32_t boundTo = INADDR_ANY;
#else
    const std::uint32_t boundTo = multicastAddress.s_addr;
#endif
    const SOCKET s = BoundSocket(boundTo, static_cast<unsigned short>(port));
    if (s == INVALID_SOCKET) {
        return INVALID_SOCKET;
    }
    // Such a socket would also get every other group joined on this computer for the port
    // (Linux's default), so two servers on one address streaming to two groups would mix.
    // Only its own group, then; Windows does that by itself. A socket that cannot promise it
    // is not handed out: a mixed stream is silently wrong data.
    if (!SetInt(s, SocketOption::MulticastAll, 0)) {
        return Abandon(s);
    }
    ip_mreq membership{};
    membership.imr_multiaddr = multicastAddress;
    membership.imr_interface = localAddress;
    if (ostra::net::setsockopt(s, SocketOption::AddMembership,
                               reinterpret_cast<const char*>(&membership),
                               sizeof membership) != 0) {
        return Abandon(s);
    }
    SetInt(s, SocketOption::ReceiveBuffer, kBufferBytes);
    int granted = 0;
    GetInt(s, SocketOption::ReceiveBuffer, granted);
    if (granted < kBufferBytes) {
        char message[64];
        std::snprintf(message, sizeof message, "[HELPER] ReceiveBuffer size = %d", granted);
        TraceMessage(2, message);
    }
    return s;
}

int PalluxHelper::SendToAddress(SOCKET s, unsigned short uPort, struct in_addr Address,
                                char* szData, int nLength) {
    return Send(s, uPort, Address.s_addr, szData, nLength);
}

int PalluxHelper::Broadcast(SOCKET s, unsigned short uPort, char* szData, int nLength) {
    return Send(s, uPort, INADDR_BROADCAST, szData, nLength);
}
