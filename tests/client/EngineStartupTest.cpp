// Start-up, connection and shut-down of both engines against a fake server on loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "EngineFixtures.h"
#include "net/ProcessCounts.h"
#include "win32/Wine.h"

namespace ostra::client {
namespace {

using testwire::kPing;
using testwire::kPingReply;

// Checks the life of a client from start to shut-down: the ping it sends, the reply that connects
// it, a restart, and what is left after a failed start. Most tests start a session against a fake
// server and compare return codes, trace lines and the server's record of requests. The failure
// tests instead take the process's thread and descriptor counts before creating the client and
// compare them afterwards, so a leaked socket or listener shows up as a difference. An instance of
// this type pairs a constructor argument with the kind of engine it should give.
struct Mode {
    int argument;
    bool multicast;
};

class EngineStartup : public ::testing::TestWithParam<Mode> {};

// Both 1 and -1 must give the unicast engine. The names are spelled out because gtest allows no
// minus sign in a test name.
INSTANTIATE_TEST_SUITE_P(Modes, EngineStartup,
                         ::testing::Values(Mode{0, true}, Mode{1, false}, Mode{-1, false}),
                         [](const auto& info) {
                             return info.param.multicast
                                        ? std::string("Multicast")
                                        : (info.param.argument < 0 ? "UnicastMinusOne" : "Unicast");
                         });

TEST_P(EngineStartup, PingsConnectsAndRestartsWithTheSamePorts) {
    Session s(GetParam().argument);
    s.server.AnswerPings(2, 3);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(s.server.WaitForClient());

    // The ping: 00 00 08 01, "PalluxLib" and zeros to 256 bytes, then 2.4.0.0 twice.
    const Bytes ping = s.server.Requests(kPing).at(0).bytes;
    // Four header bytes, 256 for the name and two versions of four bytes. The header's length, 8 +
    // 1 * 256 = 264, leaves out the header itself.
    ASSERT_EQ(ping.size(), 268u);
    EXPECT_EQ(Bytes(ping.begin(), ping.begin() + 4), (Bytes{0, 0, 8, 1}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ping[4])), "PalluxLib");
    // The name fills bytes 4 to 12 and its NUL is byte 13, which the string comparison has
    // covered; the remaining 246 bytes of the field must be zero too.
    EXPECT_EQ(Bytes(ping.begin() + 14, ping.begin() + 260), Bytes(246, 0));
    EXPECT_EQ(Bytes(ping.begin() + 260, ping.end()), (Bytes{2, 4, 0, 0, 2, 4, 0, 0}));

    EXPECT_TRUE(s.traces.Contains("[Client] Initializing using my address: 127.0.0.1", 1));
    EXPECT_TRUE(s.traces.Contains("[Client] Initializing command listener.", 1));
    // An equality, so it also checks that a unicast client starts no data listener.
    EXPECT_EQ(s.traces.Contains("[Client] Initializing data listener.", 1), GetParam().multicast);

    sServerDescription server;
    // Filled with a pattern so that the fields compared below match only if the call has written
    // them.
    std::memset(&server, 0xAB, sizeof server);
    ASSERT_EQ(s.client.GetServerDescription(&server), 0);
    EXPECT_EQ(server.connected, 1);
    EXPECT_STREQ(server.hostApp, "Halden");
    EXPECT_EQ(Bytes(server.hostVer, server.hostVer + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(server.protocolVer, server.protocolVer + 4), (Bytes{2, 3, 0, 0}));
    EXPECT_EQ(Bytes(server.hostIP, server.hostIP + 4), (Bytes{127, 0, 0, 1}));
    EXPECT_EQ(s.traces.CountPrefix(
                  "[Client] Connected. (HostApp:Halden  HostVer: 1.2.3.4  HostIP: 127.0.0.1 ("),
              1);

    // A second Initialize changes nothing and sends no ping.
    EXPECT_EQ(s.client.Initialize(s.local, s.serverAddress), 1);
    EXPECT_TRUE(s.traces.Contains("[Client] Already Initialized.", 2));
    EXPECT_EQ(s.server.Requests(kPing).size(), 1u);

    EXPECT_EQ(s.client.Uninitialize(), 0);
    // The client is already shut down, and -1 reports that there was nothing to end.
    EXPECT_EQ(s.client.Uninitialize(), -1);

    // Ports of 0 keep the ones given before: the ping reaches the same server again.
    EXPECT_EQ(s.client.Initialize(s.local, s.serverAddress, 0, 0), 0);
    // Initialize returns without waiting for the server, so let the second ping arrive before
    // counting.
    EXPECT_TRUE(s.server.command.WaitForCount(2, 2000));
    EXPECT_EQ(s.server.Requests(kPing).size(), 2u);
    EXPECT_EQ(s.traces.Count("[Client] Initializing command listener."), 2);
    EXPECT_EQ(s.client.Uninitialize(), 0);
}

TEST_P(EngineStartup, PingReplyFromAnotherHostIsIgnoredOneFromTheServerMovesTheEndpoint) {
    if (ostra::test::RunningUnderWine())
        GTEST_SKIP() << ostra::test::kWineHasOneLoopbackSource;
    // No ping answer is set on this server, so the client stays unconnected until one of the
    // hand-made replies below is accepted. Its address is known to the server only from the ping,
    // which is why WaitForClient must come before sending to it.
    Session s(GetParam().argument);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(s.server.WaitForClient());
    const uint8_t protocol[4] = {2, 3, 0, 0};
    const Bytes reply = testwire::PeerDatagram(kPingReply, "Ostra", kServerVersion, protocol);

    UdpPeer otherHost("127.0.0.2");
    ASSERT_TRUE(otherHost.SendTo(s.server.Client(), reply));
    ASSERT_TRUE(s.traces.WaitFor("[Client] Received ping from another Client.  Ignoring.", 2000));
    sServerDescription server;
    ASSERT_EQ(s.client.GetServerDescription(&server), 0);
    EXPECT_EQ(server.connected, 0);

    // The same host from another port: accepted, and the requests follow it there.
    FakeServer moved;
    moved.Answer(testwire::kModelDefinitionRequest,
                 testwire::Datagram(testwire::kModelDefinition,
                                    testwire::ModelDefinitionPayload({1, 2}, 2)));
    ASSERT_TRUE(moved.command.SendTo(s.server.Client(), reply));
    ASSERT_TRUE(WaitConnected(s.client));
    EXPECT_EQ(s.traces.CountPrefix("[Client] Connected. (HostApp:Ostra  HostVer: 1.2.3.4  HostIP: "
                                   "127.0.0.1 ("),
              1);
    sDataDescriptions* models = nullptr;
    EXPECT_EQ(s.client.GetDataDescriptions(&models), 2);
    EXPECT_EQ(moved.Requests(testwire::kModelDefinitionRequest).size(), 1u);
    EXPECT_TRUE(s.server.Requests(testwire::kModelDefinitionRequest).empty());
}

TEST_P(EngineStartup, HostNameOfTheServerIsLookedUp) {
    Session s(GetParam().argument);
    s.server.AnswerPings(2, 3);
    ASSERT_EQ(s.Start(), 0);
    sServerDescription server = {};
    // The name may come later than the start, so poll for it: up to 200 rounds of 10 ms, about two
    // seconds. The description starts zeroed, which makes an empty name mean that none has been
    // found yet.
    for (int i = 0; i < 200 && server.hostName[0] == '\0'; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(s.client.GetServerDescription(&server), 0);
    }
    EXPECT_NE(server.hostName[0], '\0') << "127.0.0.1 has a name in /etc/hosts";
}

TEST(EngineFailures, EachFailureReturnsThreeAndLeavesNothingBehind) {
    struct Case {
        const char* local;
        const char* server;  // null: no server text at all
        const char* trace;
    };
    // The rows follow the order of the checks: a local text that is no address (a number over 255,
    // words, a stray last letter), then a well-formed address that cannot be bound, then a server
    // text that is missing or is no address.
    const Case cases[] = {
        {"300.1.2.3", "127.0.0.1", "[Client] Unable to find NIC Card Address \"300.1.2.3\""},
        {"local.host", "127.0.0.1", "[Client] Unable to find NIC Card Address \"local.host\""},
        // An address of no interface here: the command socket cannot be bound.
        {"127.0.0.1x", "127.0.0.1", "[Client] Unable to find NIC Card Address \"127.0.0.1x\""},
        {"198.18.77.1", "127.0.0.1", "[Client] Error initializing broadcast socket."},
        {"127.0.0.1", nullptr, "[Client] Unable to convert \"(null)\" to IP Address for Host"},
        // A host name would convert to the broadcast address: nothing may be sent to it.
        {"127.0.0.1", "capture-pc",
         "[Client] Unable to convert \"capture-pc\" to IP Address for Host"},
    };
    for (int mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.local) + " " + (c.server ? c.server : "null"));
            if (ostra::test::RunningUnderWine() && std::strcmp(c.local, "198.18.77.1") == 0) {
                std::printf("skipped under Wine: %s\n", ostra::test::kWineBindsToAnyAddress);
                continue;
            }
            nettest::TraceLog traces(4);
            // Both counts are taken after the trace log exists and before the client does, so a
            // difference later on can be put down to the client.
            const int threads = nettest::RunningThreads();
            const int descriptors = nettest::OpenDescriptors();
            PalluxClient client(mode);
            char local[32];
            std::snprintf(local, sizeof local, "%s", c.local);
            char server[32] = {};
            if (c.server)
                std::snprintf(server, sizeof server, "%s", c.server);
            // A null server text is passed on as null, not as an empty string, since the trace
            // expected for it differs.
            EXPECT_EQ(client.Initialize(local, c.server ? server : nullptr, 1, 2), 3);
            EXPECT_TRUE(traces.Contains(c.trace, 3));
            // A thread may take a moment to vanish from the process's count after it has ended, so
            // this is polled.
            EXPECT_TRUE(WaitUntil([&] { return nettest::RunningThreads() == threads; }));
            EXPECT_EQ(nettest::OpenDescriptors(), descriptors);
            // A failed Initialize leaves the client uninitialized, so there is nothing to shut
            // down.
            EXPECT_EQ(client.Uninitialize(), -1);
        }
    }
}

TEST(EngineFailures, GetServerDescriptionBeforeInitializeIsThree) {
    PalluxClient client;
    sServerDescription server;
    std::memset(&server, 0x5A, sizeof server);
    EXPECT_EQ(client.GetServerDescription(&server), 3);
    // The fill byte is still there: the failed call has not touched the caller's record.
    EXPECT_EQ(server.connected, 0x5A);
}

TEST(EngineUnicast, PingThatCannotBeSentKeepsTheSocketForTheNextAttempt) {
    nettest::TraceLog traces(4);
    FakeServer server;
    server.AnswerPings(2, 3);
    const int descriptors = nettest::OpenDescriptors();
    PalluxClient client(1);
    char local[16] = "127.0.0.1";
    // A unicast socket may not send to the broadcast address.
    char broadcast[16] = "255.255.255.255";
    EXPECT_EQ(client.Initialize(local, broadcast, server.command.Port(), 0), 3);
    EXPECT_EQ(traces.CountPrefix("Socket error 10013"), 1);
    // One descriptor more than before: the command socket stays open although Initialize failed,
    // and Uninitialize, which returns -1 here, does not close it.
    EXPECT_EQ(nettest::OpenDescriptors(), descriptors + 1);
    EXPECT_EQ(client.Uninitialize(), -1);

    char loopback[16] = "127.0.0.1";
    EXPECT_EQ(client.Initialize(local, loopback, server.command.Port(), 0), 0);
    // Still only one more, so the second attempt took over the kept socket instead of opening
    // another. Only the Uninitialize that returns 0 brings the count back to where it began.
    EXPECT_EQ(nettest::OpenDescriptors(), descriptors + 1);
    ASSERT_TRUE(server.WaitForClient());
    sServerDescription description;
    ASSERT_EQ(client.GetServerDescription(&description), 0);
    EXPECT_EQ(description.connected, 1);
    EXPECT_EQ(client.Uninitialize(), 0);
    EXPECT_EQ(nettest::OpenDescriptors(), descriptors);
}

// Settings no server can be reached with are refused by Initialize, which names them, and
// nothing is started: a unicast client is refused only what it uses (the ports' range).
TEST(EngineFailures, UnusableSettingsAreRefusedNamingTheSetting) {
    const std::string longGroup(300, '7');
    const std::string longGroupTrace =
        "[Client] Invalid multicast group \"" + longGroup.substr(0, 127) +
        "\": not a multicast address (224.0.0.0 to 239.255.255.255).";
    struct Case {
        int commandPort;
        int dataPort;
        const char* group;  // null: the default
        bool unicastToo;
        const char* trace;
    };
    const Case cases[] = {
        {1600, 99999, nullptr, true, "[Client] Invalid data port 99999: a port is 1 to 65535."},
        {70000, 1601, nullptr, true, "[Client] Invalid command port 70000: a port is 1 to 65535."},
        {1600, 1601, "300.1.1.1", false,
         "[Client] Invalid multicast group \"300.1.1.1\": not a multicast address (224.0.0.0 to "
         "239.255.255.255)."},
        {1600, 1601, "10.1.2.3", false,
         "[Client] Invalid multicast group \"10.1.2.3\": not a multicast address (224.0.0.0 to "
         "239.255.255.255)."},
        // Cut to 127 characters when stored, as the trace shows.
        {1600, 1601, longGroup.c_str(), false, longGroupTrace.c_str()},
        {1600, 1600, nullptr, false,
         "[Client] Invalid data port 1600: the same as the command port."},
        // Ports of 0 keep 1510 and 1511; a data port of 1510 given alone is the command port.
        {0, 1510, nullptr, false, "[Client] Invalid data port 1510: the same as the command port."},
    };
    for (int mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode ? "unicast: " : "multicast: ") + c.trace);
            nettest::TraceLog traces(4);
            const int threads = nettest::RunningThreads();
            const int descriptors = nettest::OpenDescriptors();
            PalluxClient client(mode);
            if (c.group != nullptr)
                client.SetMulticastAddress(c.group);
            char local[16] = "127.0.0.1";
            char server[16] = "127.0.0.1";
            const bool refused = mode == 0 || c.unicastToo;
            const int result = client.Initialize(local, server, c.commandPort, c.dataPort);
            EXPECT_EQ(result, refused ? 3 : 0);
            EXPECT_EQ(traces.Contains(c.trace, 3), refused);
            if (refused) {
                EXPECT_FALSE(traces.Contains("[Client] Initializing command listener.", 1));
                EXPECT_EQ(nettest::RunningThreads(), threads);
                EXPECT_EQ(nettest::OpenDescriptors(), descriptors);
                EXPECT_EQ(client.Uninitialize(), -1);
            } else {
                EXPECT_EQ(client.Uninitialize(), 0);
            }
        }
    }
}

TEST(EngineFacade, ConstructorArgumentChoosesTheEngineAndVersionIs2400) {
    PalluxClient client;
    unsigned char version[4] = {9, 9, 9, 9};
    client.PalluxVersion(version);
    EXPECT_EQ(Bytes(version, version + 4), (Bytes{2, 4, 0, 0}));
    char text[28];
    // The four bytes become the four fields from the highest down, 0x01020304 giving 01:02:03:04,
    // and the second argument, 0, is the part after the dot.
    EXPECT_TRUE(client.TimecodeStringify(0x01020304, 0, text, sizeof text));
    EXPECT_STREQ(text, "01:02:03:04.0");

    // The verbosity is the process's: set through one client, seen by another.
    PalluxClient other(1);
    client.SetVerbosityLevel(0);
    EXPECT_EQ(PalluxHelper::UserVerbosityLevel, 0);
    other.SetVerbosityLevel(2);
    EXPECT_EQ(PalluxHelper::UserVerbosityLevel, 2);
}

}  // namespace
}  // namespace ostra::client
