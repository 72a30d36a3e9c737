/*
 * Feeds made-up interface lists to OrderLocalAddresses and compares the answers as text, so the
 * results do not depend on the network of the machine running them.
 */
#include "platform/posix/LocalAddressOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Sockets.h"

namespace {

using ostra::net::posix::InterfaceAddress;
using ostra::net::posix::OrderLocalAddresses;

InterfaceAddress Entry(const char* text, bool up, bool loopback) {
    InterfaceAddress entry{};
    entry.address.s_addr = inet_addr(text);
    entry.up = up;
    entry.loopback = loopback;
    return entry;
}

std::vector<std::string> Ordered(const std::vector<InterfaceAddress>& list, int capacity) {
    // A negative capacity would turn into a huge size, so the buffer is empty then, while the call
    // still gets the negative number itself.
    std::vector<in_addr> out(static_cast<size_t>(capacity > 0 ? capacity : 0));
    const int n =
        OrderLocalAddresses(list.data(), static_cast<int>(list.size()), out.data(), capacity);
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) {
        // inet_ntoa reuses its buffer, so each text is copied into a string before the next call.
        texts.push_back(inet_ntoa(out[static_cast<size_t>(i)]));
    }
    return texts;
}

TEST(LocalAddressOrder, LoopbackLastDownDroppedSystemOrderKept) {
    const std::vector<InterfaceAddress> list = {
        Entry("127.0.0.1", true, true),     Entry("10.0.0.5", true, false),
        Entry("192.168.1.9", false, false), Entry("172.16.0.2", true, false),
        Entry("127.0.0.2", true, true),
    };
    EXPECT_EQ(Ordered(list, 10),
              (std::vector<std::string>{"10.0.0.5", "172.16.0.2", "127.0.0.1", "127.0.0.2"}));
}

TEST(LocalAddressOrder, CapacityKeepsTheFirstInOrder) {
    const std::vector<InterfaceAddress> list = {
        Entry("127.0.0.1", true, true),
        Entry("10.0.0.5", true, false),
        Entry("10.0.0.6", true, false),
    };
    // The cut comes after the ordering: loopback is first in the list, yet it is the one left out.
    EXPECT_EQ(Ordered(list, 2), (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
    EXPECT_TRUE(Ordered(list, 0).empty());
    EXPECT_TRUE(Ordered(list, -1).empty());
}

TEST(LocalAddressOrder, OnlyLoopbackStillAnswers) {
    EXPECT_EQ(Ordered({Entry("127.0.0.1", true, true)}, 4),
              (std::vector<std::string>{"127.0.0.1"}));
    // An interface that is down is not used even when it is the only one.
    EXPECT_TRUE(Ordered({Entry("10.1.1.1", false, false)}, 4).empty());
}

}  // namespace
