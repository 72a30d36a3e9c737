// The simulated server stops and starts again on the same ports, speaking another protocol
// version. In unicast mode the new server knows no client until the keep-alive ping.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "EngineFixtures.h"
#include "SimFixture.h"
#include "client/ClientCore.h"

namespace ostra::client {
namespace {

class ServerRestart : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, ServerRestart, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

TEST_P(ServerRestart, AnotherVersionOnTheSamePortsDecodesRightAgainAndTheStreamResumes) {
    const bool unicast = GetParam();
    auto first = StartSim(unicast, 2, 3);
    ASSERT_TRUE(first);
    const uint16_t commandPort = first->CommandPort();
    const uint16_t dataPort = first->DataPort();
    nettest::TraceLog traces(2);
    SimClient c(unicast);
    FrameLog& frames = c.frames;
    PalluxClient& client = c.client;
    ASSERT_EQ(c.Start(commandPort, dataPort), 0);
    ASSERT_TRUE(WaitConnected(client));
    // A second of stream: the new server's numbers then lie well below the last ones.
    ASSERT_TRUE(frames.WaitForFrames(200, 5000));
    first.reset();
    // Frames the old server sent just before it stopped may still be on their way through the
    // listener: the count is taken once it has stood still for a while.
    size_t before = frames.Count();
    for (int settle = 0; settle < 25; ++settle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t now = frames.Count();
        if (now == before)
            break;
        before = now;
    }
    for (const FrameSummary& f : frames.Frames())
        ASSERT_EQ(f.skeletonCount, 1);

    auto second = StartSim(unicast, 2, 0, 200.0, 60.0, 0.0, commandPort, dataPort);
    ASSERT_TRUE(second) << "the ports could not be taken again";
    const auto restarted = std::chrono::steady_clock::now();
    // 2.0 frames carry no skeleton section: the first one read that way marks the change.
    ASSERT_TRUE(WaitUntil(
        [&] { return frames.Count() > before && frames.Frames().back().skeletonCount == 0; },
        ClientCore::kKeepAlivePingMs + 3000))
        << "the stream did not come back: " << frames.Count() - before << " frames since, "
        << traces.Messages().size() << " notices, the last: "
        << (traces.Messages().empty() ? "" : traces.Messages().back().second);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - restarted)
                          .count();
    // Multicast frames reach the client at once; unicast ones only after its next keep-alive
    // ping has told the new server about it.
    EXPECT_LT(took, (unicast ? ClientCore::kKeepAlivePingMs : 0) + 1000);
    ASSERT_TRUE(frames.WaitForFrames(before + 50, 3000));
    const auto got = frames.Frames();
    for (size_t i = before; i < got.size(); ++i) {
        EXPECT_EQ(got[i].skeletonCount, 0) << "frame " << got[i].frameNumber;
        EXPECT_EQ(got[i].rigidBodyCount, 2) << "frame " << got[i].frameNumber;
        EXPECT_GE(got[i].firstBodyMarkerValueA, 0) << "2.0 bodies carry marker values";
    }
    sServerDescription d = {};
    ASSERT_EQ(client.GetServerDescription(&d), 0);
    EXPECT_EQ(d.protocolVer[0], 2);
    EXPECT_EQ(d.protocolVer[1], 0);
    EXPECT_EQ(client.Uninitialize(), 0);
}

// Killed after 90 frames and started again at once as a 2.3 server (2.0 before), its numbers
// starting over: no frame of the new server is decoded under the old version, and the client
// tells one restart.
TEST_P(ServerRestart, AQuickRestartUnderAnotherVersionIsNeverMisread) {
    const bool unicast = GetParam();
    auto first = StartSim(unicast, 2, 0, 200.0);
    ASSERT_TRUE(first);
    const uint16_t commandPort = first->CommandPort();
    const uint16_t dataPort = first->DataPort();
    nettest::TraceLog traces(2);
    SimClient c(unicast);
    FrameLog& frames = c.frames;
    PalluxClient& client = c.client;
    ASSERT_EQ(c.Start(commandPort, dataPort), 0);
    ASSERT_TRUE(WaitConnected(client));
    ASSERT_TRUE(frames.WaitForFrames(90, 5000));
    first.reset();
    auto second = StartSim(unicast, 2, 3, 200.0, 60.0, 0.0, commandPort, dataPort);
    ASSERT_TRUE(second) << "the ports could not be taken again";
    ASSERT_TRUE(WaitUntil(
        [&] { return !frames.Frames().empty() && frames.Frames().back().skeletonCount == 1; },
        ClientCore::kKeepAlivePingMs + 3000));
    const size_t seen = frames.Count();
    ASSERT_TRUE(frames.WaitForFrames(seen + 100, 3000));
    const auto got = frames.Frames();
    size_t k = 0;
    while (k < got.size() && got[k].skeletonCount == 0) {
        if (k > 0) {
            ASSERT_GT(got[k].frameNumber, got[k - 1].frameNumber)
                << "a 2.3 frame read as 2.0 at " << k;
        }
        ++k;
    }
    for (size_t i = k; i < got.size(); ++i) {
        ASSERT_EQ(got[i].skeletonCount, 1) << "frame " << got[i].frameNumber << " at " << i;
        ASSERT_GT(got[i].labeledMarkerCount, 0) << "frame " << got[i].frameNumber;
    }
    EXPECT_LE(traces.CountPrefix("[Client] The server started its frame numbers again"), 1);
    EXPECT_EQ(client.Uninitialize(), 0);
}

// The client is up before the server: its first ping goes unanswered. A multicast client
// learns the version as soon as the server's frames arrive (they ask for a ping); a unicast
// one once its keep-alive ping reaches the server.
TEST_P(ServerRestart, AClientStartedBeforeTheServerDecodesItsFrames) {
    const bool unicast = GetParam();
    const uint16_t commandPort = nettest::FreeUdpPort();
    const uint16_t dataPort = nettest::FreeUdpPort();
    FrameLog frames;
    PalluxClient client(unicast ? 1 : 0);
    client.SetDataCallback(&FrameLog::Callback, &frames);
    char local[16] = "127.0.0.1";
    char address[16] = "127.0.0.1";
    ASSERT_EQ(client.Initialize(local, address, commandPort, dataPort), 0);

    auto server = StartSim(unicast, 2, 3, 200.0, 60.0, 0.0, commandPort, dataPort);
    ASSERT_TRUE(server) << "the ports were taken meanwhile";
    ASSERT_TRUE(frames.WaitForFrames(20, ClientCore::kKeepAlivePingMs + 3000));
    for (const FrameSummary& f : frames.Frames()) {
        EXPECT_EQ(f.skeletonCount, 1) << "frame " << f.frameNumber;
        EXPECT_EQ(f.rigidBodyCount, 2) << "frame " << f.frameNumber;
    }
    EXPECT_EQ(client.Uninitialize(), 0);
}

}  // namespace
}  // namespace ostra::client
