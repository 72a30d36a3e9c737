// The three socket constructors and the send functions on real sockets, 127.0.0.1 only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TraceCapture.h"
#include "helpers/PalluxHelper.h"
#include "platform/Sockets.h"
#include "win32/WindowsCounts.h"
#include "win32/Wine.h"

namespace {

using ostra::net::SocketOption;

// Kept in network byte order, as the socket constructors take it. On 64-bit Linux unsigned long is
// wider than s_addr, hence the casts to 32 bits where the two are compared.
const unsigned long kLoopback = [] {
    in_addr a;
    a.s_addr = htonl(INADDR_LOOPBACK);
    return static_cast<unsigned long>(a.s_addr);
}();

in_addr Addr(unsigned long address) {
    in_addr a;
    a.s_addr = static_cast<std::uint32_t>(address);
    return a;
}

int GetInt(SOCKET s, SocketOption option) {
    // Starts at -1 so that a failed query returns a value that is neither 0 nor 1 and cannot pass
    // for an option's state.
    int value = -1;
    int length = sizeof value;
    EXPECT_EQ(ostra::net::getsockopt(s, option, reinterpret_cast<char*>(&value), &length), 0);
    return value;
}

unsigned short PortOf(SOCKET s) {
    sockaddr_in bound{};
    // In and out: it must hold the size of the buffer before the call, and the call overwrites it
    // with the size of the address.
    int length = sizeof bound;
    EXPECT_EQ(ostra::net::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    return ntohs(bound.sin_port);
}

in_addr BoundAddressOf(SOCKET s) {
    sockaddr_in bound{};
    int length = sizeof bound;
    EXPECT_EQ(ostra::net::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    return bound.sin_addr;
}

size_t OpenDescriptors() {
#if defined(_WIN32)
    return static_cast<size_t>(ostra::test::OpenSockets());
#else
    size_t n = 0;
    // The iterator holds a descriptor of its own while it walks the directory, so the count
    // includes it. Each call adds the same extra, which is why only counts from two calls are
    // compared, never one against a fixed number.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
#endif
}

// Closes the socket at the end of a test.
struct Owned {
    SOCKET s;
    ~Owned() {
        // A failed constructor returns INVALID_SOCKET, which may be held here and is not closed.
        // Objects local to a test body are destroyed before TearDown, so the sockets are closed
        // while the library is still started.
        if (s != INVALID_SOCKET) {
            closesocket(s);
        }
    }
};

std::string Receive(SOCKET s) {
    char buffer[2048];
    const int n = ostra::net::recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr);
    // Both an error (-1) and an empty datagram give an empty string, so a test that expects text
    // fails on either.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

class HelperSockets : public ::testing::Test {
protected:
    // Each test makes its own start-up and TearDown releases it, so no test depends on the socket
    // library being left running by another.
    void SetUp() override { ASSERT_EQ(PalluxHelper::InitializeWinsock(), 0); }
    void TearDown() override { PalluxHelper::UninitializeWinsock(); }
};

TEST_F(HelperSockets, UdpSocketIsBoundWithItsOptions) {
    Owned u{PalluxHelper::CreateUDPSocket(kLoopback, 0)};
    ASSERT_NE(u.s, INVALID_SOCKET);
    // Port 0 was asked for, so a port other than 0 shows that the bind took place and the system
    // chose one.
    EXPECT_NE(PortOf(u.s), 0);
    EXPECT_EQ(BoundAddressOf(u.s).s_addr, static_cast<std::uint32_t>(kLoopback));
    EXPECT_EQ(GetInt(u.s, SocketOption::ReuseAddress), 1);
    EXPECT_EQ(GetInt(u.s, SocketOption::Broadcast), 0);
    // Don't-fragment as a fresh socket has it.
    Owned fresh{ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)};
    // Compared with an untouched socket instead of a fixed number, because the default differs
    // between systems.
    EXPECT_EQ(GetInt(u.s, SocketOption::DontFragment), GetInt(fresh.s, SocketOption::DontFragment));
}

TEST_F(HelperSockets, BroadcastSocketAllowsBroadcastsWithItsSendBuffer) {
    Owned b{PalluxHelper::CreateSocketForBroadcasting(kLoopback, 0)};
    ASSERT_NE(b.s, INVALID_SOCKET);
    EXPECT_EQ(BoundAddressOf(b.s).s_addr, static_cast<std::uint32_t>(kLoopback));
    EXPECT_EQ(GetInt(b.s, SocketOption::ReuseAddress), 1);
    EXPECT_EQ(GetInt(b.s, SocketOption::Broadcast), 1);
    Owned fresh{ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)};
    // The system may grant less than the 1 MiB asked for, never less than a fresh socket has.
    EXPECT_GE(GetInt(b.s, SocketOption::SendBuffer), GetInt(fresh.s, SocketOption::SendBuffer));
}

TEST_F(HelperSockets, SendToAddressDeliversOneDatagram) {
    // The sender is a broadcast socket on purpose: allowing broadcasts must not keep it from
    // sending to a single address.
    Owned from{PalluxHelper::CreateSocketForBroadcasting(kLoopback, 0)};
    Owned to{PalluxHelper::CreateUDPSocket(kLoopback, 0)};
    char data[] = "ping";
    EXPECT_EQ(PalluxHelper::SendToAddress(from.s, PortOf(to.s), Addr(kLoopback), data, 4), 4);
    EXPECT_EQ(Receive(to.s), "ping");
}

TEST_F(HelperSockets, NoSocketSendsNothingAndReportsNothing) {
    // Level 4 lets through messages of level 4 and below, so a socket error, which is reported at
    // level 3, would be seen here. Both calls must return 0, not -1, and leave the trace empty.
    TraceCapture capture(4);
    char data[] = "x";
    EXPECT_EQ(PalluxHelper::SendToAddress(INVALID_SOCKET, 9, Addr(kLoopback), data, 1), 0);
    EXPECT_EQ(PalluxHelper::Broadcast(INVALID_SOCKET, 9, data, 1), 0);
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(HelperSockets, OversizedSendFailsWithMsgSize) {
    TraceCapture capture(3);
    Owned u{PalluxHelper::CreateUDPSocket(kLoopback, 0)};
    ASSERT_NE(u.s, INVALID_SOCKET);
    // More than an IPv4 UDP datagram can carry: 65535 bytes less 20 for the IP header and 8 for
    // the UDP header leaves 65507. The send is therefore refused locally, whatever the buffer
    // sizes.
    std::vector<char> big(70000, 'x');
    EXPECT_EQ(PalluxHelper::SendToAddress(u.s, PortOf(u.s), Addr(kLoopback), big.data(),
                                          static_cast<int>(big.size())),
              -1);
    // The send has already reported this error, and the code is still there to be read again:
    // reporting does not clear the thread's last error.
    EXPECT_EQ(PalluxHelper::ProcessSocketError(), 10040);
    const auto messages = capture.Messages();
    ASSERT_EQ(messages.size(), 2u);  // once from the send, once from the call above
    // The pair is level and text: socket errors are traced at level 3, which is why the capture is
    // opened at 3.
    EXPECT_EQ(messages[0], std::make_pair(3, std::string("Socket error 10040: WSAEMSGSIZE")));
    EXPECT_EQ(messages[1], messages[0]);
}

TEST_F(HelperSockets, FatalBindFailureReportsAndLeavesNoSocketOpen) {
    // This socket occupies a port without asking for address reuse. On Linux a port can be shared
    // only if both sockets ask for it, so the constructors' own request does not help them and
    // their bind is refused.
    Owned taken{ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)};
#if defined(_WIN32)
    // On Windows a socket that asks for address reuse may take over a port bound without it;
    // only an exclusive binding keeps the port, and the refusal is WSAEACCES.
    const int exclusive = 1;
    ASSERT_EQ(::setsockopt(taken.s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                           reinterpret_cast<const char*>(&exclusive), sizeof exclusive),
              0);
    const char* const refusal = "Socket error 10013: WSAEACCES";
#else
    const char* const refusal = "Socket error 10048: WSAEADDRINUSE";
#endif
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = Addr(kLoopback);
    // The port in the address is still 0, so the system picks a free one and the test cannot clash
    // with a port already in use.
    ASSERT_EQ(ostra::net::bind(taken.s, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    const unsigned short port = PortOf(taken.s);  // bound without address reuse

    TraceCapture capture(3);
    // Counted after the occupying socket was opened and before the constructors run, so a
    // difference later can only come from a socket they left behind.
    const size_t before = OpenDescriptors();
    EXPECT_EQ(PalluxHelper::CreateUDPSocket(kLoopback, port), INVALID_SOCKET);
    EXPECT_EQ(PalluxHelper::CreateSocketForBroadcasting(kLoopback, port), INVALID_SOCKET);
    EXPECT_EQ(OpenDescriptors(), before);
    const auto messages = capture.Messages();
    // One message from each of the two constructors: the failed bind is reported once, and closing
    // the socket afterwards adds nothing.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].second, refusal);
}

// A group address of the administratively scoped range, different for each run, so that
// tests running at once never share one.
in_addr TestGroup() {
    std::random_device random;
    in_addr group;
    // The low 16 bits are random: 0x1234, for instance, gives 0xEFFF1234, which is 239.255.18.52.
    group.s_addr = htonl(0xEFFF0000u | (random() & 0xFFFFu));  // 239.255.x.y
    return group;
}

// A socket that sends to groups on the loopback interface, or INVALID_SOCKET.
SOCKET MulticastSender() {
    const SOCKET s = PalluxHelper::CreateUDPSocket(kLoopback, 0);
    const in_addr loopback = Addr(kLoopback);
    if (s != INVALID_SOCKET &&
        ostra::net::setsockopt(s, SocketOption::MulticastInterface,
                               reinterpret_cast<const char*>(&loopback), sizeof loopback) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

TEST_F(HelperSockets, MulticastReceiverOnLoopbackGetsItsGroup) {
    TraceCapture capture(2);
    const in_addr group = TestGroup();
    Owned receiver{PalluxHelper::CreateMultiCast(Addr(kLoopback), 0, group)};
    ASSERT_NE(receiver.s, INVALID_SOCKET);
    const unsigned short port = PortOf(receiver.s);
#if defined(_WIN32)
    EXPECT_EQ(BoundAddressOf(receiver.s).s_addr, htonl(INADDR_ANY));
#else
    EXPECT_EQ(BoundAddressOf(receiver.s).s_addr, group.s_addr);
#endif
    EXPECT_EQ(GetInt(receiver.s, SocketOption::ReuseAddress), 1);
    const int granted = GetInt(receiver.s, SocketOption::ReceiveBuffer);
    // Granted in full, or the shortfall traced at level 2.
    if (granted < 0x100000) {
        EXPECT_EQ(capture.Messages(),
                  (std::vector<std::pair<int, std::string>>{
                      {2, "[HELPER] ReceiveBuffer size = " + std::to_string(granted)}}));
    } else {
        EXPECT_TRUE(capture.Messages().empty());
    }

    Owned sender{MulticastSender()};
    ASSERT_NE(sender.s, INVALID_SOCKET);
    char data[] = "frame";
    ASSERT_EQ(PalluxHelper::SendToAddress(sender.s, port, group, data, 5), 5);
    EXPECT_EQ(Receive(receiver.s), "frame");
}

// Two receivers on one port, each in its own group: each hears only what was sent to it.
TEST_F(HelperSockets, MulticastReceiversOnOnePortGetOnlyTheirOwnGroup) {
    if (ostra::test::RunningUnderWine())
        GTEST_SKIP() << ostra::test::kWineHearsEveryGroup;
    TraceCapture capture(2);
    in_addr groups[2] = {TestGroup(), TestGroup()};
    while (groups[1].s_addr == groups[0].s_addr)
        groups[1] = TestGroup();
    Owned first{PalluxHelper::CreateMultiCast(Addr(kLoopback), 0, groups[0])};
    ASSERT_NE(first.s, INVALID_SOCKET);
    const unsigned short port = PortOf(first.s);
    Owned second{PalluxHelper::CreateMultiCast(Addr(kLoopback), port, groups[1])};
    ASSERT_NE(second.s, INVALID_SOCKET);
    EXPECT_EQ(GetInt(first.s, SocketOption::MulticastAll), 0);

    Owned sender{MulticastSender()};
    ASSERT_NE(sender.s, INVALID_SOCKET);
    char a[] = "to-a";
    char b[] = "to-b";
    ASSERT_EQ(PalluxHelper::SendToAddress(sender.s, port, groups[0], a, 4), 4);
    ASSERT_EQ(PalluxHelper::SendToAddress(sender.s, port, groups[1], b, 4), 4);
    ASSERT_EQ(PalluxHelper::SendToAddress(sender.s, port, groups[0], a, 4), 4);
    ASSERT_EQ(PalluxHelper::SendToAddress(sender.s, port, groups[1], b, 4), 4);
    // In the order sent: a datagram of the other group would come between the two.
    EXPECT_EQ(Receive(first.s), "to-a");
    EXPECT_EQ(Receive(first.s), "to-a");
    EXPECT_EQ(Receive(second.s), "to-b");
    EXPECT_EQ(Receive(second.s), "to-b");
}

// A datagram sent to the port by unicast (another program's stream, addressed to a client
// that had the port before) is no datagram of the group.
TEST_F(HelperSockets, MulticastReceiverGetsNoUnicastSentToItsPort) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows binds a multicast receiver to the wildcard address";
#endif
    const in_addr group = TestGroup();
    Owned receiver{PalluxHelper::CreateMultiCast(Addr(kLoopback), 0, group)};
    ASSERT_NE(receiver.s, INVALID_SOCKET);
    const unsigned short port = PortOf(receiver.s);
    Owned sender{MulticastSender()};
    ASSERT_NE(sender.s, INVALID_SOCKET);
    char stray[] = "stray";
    char frame[] = "frame";
    ASSERT_EQ(PalluxHelper::SendToAddress(sender.s, port, Addr(kLoopback), stray, 5), 5);
    ASSERT_EQ(PalluxHelper::SendToAddress(sender.s, port, group, frame, 5), 5);
    // In the order sent: the unicast datagram would come first.
    EXPECT_EQ(Receive(receiver.s), "frame");
}

// Sockets on ports the system picks never share one, though each allows address reuse: two
// clients on one port would each get the other's replies and stream.
TEST_F(HelperSockets, SocketsOnPickedPortsNeverShareOne) {
    constexpr int kSockets = 1500;  // shared ports, were they possible, by the dozen
    struct AllOwned {
        std::vector<SOCKET> s;
        ~AllOwned() {
            for (SOCKET each : s)
                closesocket(each);
        }
    } sockets;
    std::vector<unsigned short> ports;
    for (int i = 0; i < kSockets; ++i) {
        const SOCKET each = i % 2 == 0 ? PalluxHelper::CreateUDPSocket(kLoopback, 0)
                                       : PalluxHelper::CreateSocketForBroadcasting(kLoopback, 0);
        ASSERT_NE(each, INVALID_SOCKET);
        sockets.s.push_back(each);
        EXPECT_EQ(GetInt(each, SocketOption::ReuseAddress), 1);
        ports.push_back(PortOf(each));
    }
    std::sort(ports.begin(), ports.end());
    const auto shared = std::adjacent_find(ports.begin(), ports.end());
    EXPECT_TRUE(shared == ports.end()) << "port " << *shared << " was handed out twice";
}

TEST_F(HelperSockets, RefusedMembershipIsFatalAndLeavesNoSocketOpen) {
    TraceCapture capture(3);
    in_addr notAnInterface;
    // The address comes from a range reserved for documentation, so no local interface is expected
    // to have it, and joining a group on it is refused after the socket has been created.
    notAnInterface.s_addr = inet_addr("192.0.2.55");
    const size_t before = OpenDescriptors();
    EXPECT_EQ(PalluxHelper::CreateMultiCast(notAnInterface, 0, TestGroup()), INVALID_SOCKET);
    // The failed join comes when a socket already exists, so an unchanged count shows that
    // CreateMultiCast closed it before returning.
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_EQ(capture.Messages().size(), 1u);
    // Wine passes on Linux's refusal of the interface (ENODEV) as WSAEINVAL.
    EXPECT_EQ(capture.Messages()[0].second, ostra::test::RunningUnderWine()
                                                ? "Socket error 10022: WSAEINVAL"
                                                : "Socket error 10049: WSAEADDRNOTAVAIL");
}

}  // namespace
