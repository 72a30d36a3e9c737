/*
 * Wraps one UDP socket: it is opened and bound, then set up for sending to a multicast group or
 * for joining one, and after that it carries datagrams. Endpoints stay in host byte order on the
 * callers' side and are converted here, on the way into and out of the socket calls. Setup reports
 * failure as false plus a sentence built from the last socket error, while sending and receiving
 * hand back the raw result. Open must succeed first, since the other calls use its handle.
 */
#include "tools/pallux-sim/SimSocket.h"

#include "platform/Sockets.h"
#include "tools/pallux-sim/SimAddress.h"

namespace ostra::sim {
namespace {

sockaddr_in ToSockaddr(Endpoint e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    a.sin_addr.s_addr = htonl(e.address);
    return a;
}

// What the failures a user can mend mean, in words; the number stays for the rest.
const char* ErrorWords(int code) {
    switch (code) {
        case 10013:
            return "permission denied";
        case 10048:
            return "address already in use (another program has this port)";
        case 10049:
            return "address not available (not an address of this computer)";
        case 10051:
            return "network unreachable";
        default:
            return nullptr;
    }
}

// Must run right after the failed call, because a later socket call may replace the code. Code
// 10013 gives "creating a socket failed: permission denied (socket error 10013)"; a code without
// words leaves just the number.
std::string LastError(const std::string& what) {
    const int code = WSAGetLastError();
    const char* words = ErrorWords(code);
    return what + " failed: " + (words != nullptr ? std::string(words) + " " : "") +
           "(socket error " + std::to_string(code) + ")";
}

bool SetReuse(SOCKET s) {
    int on = 1;
    return ostra::net::setsockopt(s, ostra::net::SocketOption::ReuseAddress,
                                  reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

}  // namespace

std::string FormatEndpoint(const Endpoint& e) {
    return FormatAddress(e.address) + ":" + std::to_string(e.port);
}

bool SimSocket::Open(Endpoint bindTo, std::string& error, bool shared) {
    // Opening again replaces the old socket instead of leaking its handle.
    Close();
    socket_ = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket_ == INVALID_SOCKET) {
        error = LastError("creating a socket");
        return false;
    }
    // A port asked for by number may already be bound by a client waiting for the group;
    // a free one is taken unshared first, so the system hands out a port nobody holds.
    const bool early = shared && bindTo.port != 0;
    sockaddr_in a = ToSockaddr(bindTo);
    // At most one of the two SetReuse calls runs. Shared port 5000 sets the option before bind,
    // shared port 0 sets it after, and an unshared socket skips both.
    if ((early && !SetReuse(socket_)) ||
        ostra::net::bind(socket_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        (shared && !early && !SetReuse(socket_))) {
        // The message is built before Close, which makes a socket call of its own and could
        // overwrite the error code.
        error = LastError("binding " + FormatEndpoint(bindTo));
        Close();
        return false;
    }
    return true;
}

// On failure the socket stays open and bound, unlike after a failed Open; options already set
// remain in force.
bool SimSocket::SetMulticastSender(uint32_t interfaceAddress, int ttl, std::string& error) {
    in_addr iface{};
    iface.s_addr = htonl(interfaceAddress);
    int loop = 1;
    using ostra::net::SocketOption;
    if (ostra::net::setsockopt(socket_, SocketOption::MulticastInterface,
                               reinterpret_cast<const char*>(&iface), sizeof iface) != 0) {
        error = LastError("setting the multicast interface " + FormatAddress(interfaceAddress));
        return false;
    }
    if (ostra::net::setsockopt(socket_, SocketOption::MulticastTtl,
                               reinterpret_cast<const char*>(&ttl), sizeof ttl) != 0 ||
        ostra::net::setsockopt(socket_, SocketOption::MulticastLoop,
                               reinterpret_cast<const char*>(&loop), sizeof loop) != 0) {
        error = LastError("setting the multicast TTL and loop-back");
        return false;
    }
    return true;
}

bool SimSocket::JoinGroup(uint32_t group, uint32_t interfaceAddress, std::string& error) {
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(group);
    membership.imr_interface.s_addr = htonl(interfaceAddress);
    if (ostra::net::setsockopt(socket_, ostra::net::SocketOption::AddMembership,
                               reinterpret_cast<const char*>(&membership),
                               sizeof membership) != 0) {
        error = LastError("joining " + FormatAddress(group));
        return false;
    }
    return true;
}

// After a bind to port 0 this is how the port the system picked is learned; 0 means the query
// failed.
uint16_t SimSocket::LocalPort() const {
    sockaddr_in a{};
    int length = sizeof a;
    if (ostra::net::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        return 0;
    }
    return ntohs(a.sin_port);
}

int SimSocket::SendTo(Endpoint to, const std::vector<uint8_t>& bytes) {
    sockaddr_in a = ToSockaddr(to);
    return ostra::net::sendto(socket_, reinterpret_cast<const char*>(bytes.data()),
                              static_cast<int>(bytes.size()), 0,
                              reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

int SimSocket::Receive(uint8_t* buffer, int capacity, Endpoint& from) {
    sockaddr_in a{};
    int length = sizeof a;
    int n = ostra::net::recvfrom(socket_, reinterpret_cast<char*>(buffer), capacity, 0,
                                 reinterpret_cast<sockaddr*>(&a), &length);
    // The sender is filled in only when bytes arrived; after 0 or -1 `from` still holds the
    // caller's earlier value.
    if (n > 0) {
        from.address = ntohl(a.sin_addr.s_addr);
        from.port = ntohs(a.sin_port);
    }
    return n;
}

void SimSocket::Shutdown() {
    if (socket_ != INVALID_SOCKET) {
        ostra::net::shutdown(socket_, SD_BOTH);
    }
}

void SimSocket::Close() {
    if (socket_ != INVALID_SOCKET) {
        closesocket(socket_);
        // Resetting the handle makes a second Close, such as the destructor's, do nothing.
        socket_ = INVALID_SOCKET;
    }
}

}  // namespace ostra::sim
