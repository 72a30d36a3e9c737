// Broadcast sends to 255.255.255.255, so it is only ever run inside a network namespace that
// the test creates (holding nothing but its own loopback) and removes again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <string>

#include "helpers/PalluxHelper.h"
#include "platform/Sockets.h"

namespace {

// The test runs in two processes told apart by this variable: where it is unset the namespace is
// built, and where RunInside has set it to 1 the check itself runs. Without it the child would try
// to build a namespace of its own instead of doing the check.
constexpr const char* kInsideVariable = "OSTRA_INSIDE_TEST_NAMESPACE";

// A network namespace of a unique name, removed when the test ends however it ends.
class TestNamespace {
public:
    TestNamespace() {
        std::random_device random;
        name_ = "ostra-bcast-" + std::to_string(random() % 1000000000u);
        // A new namespace starts with its loopback down, and nothing can be sent through it until
        // the link is up. The && keeps the second command from running when the namespace could
        // not be added.
        created_ = Run("ip netns add " + name_) && Run("ip -n " + name_ + " link set lo up");
    }
    ~TestNamespace() {
        if (created_) {
            Run("ip netns delete " + name_);
        }
    }
    bool created() const { return created_; }
    // Runs this test program's `filter` inside the namespace; true when it passed.
    bool RunInside(const std::string& filter) const {
        // The link is resolved here because inside the command line /proc/self would mean the
        // shell or ip, not this test program.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        return Run(std::string(kInsideVariable) + "=1 ip netns exec " + name_ + " '" + self +
                   "' --gtest_filter=" + filter);
    }

private:
    static bool Run(const std::string& command) {
        // True only for exit status 0. ip netns exec hands on the status of the program it ran, so
        // a failed check in the child comes back as false.
        return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
    }
    std::string name_;
    bool created_ = false;
};

// Both sockets are bound to port 0, which lets the system choose, so the port has to be read back
// in host byte order.
unsigned short PortOf(SOCKET s) {
    sockaddr_in bound{};
    int length = sizeof bound;
    ostra::net::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

// The check itself, inside the namespace.
void BroadcastReachesAReceiver() {
    ASSERT_EQ(PalluxHelper::InitializeWinsock(), 0);
    in_addr loopback;
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    const SOCKET receiver = PalluxHelper::CreateUDPSocket(htonl(INADDR_ANY), 0);
    const SOCKET sender = PalluxHelper::CreateSocketForBroadcasting(loopback.s_addr, 0);
    ASSERT_NE(receiver, INVALID_SOCKET);
    ASSERT_NE(sender, INVALID_SOCKET);

    // The receive blocks, so it runs on its own thread while this one sends. The receiver is
    // already bound, so a datagram sent before the thread gets to recvfrom waits in the socket's
    // queue.
    auto received = std::async(std::launch::async, [receiver] {
        char buffer[64];
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int n = ostra::net::recvfrom(receiver, buffer, sizeof buffer, 0,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    });
    char data[] = "to everyone";
    EXPECT_EQ(PalluxHelper::Broadcast(sender, PortOf(receiver), data, 11), 11);
    if (received.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "no broadcast arrived";
        // The shutdown is there to wake the blocked recvfrom, since get() below waits for that
        // thread. The thread then returns an empty string.
        ostra::net::shutdown(receiver, SD_BOTH);
    }
    EXPECT_EQ(received.get(), "to everyone");
    // The sockets are closed only after get() has returned, because until then the other thread
    // may still be using the receiver.
    closesocket(sender);
    closesocket(receiver);
    PalluxHelper::UninitializeWinsock();
}

TEST(Broadcast, ReachesAReceiverInsideATestNamespace) {
    if (std::getenv(kInsideVariable) != nullptr) {
        BroadcastReachesAReceiver();
        return;
    }
    TestNamespace space;
    if (!space.created()) {
        GTEST_SKIP() << "creating a network namespace needs root and ip(8)";
    }
    EXPECT_TRUE(space.RunInside("Broadcast.ReachesAReceiverInsideATestNamespace"));
}

}  // namespace
