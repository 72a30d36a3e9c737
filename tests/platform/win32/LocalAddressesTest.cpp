// On Windows the computer's addresses are what looking up its own name answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/Sockets.h"

namespace {

// Compares the socket layer with the Windows calls made directly. Every test starts the socket
// library for itself, because gethostbyname fails without it.
class LocalAddresses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data_), 0); }
    void TearDown() override { WSACleanup(); }

    // The addresses that the lookup of the computer's name gives, in its order.
    static std::vector<unsigned long> LookedUp() {
        char name[MAX_COMPUTERNAME_LENGTH + 1];
        // Goes in as the size of the buffer and comes back as the number of characters without the
        // terminator.
        DWORD length = sizeof name;
        EXPECT_TRUE(GetComputerNameA(name, &length));
        const hostent* host = gethostbyname(name);
        std::vector<unsigned long> addresses;
        // The failure is recorded here and an empty list returned; the callers then stop at their
        // own check for an empty list.
        if (host == nullptr) {
            ADD_FAILURE() << "the computer's own name does not resolve";
            return addresses;
        }
        // The list ends with a null pointer. The socket library owns it and may overwrite it at
        // the thread's next lookup, so the addresses are copied out.
        for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
            in_addr a;
            std::memcpy(&a, *entry, sizeof a);
            addresses.push_back(a.s_addr);
        }
        return addresses;
    }

private:
    WSADATA data_;
};

TEST_F(LocalAddresses, AreTheComputerNameLookupInItsOrder) {
    const std::vector<unsigned long> expected = LookedUp();
    ASSERT_FALSE(expected.empty());
    // Two spare places let a list that is too long show up in the count instead of being cut to
    // the expected size.
    std::vector<in_addr> found(expected.size() + 2);
    const int n = ostra::net::LocalAddresses(found.data(), static_cast<int>(found.size()));
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(found[static_cast<size_t>(i)].s_addr, expected[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(LocalAddresses, CapacityKeepsTheFirst) {
    const std::vector<unsigned long> expected = LookedUp();
    ASSERT_FALSE(expected.empty());
    in_addr one[1] = {};
    ASSERT_EQ(ostra::net::LocalAddresses(one, 1), 1);
    EXPECT_EQ(one[0].s_addr, expected[0]);
    EXPECT_EQ(ostra::net::LocalAddresses(one, 0), 0);
    // A capacity of 0 must be settled before the buffer is touched, so null is allowed with it.
    EXPECT_EQ(ostra::net::LocalAddresses(nullptr, 0), 0);
}

// For a name of four letters length comes back as 4: a buffer of 4 must be refused and one of 5
// accepted.
TEST_F(LocalAddresses, ComputerNameIsGetComputerNameA) {
    char expected[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = sizeof expected;
    ASSERT_TRUE(GetComputerNameA(expected, &length));
    char name[256];
    ASSERT_EQ(ostra::net::ComputerName(name, sizeof name), 0);
    EXPECT_STREQ(name, expected);
    // Exactly one character too few for the name and its terminator.
    EXPECT_NE(ostra::net::ComputerName(name, static_cast<int>(length)), 0);
    EXPECT_EQ(ostra::net::ComputerName(name, static_cast<int>(length) + 1), 0);
}

}  // namespace
