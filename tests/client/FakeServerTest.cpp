// The fake server's client is a socket of the test's own process. A port the test's server
// takes may have been the server port of another test a moment ago, whose client goes on
// pinging it: that ping must neither become the client (the stream would go to the other
// process) nor add to the requests counted.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "EngineFixtures.h"

namespace ostra::client {
namespace {

TEST(FakeServer, APingFromAnotherProcessIsNotTakenForTheClient) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows keeps no list of a process's sockets for the fixture to read";
#else
    FakeServer server;
    server.AnswerPings(2, 3);
    ASSERT_TRUE(server.command.Ok());
    const Bytes ping = testwire::Datagram(testwire::kPing, Bytes(264, 0));
    const sockaddr_in to = nettest::Endpoint("127.0.0.1", server.command.Port());

    // The other process: only calls that are safe in a child of a threaded process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in self = nettest::Endpoint("127.0.0.1", 0);
        const bool sent =
            s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0 &&
            ::sendto(s, ping.data(), ping.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to) == static_cast<ssize_t>(ping.size());
        // The socket stays open until the server has had the ping: it is alive when looked at.
        if (sent)
            ::usleep(300 * 1000);
        _exit(sent ? 0 : 1);
    }
    ASSERT_TRUE(WaitUntil([&] { return server.ForeignPings() == 1; }));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(server.WaitForClient(50));

    UdpPeer ours;
    ASSERT_TRUE(ours.SendTo(to, ping));
    ASSERT_TRUE(server.WaitForClient());
    EXPECT_EQ(ntohs(server.Client().sin_port), ours.Port());
    EXPECT_EQ(server.Requests(testwire::kPing).size(), 1u);
    EXPECT_TRUE(ours.WaitForCount(1, 2000)) << "the reply reaches this process's socket";
    EXPECT_EQ(server.ForeignPings(), 1u);
#endif
}

}  // namespace
}  // namespace ostra::client
