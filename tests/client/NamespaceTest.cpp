// What loopback cannot show, in network namespaces of the test's own (198.18.0.0/15 addresses,
// never seen outside them): a computer with two interfaces, and a server on another host with
// the stream crossing a link.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "EngineFixtures.h"
#include "SimFixture.h"
#include "net/NetNamespace.h"

namespace ostra::client {
namespace {

using nettest::NetNamespace;

// The parameter is the mode handed to PalluxClient: 0 for multicast, 1 for unicast. A skip in
// SetUp keeps the test body from running, so a computer that cannot make namespaces reports the
// tests as skipped, not failed.
class Namespaces : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const std::string why = nettest::NamespacesUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, Namespaces, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

TEST_P(Namespaces, EmptyAddressesTakeTheFirstOfTwoInterfacesAndTheDefaultPorts) {
    const bool unicast = GetParam() != 0;
    NetNamespace host, other;
    ASSERT_TRUE(host.Ok() && other.Ok());
    ASSERT_TRUE(nettest::Link(host, "198.18.1.1/24", other, "198.18.1.2/24"));
    ASSERT_TRUE(nettest::Link(host, "198.18.2.1/24", other, "198.18.2.2/24"));

    nettest::TraceLog traces(4);
    std::unique_ptr<FakeServer> server;
    FrameLog frames;
    // Declared after the frame log and the server, so destroyed before them: an early return from
    // an ASSERT leaves no callback writing to a log that is gone.
    std::unique_ptr<PalluxClient> client;
    // Empty strings ask Initialize to choose, and it writes its choice back here. 16 bytes hold
    // the longest dotted IPv4 address, 15 characters, and its terminator.
    char local[16] = "";
    char address[16] = "";
    // A socket stays in the network namespace it was made in, so server and client are opened
    // inside Run and can be used from outside it afterwards.
    ASSERT_TRUE(host.Run([&] {
        // The default command port is free in a namespace of our own.
        server.reset(new FakeServer("198.18.1.1", 1510));
        ASSERT_TRUE(server->command.Ok());
        server->AnswerPings(2, 3);
        client.reset(new PalluxClient(GetParam()));
        client->SetDataCallback(&FrameLog::Callback, &frames);
        EXPECT_EQ(client->Initialize(local, address), 0);
    }));
    EXPECT_STREQ(local, "198.18.1.1");
    EXPECT_STREQ(address, "198.18.1.1");
    EXPECT_TRUE(traces.Contains("[Client] Init detected more than 1 NIC card.  Using First.", 2));
    EXPECT_TRUE(traces.Contains("[Client] Initializing using ethernet address: 198.18.1.1", 1));
    ASSERT_TRUE(server->WaitForClient());
    // The source address the server saw shows that the chosen interface was really used, not just
    // reported.
    EXPECT_EQ(server->Client().sin_addr.s_addr, inet_addr("198.18.1.1"));
    ASSERT_TRUE(WaitConnected(*client));

    // The stream: to the group on the default data port 1511, or to the client.
    const Bytes frame = TestFrame(42, 2, 3);
    ASSERT_TRUE(unicast ? server->StreamToClient(frame) : server->Multicast(1511, frame));
    ASSERT_TRUE(frames.WaitForFrames(1, 2000));
    EXPECT_EQ(frames.Frames()[0].frameNumber, 42);
    EXPECT_EQ(client->Uninitialize(), 0);

    // A null local address: the first interface as well, and nothing written.
    traces.Clear();
    char serverText[16] = "198.18.1.1";
    ASSERT_TRUE(host.Run([&] { EXPECT_EQ(client->Initialize(nullptr, serverText), 0); }));
    EXPECT_TRUE(traces.Contains("[Client] Initializing using ethernet address: 198.18.1.1", 1));
    EXPECT_EQ(client->Uninitialize(), 0);
    client.reset();
}

TEST_P(Namespaces, ServerOnAnotherHostStreamsAcrossTheLink) {
    const bool unicast = GetParam() != 0;
    NetNamespace clientHost, serverHost;
    ASSERT_TRUE(clientHost.Ok() && serverHost.Ok());
    ASSERT_TRUE(nettest::Link(clientHost, "198.18.3.1/24", serverHost, "198.18.3.2/24"));

    std::unique_ptr<ostra::sim::SimServer> server;
    ASSERT_TRUE(serverHost.Run([&] {
        ostra::sim::SimOptions o;
        o.localAddress = "198.18.3.2";
        // Port 0 leaves the choice open; the ports in use are read back from the server for the
        // client's Initialize.
        o.commandPort = 0;
        o.dataPort = 0;
        o.unicast = unicast;
        o.rate = 200;
        o.duration = 60;
        o.quiet = true;
        server.reset(new ostra::sim::SimServer(o));
        EXPECT_TRUE(server->Start()) << server->Error();
    }));
    // A failed EXPECT inside the lambda does not end the test, so the server is checked here
    // before its ports are read.
    ASSERT_TRUE(server && !server->Done());

    nettest::TraceLog traces(3);
    FrameLog frames;
    PalluxClient client(GetParam());
    client.SetDataCallback(&FrameLog::Callback, &frames);
    char local[16] = "198.18.3.1";
    char address[16] = "198.18.3.2";
    ASSERT_TRUE(clientHost.Run([&] {
        EXPECT_EQ(client.Initialize(local, address, server->CommandPort(), server->DataPort()), 0);
    }));
    ASSERT_TRUE(WaitConnected(client));
    sServerDescription description;
    ASSERT_EQ(client.GetServerDescription(&description), 0);
    EXPECT_EQ(Bytes(description.hostIP, description.hostIP + 4), (Bytes{198, 18, 3, 2}));
    // At 200 frames a second, 20 frames take about 0.1 s; the 5000 ms limit leaves room for a slow
    // computer.
    ASSERT_TRUE(frames.WaitForFrames(20, 5000));
    sDataDescriptions* models = nullptr;
    EXPECT_GT(client.GetDataDescriptions(&models), 0);
    EXPECT_EQ(client.Uninitialize(), 0);
    server.reset();
}

}  // namespace
}  // namespace ostra::client
