// The socket face on real sockets, on 127.0.0.1 only, with ports chosen by the system.
#include "platform/Sockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "win32/Wine.h"

namespace {

using ostra::net::SocketOption;

// Windows wants the socket library started before any socket call; POSIX does not mind.
class SocketLibrary : public ::testing::Environment {
public:
    // GoogleTest runs this once before the first test, and TearDown gives back the one startup
    // after the last.
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data_), 0); }
    void TearDown() override { WSACleanup(); }

private:
    WSADATA data_;
};
::testing::Environment* const kSocketLibrary =
    ::testing::AddGlobalTestEnvironment(new SocketLibrary);

// Held in network byte order, as the socket calls want it, so tests compare s_addr with it
// directly and without conversion.
const in_addr kLoopback = [] {
    in_addr a;
    a.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}();

// Takes the port in host order and converts it here; the address must already be in network order.
// The empty braces also zero the padding at the end of the structure.
sockaddr_in Address(in_addr address, unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr = address;
    return a;
}

// A UDP socket bound to 127.0.0.1 on a port of the system's choosing; closed at the end.
struct Socket {
    // Opened before the constructor's body runs, so bind can use it at once. The object owns the
    // handle and closes it in the destructor: pass s or a reference around, not a copy of the
    // object.
    SOCKET s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    unsigned short port = 0;
    // Port 0 asks the system for a free one, and getsockname then tells which it was. The checks
    // are EXPECT because GoogleTest's ASSERT macros return from the function, which a constructor
    // does not allow.
    Socket() {
        const sockaddr_in a = Address(kLoopback, 0);
        EXPECT_EQ(ostra::net::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        sockaddr_in bound{};
        int length = sizeof bound;
        EXPECT_EQ(ostra::net::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length), 0);
        // The size of an IPv4 sockaddr_in; the call must write back the length it used.
        EXPECT_EQ(length, 16);
        port = ntohs(bound.sin_port);
    }
    ~Socket() { closesocket(s); }
    // The port is in host order, as the port member is. Returns what sendto gives, so a test can
    // expect a failure too.
    int SendTo(unsigned short to, const char* data, int length) const {
        const sockaddr_in a = Address(kLoopback, to);
        return ostra::net::sendto(s, data, length, 0, reinterpret_cast<const sockaddr*>(&a),
                                  sizeof a);
    }
};

int GetInt(SOCKET s, SocketOption option) {
    // A value of -1 shows up in the caller's comparison if the call leaves it untouched. The
    // length goes in as the room available and must come back as the four bytes of an int.
    int value = -1;
    int length = sizeof value;
    EXPECT_EQ(ostra::net::getsockopt(s, option, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_EQ(length, 4);
    return value;
}

// Hands back the raw result without checking it, because some callers expect SOCKET_ERROR.
int SetInt(SOCKET s, SocketOption option, int value) {
    return ostra::net::setsockopt(s, option, reinterpret_cast<const char*>(&value), sizeof value);
}

TEST(Sockets, SendAndReceiveOneDatagramWithItsSource) {
    Socket a, b;
    ASSERT_NE(a.port, 0);
    ASSERT_EQ(a.SendTo(b.port, "hello", 5), 5);
    char buffer[64];
    sockaddr_in from{};
    int fromLength = sizeof from;
    ASSERT_EQ(ostra::net::recvfrom(b.s, buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength),
              5);
    // The datagram carries no terminator, so the string is built from the five bytes received.
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(fromLength, 16);
    EXPECT_EQ(from.sin_addr.s_addr, kLoopback.s_addr);
    // The source must be the sender's bound port, which is what a receiver would answer to.
    EXPECT_EQ(ntohs(from.sin_port), a.port);
}

// Each switch goes to 1 and then to 0, so at least one of the two calls changes something whatever
// the default is.
TEST(Sockets, SwitchesReadBackAsSet) {
    Socket a;
    for (SocketOption option :
         {SocketOption::ReuseAddress, SocketOption::Broadcast, SocketOption::MulticastLoop}) {
        ASSERT_EQ(SetInt(a.s, option, 1), 0);
        EXPECT_EQ(GetInt(a.s, option), 1);
        ASSERT_EQ(SetInt(a.s, option, 0), 0);
        EXPECT_EQ(GetInt(a.s, option), 0);
    }
    ASSERT_EQ(SetInt(a.s, SocketOption::MulticastTtl, 3), 0);
    EXPECT_EQ(GetInt(a.s, SocketOption::MulticastTtl), 3);
    // This option carries an in_addr and not an int, so it cannot go through SetInt and GetInt.
    ASSERT_EQ(ostra::net::setsockopt(a.s, SocketOption::MulticastInterface,
                                     reinterpret_cast<const char*>(&kLoopback), sizeof kLoopback),
              0);
    in_addr out{};
    int length = sizeof out;
    ASSERT_EQ(ostra::net::getsockopt(a.s, SocketOption::MulticastInterface,
                                     reinterpret_cast<char*>(&out), &length),
              0);
    EXPECT_EQ(out.s_addr, kLoopback.s_addr);
}

// Value 0, keeping out groups that only other sockets joined, must succeed on every platform. What
// value 1 does differs, so it is checked only for Linux and Windows.
TEST(Sockets, OwnGroupsOnlyIsGrantedEverywhere) {
    Socket a;
    ASSERT_EQ(SetInt(a.s, SocketOption::MulticastAll, 0), 0);
    EXPECT_EQ(GetInt(a.s, SocketOption::MulticastAll), 0);
#if defined(__linux__)
    ASSERT_EQ(SetInt(a.s, SocketOption::MulticastAll, 1), 0);
    EXPECT_EQ(GetInt(a.s, SocketOption::MulticastAll), 1);
#elif defined(_WIN32)
    // Windows has no way to hand a socket the groups of others.
    EXPECT_EQ(SetInt(a.s, SocketOption::MulticastAll, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
#endif
}

// Linux doubles the size it is given and reports the doubled figure, so a plain read after setting
// 65536 would give 131072. The socket layer has to hide that.
TEST(Sockets, BufferSizesReadBackAsGrantedNotDoubled) {
    Socket a;
    for (SocketOption option : {SocketOption::ReceiveBuffer, SocketOption::SendBuffer}) {
        ASSERT_EQ(SetInt(a.s, option, 65536), 0);
        EXPECT_EQ(GetInt(a.s, option), 65536);
    }
}

TEST(Sockets, DontFragmentWrittenBackAsReadStaysAndCanBeSwitched) {
    Socket a;
    // The default is read and not assumed, since systems differ. Whatever value the read gives
    // must be accepted by the write, so that code can save the setting and restore it.
    const int initial = GetInt(a.s, SocketOption::DontFragment);
    ASSERT_EQ(SetInt(a.s, SocketOption::DontFragment, initial), 0);
    EXPECT_EQ(GetInt(a.s, SocketOption::DontFragment), initial);
    ASSERT_EQ(SetInt(a.s, SocketOption::DontFragment, 1), 0);
    EXPECT_EQ(GetInt(a.s, SocketOption::DontFragment), 1);
    ASSERT_EQ(SetInt(a.s, SocketOption::DontFragment, 0), 0);
    EXPECT_EQ(GetInt(a.s, SocketOption::DontFragment), 0);
}

// One byte is short of the int a switch needs, and four bytes cover only the group address of the
// eight-byte ip_mreq. Both must be refused by length before the value is used.
TEST(Sockets, OptionValuesTooShortAreRefused) {
    Socket a;
    char small = 1;
    EXPECT_EQ(ostra::net::setsockopt(a.s, SocketOption::Broadcast, &small, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    ip_mreq membership{};
    EXPECT_EQ(ostra::net::setsockopt(a.s, SocketOption::AddMembership,
                                     reinterpret_cast<const char*>(&membership), 4),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST(Sockets, FailuresReportWindowsSocketsCodes) {
    Socket a;
    // Cleared first, so that the code read below can only come from the failed send.
    WSASetLastError(0);
    // An IPv4 UDP datagram holds at most 65,507 bytes of data, so 70,000 cannot be sent on any
    // interface.
    std::vector<char> big(70000, 'x');
    EXPECT_EQ(a.SendTo(a.port, big.data(), static_cast<int>(big.size())), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);

    // The same address and port again, without address reuse.
    const SOCKET second = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // Port a.port is still held by the first socket, which stays open to the end of the test.
    const sockaddr_in taken = Address(kLoopback, a.port);
    EXPECT_EQ(ostra::net::bind(second, reinterpret_cast<const sockaddr*>(&taken), sizeof taken),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    EXPECT_EQ(closesocket(second), 0);

    // Closing again must fail as not a socket. Open nothing between the two closes: the system may
    // give the freed number to the new socket, and this call would then close that one.
    EXPECT_EQ(closesocket(second), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

    // A membership on an address that is no interface's.
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = inet_addr("239.255.77.1");
    membership.imr_interface.s_addr = inet_addr("192.0.2.77");
    EXPECT_EQ(ostra::net::setsockopt(a.s, SocketOption::AddMembership,
                                     reinterpret_cast<const char*>(&membership), sizeof membership),
              SOCKET_ERROR);
    // Wine passes on Linux's refusal of the interface (ENODEV) as WSAEINVAL.
    EXPECT_EQ(WSAGetLastError(), ostra::test::RunningUnderWine() ? WSAEINVAL : WSAEADDRNOTAVAIL);
}

TEST(Sockets, SuccessLeavesTheLastErrorAsItWas) {
    // An arbitrary mark that stands for an error left by earlier code. It has to survive every
    // successful call below, even where the system call underneath fails on the way.
    constexpr int kEarlier = 4242;
    WSASetLastError(kEarlier);
    Socket a, b;  // socket, bind, getsockname
    EXPECT_EQ(WSAGetLastError(), kEarlier);
    ASSERT_EQ(a.SendTo(b.port, "x", 1), 1);
    char buffer[4];
    // Both source arguments may be null when the caller does not want the sender's address.
    ASSERT_EQ(ostra::net::recvfrom(b.s, buffer, sizeof buffer, 0, nullptr, nullptr), 1);
    EXPECT_EQ(SetInt(a.s, SocketOption::Broadcast, 1), 0);
    EXPECT_EQ(GetInt(a.s, SocketOption::Broadcast), 1);
    EXPECT_EQ(WSAGetLastError(), kEarlier);
    in_addr addresses[4];
    EXPECT_GE(ostra::net::LocalAddresses(addresses, 4), 1);
    char name[256];
    EXPECT_EQ(ostra::net::ComputerName(name, sizeof name), 0);
    char service[16];
    const sockaddr_in loopback = Address(kLoopback, 27015);
    EXPECT_EQ(ostra::net::NumericNameInfo(loopback, name, sizeof name, service, sizeof service), 0);
    // On Linux the system call answers ENOTCONN for a datagram socket that has no peer. The layer
    // must still report success here and leave the last error alone.
    EXPECT_EQ(ostra::net::shutdown(a.s, SD_BOTH), 0);
    EXPECT_EQ(WSAGetLastError(), kEarlier);
}

// POSIX would cut the datagram to four bytes and report success. Windows reports an error but
// still fills the buffer, and both halves of that are expected: WSAEMSGSIZE, with 0123 delivered.
TEST(Sockets, DatagramLongerThanTheBufferFailsWithMsgSize) {
    Socket a, b;
    ASSERT_EQ(a.SendTo(b.port, "0123456789", 10), 10);
    char buffer[4];
    EXPECT_EQ(ostra::net::recvfrom(b.s, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buffer, 4), "0123");
}

TEST(Sockets, ShutdownBothWaysWakesABlockedReceive) {
    Socket a;
    auto receive = std::async(std::launch::async, [&] {
        char buffer[16];
        return ostra::net::recvfrom(a.s, buffer, sizeof buffer, 0, nullptr, nullptr);
    });
    // Whether the receive is already blocked or not yet started, it must come back.
    EXPECT_EQ(ostra::net::shutdown(a.s, SD_BOTH), 0);
    // The wait is bounded because get, and the destructor of a future from std::async, block until
    // the thread ends. Without the datagram sent below, a stuck receive would hang the whole run
    // instead of failing one test.
    if (receive.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "receive still blocked after shutdown";
        a.SendTo(a.port, "x", 1);  // free the thread so the test can end
    }
    EXPECT_NE(receive.get(), 5);
}

TEST(Sockets, ShutdownWakesAReceiveThatIsAlreadyBlocked) {
    Socket a;
    std::promise<void> started;
    auto receive = std::async(std::launch::async, [&] {
        char buffer[16];
        // Tells only that the thread is running, not that it is inside recvfrom yet; the pause
        // after the wait covers the rest.
        started.set_value();
        return ostra::net::recvfrom(a.s, buffer, sizeof buffer, 0, nullptr, nullptr);
    });
    started.get_future().wait();
    // Give the receive time to block; the outcome must be the same if it has not yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ostra::net::shutdown(a.s, SD_BOTH), 0);
    if (receive.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "receive still blocked after shutdown";
        a.SendTo(a.port, "x", 1);  // free the thread so the test can end
    }
    // Zero, the answer for an orderly end, and not SOCKET_ERROR: a receiving loop can tell
    // shutdown from a failure.
    EXPECT_EQ(receive.get(), 0);
    // Every receive after it answers the same at once.
    char buffer[16];
    // Called on the test's own thread with no time limit, so the shutdown has to last beyond the
    // one receive it woke.
    EXPECT_EQ(ostra::net::recvfrom(a.s, buffer, sizeof buffer, 0, nullptr, nullptr), 0);
}

TEST(Sockets, ComputerNameAndLocalAddresses) {
    char name[256];
    ASSERT_EQ(ostra::net::ComputerName(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // One byte has room for the terminator alone, so any name that is not empty has to be refused
    // and not cut short.
    char tiny[1];
    EXPECT_NE(ostra::net::ComputerName(tiny, sizeof tiny), 0);

    in_addr addresses[16];
    const int n = ostra::net::LocalAddresses(addresses, 16);
    ASSERT_GE(n, 1);
#if !defined(_WIN32)
    // The interface list ends with loopback; on Windows the name lookup decides the list.
    EXPECT_EQ(addresses[n - 1].s_addr & htonl(0xFF000000u), htonl(0x7F000000u));
#endif
    // With no room the answer is the number stored, 0, and not the number that exists.
    EXPECT_EQ(ostra::net::LocalAddresses(addresses, 0), 0);
}

TEST(Sockets, NumericNameInfoNeverResolves) {
    sockaddr_in a = Address(kLoopback, 27015);
    char host[256];
    char service[256];
    ASSERT_EQ(ostra::net::NumericNameInfo(a, host, sizeof host, service, sizeof service), 0);
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_STREQ(service, "27015");
    // The structure stays the 16 bytes of an IPv4 address while the family now claims IPv6, which
    // needs 28. The call must refuse it and not read past the end.
    a.sin_family = AF_INET6;  // too short for its family
    EXPECT_NE(ostra::net::NumericNameInfo(a, host, sizeof host, service, sizeof service), 0);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

}  // namespace
