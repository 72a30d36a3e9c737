/*
 * Checks the address and Winsock helpers of PalluxHelper: text to number and back, text to
 * in_addr, the list of local addresses, and start-up and release of Winsock. An address is an
 * unsigned long whose four octets lie in memory in the order they are written, so most expected
 * values are built by Bytes. Where a call may leave its output alone, the output first gets the
 * value kUntouched. Winsock counts its start-ups for the whole process, so a test that causes one
 * must release it before the last counts are checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TraceCapture.h"
#include "helpers/PalluxHelper.h"
#include "platform/Sockets.h"

namespace {

constexpr unsigned long kUntouched = 0xA5A5A5A5ul;

// The address whose bytes in memory are a, b, c, d.
unsigned long Bytes(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    const unsigned char bytes[4] = {a, b, c, d};
    std::uint32_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

TEST(StringToLong, TextsAndResults) {
    // Blanks and a plus sign are accepted before a number but not between a number and its dot,
    // and anything after the fourth number is ignored. 4294967297 is 2^32 + 1, which would pass as
    // 1 if cut to 32 bits.
    const struct {
        const char* text;
        int result;
        unsigned long stored;
    } cases[] = {
        {"127.0.0.1", static_cast<int>(Bytes(127, 0, 0, 1)), Bytes(127, 0, 0, 1)},
        {"1.2.3.4", static_cast<int>(Bytes(1, 2, 3, 4)), Bytes(1, 2, 3, 4)},
        {"1.2.3.4 and more", static_cast<int>(Bytes(1, 2, 3, 4)), Bytes(1, 2, 3, 4)},
        {"1.2.3.4.5", static_cast<int>(Bytes(1, 2, 3, 4)), Bytes(1, 2, 3, 4)},
        {" 10. 0.+0.1", static_cast<int>(Bytes(10, 0, 0, 1)), Bytes(10, 0, 0, 1)},
        {"0.0.0.0", 0, 0},
        // All ones is stored, but its result cannot be told from a failure.
        {"255.255.255.255", -1, 0xFFFFFFFFul},
        {"1.2.3.256", -1, kUntouched},
        {"1.2.3.-1", -1, kUntouched},
        {"1.2.3", -1, kUntouched},
        {"1.2.3.", -1, kUntouched},
        {"1 .2.3.4", -1, kUntouched},
        {"no numbers", -1, kUntouched},
        {"", -1, kUntouched},
        {"99999999999999999999.1.1.1", -1, kUntouched},
        {"4294967297.1.1.1", -1, kUntouched},
    };
    for (const auto& c : cases) {
        // The helper takes a writable char pointer, so each literal is copied first.
        std::string text(c.text);
        unsigned long stored = kUntouched;
        EXPECT_EQ(PalluxHelper::IPAddress_StringToLong(text.data(), &stored), c.result) << c.text;
        EXPECT_EQ(stored, c.stored) << c.text;
    }
    unsigned long stored = kUntouched;
    EXPECT_EQ(PalluxHelper::IPAddress_StringToLong(nullptr, &stored), -1);
    EXPECT_EQ(stored, kUntouched);
}

TEST(StringToLong, UpperHalfOfAWideLongStaysZero) {
    std::string text = "192.168.200.250";
    // Starts with all bits set, so an upper half that is not written shows. The last octet, 250,
    // sets the top bit on a little-endian host, where widening a signed int would fill that half
    // with ones.
    unsigned long stored = ~0ul;
    PalluxHelper::IPAddress_StringToLong(text.data(), &stored);
    // Two shifts of 16, because one of 32 is undefined where long has 32 bits.
    EXPECT_EQ(stored >> 16 >> 16, 0ul);
    in_addr address;
    address.s_addr = static_cast<std::uint32_t>(stored);
    EXPECT_EQ(address.s_addr, inet_addr("192.168.200.250"));
}

TEST(LongToString, BytesInMemoryOrder) {
    const struct {
        unsigned long address;
        const char* text;
    } cases[] = {
        {Bytes(127, 0, 0, 1), "127.0.0.1"},
        {0xFFFFFFFFul, "255.255.255.255"},
        {0, "0.0.0.0"},
        {Bytes(239, 255, 42, 99), "239.255.42.99"},
    };
    for (const auto& c : cases) {
        // Room for the longest text, 15 characters, and its NUL. The result is the length without
        // the NUL.
        char text[16];
        EXPECT_EQ(PalluxHelper::IPAddress_LongToString(c.address, text),
                  static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }
}

TEST(StringToAddr, NullOrEmptyGiveAllOnes) {
    in_addr address{};
    EXPECT_EQ(PalluxHelper::IPAddress_StringToAddr(nullptr, &address), 0);
    EXPECT_EQ(address.s_addr, 0xFFFFFFFFu);
    // Reset, so that the second call must write the all-ones value itself.
    address.s_addr = 0;
    char empty[] = "";
    EXPECT_EQ(PalluxHelper::IPAddress_StringToAddr(empty, &address), 0);
    EXPECT_EQ(address.s_addr, 0xFFFFFFFFu);
}

TEST(StringToAddr, DottedTextConvertsAndNamesAreNotResolved) {
    TraceCapture capture(4);
    in_addr address{};
    char dotted[] = "10.1.2.3";
    EXPECT_EQ(PalluxHelper::IPAddress_StringToAddr(dotted, &address), 0);
    EXPECT_EQ(address.s_addr, Bytes(10, 1, 2, 3));
    char name[] = "localhost";
    // A name gives 0 just as a good address does; the all-ones address is the one sign that
    // nothing was converted.
    EXPECT_EQ(PalluxHelper::IPAddress_StringToAddr(name, &address), 0);
    EXPECT_EQ(address.s_addr, 0xFFFFFFFFu);
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(LocalAddresses, CapacityBoundsTheAnswerAndLoopbackComesLast) {
    unsigned long none[1] = {kUntouched};
    // With no room the answer is 0 and the array is not written.
    EXPECT_EQ(PalluxHelper::GetLocalIPAddresses(none, 0), 0);
    EXPECT_EQ(none[0], kUntouched);

    unsigned long all[32];
    const int n = PalluxHelper::GetLocalIPAddresses(all, 32);
    ASSERT_GE(n, 1);
    EXPECT_EQ(all[n - 1] & 0xFFul, 127ul);  // first octet, lowest-addressed byte
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(all[i] >> 16 >> 16, 0ul);
    }
    unsigned long first[1] = {kUntouched};
    // With room for one, the list is cut after its first entry and keeps its order.
    EXPECT_EQ(PalluxHelper::GetLocalIPAddresses(first, 1), 1);
    EXPECT_EQ(first[0], all[0]);
    PalluxHelper::UninitializeWinsock();
}

TEST(Winsock, StartsOnceAndReleasesOnlyItsOwnStartup) {
    EXPECT_EQ(PalluxHelper::UninitializeWinsock(), 0);  // nothing started: still 0
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);  // someone else's start-up
    EXPECT_EQ(PalluxHelper::UninitializeWinsock(), 0);
    EXPECT_EQ(PalluxHelper::InitializeWinsock(), 0);
    // The second call must not add a start-up: one release follows, and a surplus would let the
    // last WSACleanup below succeed.
    EXPECT_EQ(PalluxHelper::InitializeWinsock(), 0);
    EXPECT_EQ(PalluxHelper::UninitializeWinsock(), 0);
    EXPECT_EQ(WSACleanup(), 0);  // the other start-up is still there, and the only one left
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST(Assignment, CopiesNothingAndReturnsItself) {
    PalluxHelper a, b;
    EXPECT_EQ(&(a = b), &a);
}

}  // namespace
