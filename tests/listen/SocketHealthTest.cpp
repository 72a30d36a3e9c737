// What pallux-listen reads of its sockets from the system: the drops of the kernel's UDP table
// for the process's own sockets, and the receive buffer granted.
#include <gtest/gtest.h>

#include <string>

#include "net/UdpPeer.h"
#include "platform/Sockets.h"
#include "tools/pallux-listen/ListenFormat.h"
#include "tools/pallux-listen/SocketHealth.h"

namespace ostra::listen {
namespace {

// Rows are picked by their inode column and their last column is summed: 17 for 4411 and 5 for
// 4412 give 22. Inode 9999 is not in the list, so its 1000 drops stay out; 31337 has no row and
// adds nothing. The truncated last row is skipped.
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
    // The count was 2 from the call before, so each call must set it anew rather than add to it.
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

TEST(SocketHealth, TheSystemsUdpCountersAreReadByName) {
    const std::string snmp =
        "Ip: Forwarding DefaultTTL\n"
        "Ip: 1 64\n"
        "Udp: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors InCsumErrors "
        "IgnoredMulti MemErrors\n"
        "Udp: 1165117 11784925 8001 12960200 7990 0 11 59627 0\n"
        "UdpLite: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors "
        "InCsumErrors IgnoredMulti MemErrors\n"
        "UdpLite: 0 0 5 0 0 0 0 0 0\n";
    const UdpErrors e = ParseUdpErrors(snmp);
    EXPECT_TRUE(e.known);
    EXPECT_EQ(e.inErrors, 8001);
    EXPECT_EQ(e.receiveBufferErrors, 7990);
    EXPECT_EQ(e.checksumErrors, 11);
    // An older kernel without the checksum column tells nothing to split by.
    EXPECT_FALSE(ParseUdpErrors("Udp: InDatagrams InErrors RcvbufErrors\nUdp: 1 2 3\n").known);
    EXPECT_FALSE(ParseUdpErrors("").known);
}

TEST(SocketHealth, DropsAreSplitOnlyWhereTheSystemSawOneKind) {
    struct Case {
        const char* what;
        int64_t drops;
        int64_t buffer, checksum, other;  // what the system counted meanwhile
        int64_t bufferDrops, checksumDrops;
    };
    const Case cases[] = {
        {"only full buffers", 12, 30, 0, 0, 12, 0},
        {"only bad checksums", 5, 0, 5, 0, 0, 5},
        {"both kinds somewhere", 5, 3, 4, 0, -1, -1},
        {"another kind somewhere", 5, 5, 0, 2, -1, -1},
        {"nothing dropped here", 0, 3, 4, 1, 0, 0},
    };
    const UdpErrors since{true, 100, 40, 10};
    for (const Case& c : cases) {
        SocketHealth h;
        h.known = true;
        h.drops = c.drops;
        const UdpErrors now{true, 100 + c.buffer + c.checksum + c.other, 40 + c.buffer,
                            10 + c.checksum};
        SplitDrops(h, since, now);
        EXPECT_EQ(h.bufferDrops, c.bufferDrops) << c.what;
        EXPECT_EQ(h.checksumDrops, c.checksumDrops) << c.what;
        EXPECT_TRUE(h.systemCounts) << c.what;
        EXPECT_EQ(h.systemBufferErrors, c.buffer) << c.what;
        EXPECT_EQ(h.systemChecksumErrors, c.checksum) << c.what;
    }
    // Without the system's counters only "nothing dropped" is sure.
    SocketHealth h;
    h.known = true;
    h.drops = 3;
    SplitDrops(h, UdpErrors(), UdpErrors());
    EXPECT_EQ(h.bufferDrops, -1);
    EXPECT_FALSE(h.systemCounts);
    h.drops = 0;
    SplitDrops(h, UdpErrors(), UdpErrors());
    EXPECT_EQ(h.bufferDrops, 0);
    EXPECT_EQ(h.checksumDrops, 0);
}

#if defined(__linux__)
struct Socket {
    explicit Socket(uint16_t port = 0) {
        s = ostra::net::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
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
    const UdpErrors errorsBefore = ReadUdpErrors();
    ASSERT_TRUE(before.known);
    ASSERT_TRUE(errorsBefore.known);
    // Off the ephemeral range: a port the system hands out may have been another process's
    // client's a moment ago, whose server still streams to it.
    Socket receiver(nettest::FreeUdpPort()), sender;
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
    SocketHealth full = ReadSocketHealth();
    ASSERT_GT(full.drops, before.drops);
    // The system saw the overflow among its full-buffer errors; unless a bad checksum came
    // to some socket meanwhile, the drops are told to be of that kind.
    const UdpErrors errorsAfter = ReadUdpErrors();
    EXPECT_GE(errorsAfter.receiveBufferErrors - errorsBefore.receiveBufferErrors,
              full.drops - before.drops);
    SplitDrops(full, errorsBefore, errorsAfter);
    if (full.systemChecksumErrors == 0 && full.systemOtherErrors == 0) {
        EXPECT_EQ(full.bufferDrops, full.drops);
        EXPECT_EQ(full.checksumDrops, 0);
    } else {
        EXPECT_EQ(full.bufferDrops, -1);
    }
    // Drain what was kept: once shut down, a receive hands out what is queued, then 0.
    ASSERT_EQ(ostra::net::shutdown(receiver.s, SD_RECEIVE), 0);
    int received = 0, foreign = 0;
    char buffer[2048];
    for (;;) {
        sockaddr_in from{};
        int fromLength = sizeof from;
        if (received + foreign > kSent ||
            ostra::net::recvfrom(receiver.s, buffer, sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength) <= 0)
            break;
        if (from.sin_port == sender.address.sin_port)
            ++received;
        else
            ++foreign;
    }
    EXPECT_GT(received, 0);
    // Datagrams of another process took room in the buffer, and those of them dropped count
    // among the drops as well.
    if (foreign == 0)
        EXPECT_EQ(full.drops - before.drops, kSent - received);
    else
        EXPECT_GE(full.drops - before.drops, kSent - received) << foreign << " from elsewhere";
}
#endif

}  // namespace
}  // namespace ostra::listen
