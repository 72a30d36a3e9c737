// The engines under a fast stream: shutting down while frames arrive, many start-up cycles,
// malformed datagrams among good frames.
#include <gtest/gtest.h>

#include <thread>

#include "EngineFixtures.h"
#include "SimFixture.h"
#include "net/ProcessCounts.h"

namespace ostra::client {
namespace {

class Robustness : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Modes, Robustness, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

// A callback that takes a little time, so that shutting down meets it often.
void SlowCallback(sFrameOfMocapData* frame, void* user) {
    FrameLog::Callback(frame, user);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

TEST_P(Robustness, ShutDownAndDestroyWhileAThousandFramesASecondArrive) {
    auto server = StartSim(GetParam(), 2, 3, 1000.0);
    ASSERT_TRUE(server);
    char local[16] = "127.0.0.1";
    char address[16] = "127.0.0.1";
    for (int round = 0; round < 6; ++round) {
        FrameLog frames;
        PalluxClient* client = new PalluxClient(GetParam() ? 1 : 0);
        client->SetDataCallback(&SlowCallback, &frames);
        ASSERT_EQ(client->Initialize(local, address, server->CommandPort(), server->DataPort()), 0);
        ASSERT_TRUE(frames.WaitForFrames(20, 15000));  // a bound for a loaded machine
        // Every other round goes without Uninitialize: the destructor ends the threads.
        if (round % 2 == 0) {
            ASSERT_EQ(client->Uninitialize(), 0);
            const size_t after = frames.Count();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(frames.Count(), after) << "no callback after Uninitialize";
        }
        delete client;
    }
}

TEST_P(Robustness, AHundredCyclesLeaveNoThreadOrSocket) {
    auto server = StartSim(GetParam(), 2, 3, 1000.0);
    ASSERT_TRUE(server);
    const int threads = nettest::RunningThreads();
    const int descriptors = nettest::OpenDescriptors();
    FrameLog frames;
    PalluxClient client(GetParam() ? 1 : 0);
    client.SetDataCallback(&FrameLog::Callback, &frames);
    char local[16] = "127.0.0.1";
    char address[16] = "127.0.0.1";
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(client.Initialize(local, address, server->CommandPort(), server->DataPort()), 0);
        ASSERT_EQ(client.Uninitialize(), 0);
        // A joined thread may linger in /proc for a moment after its join returned.
        ASSERT_TRUE(WaitUntil([&] { return nettest::RunningThreads() == threads; }))
            << "cycle " << cycle << ": " << nettest::RunningThreads() << " threads";
        ASSERT_EQ(nettest::OpenDescriptors(), descriptors) << "cycle " << cycle;
    }
    EXPECT_GT(frames.Count(), 100u) << "frames arrived during the cycles";
}

TEST_P(Robustness, MalformedDatagramsAmongGoodFramesNeverReachTheCallback) {
    // A third of the stream spoiled: cut short, lying about its length, or with a count out of
    // range. What reaches the callback is whole.
    auto server = StartSim(GetParam(), 2, 3, 1000.0, 60.0, 0.33);
    ASSERT_TRUE(server);
    FrameLog frames;
    PalluxClient client(GetParam() ? 1 : 0);
    client.SetDataCallback(&FrameLog::Callback, &frames);
    char local[16] = "127.0.0.1";
    char address[16] = "127.0.0.1";
    ASSERT_EQ(client.Initialize(local, address, server->CommandPort(), server->DataPort()), 0);
    ASSERT_TRUE(frames.WaitForFrames(300, 10000));
    ASSERT_EQ(client.Uninitialize(), 0);
    const auto counters = server->Counters();
    EXPECT_GT(counters.malformedSent, 50u);
    const auto got = frames.Frames();
    // Some spoiled datagrams still carry a whole frame (one that claims more bytes than it
    // brings, for instance); the others were refused.
    EXPECT_LT(got.size(), counters.framesSent + counters.malformedSent);
    for (const FrameSummary& f : got) {
        ASSERT_EQ(f.rigidBodyCount, 2);
        ASSERT_EQ(f.skeletonCount, 1);
        ASSERT_EQ(f.firstSkeletonSegments, got[0].firstSkeletonSegments);
        const sRigidBodySample& b = f.firstBody;
        ASSERT_NEAR(b.qx * b.qx + b.qy * b.qy + b.qz * b.qz + b.qw * b.qw, 1.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace ostra::client
