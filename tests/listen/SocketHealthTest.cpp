// What pallux-listen reads of its sockets from the system: the drops of the kernel's UDP table
// for the process's own sockets, and the receive buffer granted.
#include <gtest/gtest.h>

#include <string>

#include "platform/Sockets.h"
#include "tools/pallux-listen/ListenFormat.h"
#include "tools/pallux-listen/SocketHealth.h"

namespace ostra::listen {
namespace {

TEST(SocketHealth, DropsOfTheProcessSocketsOnly) {
    const std::string table =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode ref pointer drops\n"
        "  120: 00000000:05E7 00000000:0000 07 00000000:00000000 00:00000000 00000000     0    "
        "    0 4411 2 0000000000000000 17\n"
        "  121: 0100007F:D431 00000000:0000 07 00000000:00000000 00:00000000 00000000     0    "
        "    0 4412 2 0000000000000000 5\n"
        "  122: 0100007F:D432 00000000:0000 07 00000000:00000000 00:00000000 00000000     0    "
        "    0 9999 2 0000000000000000 1000\n"
        "  123: cut short\n";
    int matched = 0;
    EXPECT_EQ(DropsOfSockets(table, {4411, 4412, 31337}, matched), 22);
    EXPECT_EQ(matched, 2);
    EXPECT_EQ(DropsOfSockets(table, {}, matched), 0);
    EXPECT_EQ(matched, 0);
}

TEST(SocketHealth, AdviceNamesTheSettingOnlyWhenTheBufferCameOutSmaller) {
    SocketHealth h;
    EXPECT_EQ(ReceiveBufferAdvice(h), "");
    h.known = true;
    h.smallestBuffer = kAskedReceiveBuffer;
    EXPECT_EQ(ReceiveBufferAdvice(h), "");
    h.smallestBuffer = 212992;
    EXPECT_EQ(ReceiveBufferAdvice(h),
              "the system granted a receive buffer of 212992 bytes of the 1048576 asked; "
              "raising net.core.rmem_max lifts the limit");
    EXPECT_EQ(ListenFormat(false).BufferAdvice(h), "pallux-listen: " + ReceiveBufferAdvice(h));
    EXPECT_EQ(ListenFormat(true).BufferAdvice(h), "");
}

#if defined(__linux__)
struct Socket {
    Socket() {
        s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ostra::net::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int length = sizeof a;
        ostra::net::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        address = a;
    }
    ~Socket() { closesocket(s); }
    SOCKET s;
    sockaddr_in address;
};

// A socket that is not read while datagrams pile up: the system's drops show, and they are
// exactly what never arrived.
TEST(SocketHealth, DropsOfAFullReceiveBufferAreWhatNeverArrived) {
    const SocketHealth before = ReadSocketHealth();
    ASSERT_TRUE(before.known);
    Socket receiver, sender;
    int small = 4096;
    ASSERT_EQ(ostra::net::setsockopt(receiver.s, ostra::net::SocketOption::ReceiveBuffer,
                                     reinterpret_cast<const char*>(&small), sizeof small),
              0);
    const SocketHealth open = ReadSocketHealth();
    EXPECT_EQ(open.sockets, before.sockets + 2);
    EXPECT_GE(open.smallestBuffer, 0);
    EXPECT_LT(open.smallestBuffer, kAskedReceiveBuffer);

    constexpr int kSent = 300;
    char data[1000] = {};
    for (int i = 0; i < kSent; ++i) {
        ASSERT_EQ(ostra::net::sendto(sender.s, data, sizeof data, 0,
                                     reinterpret_cast<const sockaddr*>(&receiver.address),
                                     sizeof receiver.address),
                  static_cast<int>(sizeof data));
    }
    const SocketHealth full = ReadSocketHealth();
    ASSERT_GT(full.drops, before.drops);
    // Drain what was kept: once shut down, a receive hands out what is queued, then 0.
    ASSERT_EQ(ostra::net::shutdown(receiver.s, SD_RECEIVE), 0);
    int received = 0;
    char buffer[2048];
    while (received <= kSent &&
           ostra::net::recvfrom(receiver.s, buffer, sizeof buffer, 0, nullptr, nullptr) > 0)
        ++received;
    EXPECT_GT(received, 0);
    EXPECT_EQ(full.drops - before.drops, kSent - received);
}
#endif

}  // namespace
}  // namespace ostra::listen
