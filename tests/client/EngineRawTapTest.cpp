// The raw tap: every datagram the engine takes from the server reaches the raw callback whole
// and before it is decoded (a frame that fails to decode too), on a listener thread; nothing
// from another host does, and without a tap the engine goes on as before.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "EngineFixtures.h"
#include "win32/Wine.h"

namespace ostra::client {
namespace {

using namespace testwire;

struct RawLog {
    static void Tap(const char* datagram, int bytes, void* user) {
        RawLog& log = *static_cast<RawLog*>(user);
        std::lock_guard<std::mutex> lock(log.mutex);
        log.datagrams.emplace_back(datagram, datagram + bytes);
        log.onCallerThread |= std::this_thread::get_id() == log.caller;
    }
    // The datagrams seen with this command, in order.
    std::vector<Bytes> With(uint16_t command) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Bytes> out;
        for (const Bytes& d : datagrams) {
            if (d.size() >= 2 && (d[0] | d[1] << 8) == command)
                out.push_back(d);
        }
        return out;
    }
    std::mutex mutex;
    std::vector<Bytes> datagrams;
    std::thread::id caller = std::this_thread::get_id();
    bool onCallerThread = false;
};

class RawTap : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Modes, RawTap, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

TEST_P(RawTap, SeesEveryDatagramFromTheServerWholeAndBeforeDecoding) {
    const int mode = GetParam();
    Session s(mode);
    RawLog raw;
    ASSERT_EQ(s.client.SetRawCallback(&RawLog::Tap, &raw), 0);
    const uint8_t protocol[4] = {2, 3, 0, 0};
    const Bytes pingReply = PeerDatagram(kPingReply, "Ostra", kServerVersion, protocol);
    s.server.On(kPing,
                [pingReply](const Received& r, UdpPeer& peer) { peer.SendTo(r.from, pingReply); });
    const Bytes models = Datagram(kModelDefinition, ModelDefinitionPayload({1, 2}, 2));
    s.server.Answer(kModelDefinitionRequest, models);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));
    sDataDescriptions* descriptions = nullptr;
    ASSERT_EQ(s.client.GetDataDescriptions(&descriptions), 2);

    auto stream = [&](const Bytes& d) {
        return mode ? s.server.StreamToClient(d) : s.server.Multicast(s.dataPort, d);
    };
    const Bytes first = TestFrame(5, 2, 3);
    Bytes cut = TestFrame(6, 2, 3);
    cut.resize(cut.size() - 20);  // its header still claims every byte
    const Bytes last = TestFrame(7, 2, 3);
    ASSERT_TRUE(stream(first));
    ASSERT_TRUE(stream(cut));
    if (!ostra::test::RunningUnderWine()) {
        UdpPeer otherHost("127.0.0.2");
        ASSERT_TRUE(otherHost.SetMulticastInterface());
        ASSERT_TRUE(mode ? otherHost.SendTo(s.server.Client(), TestFrame(666, 2, 3))
                         : otherHost.SendTo("239.255.42.99", s.dataPort, TestFrame(666, 2, 3)));
        ASSERT_TRUE(s.traces.WaitFor("[Client] Ignoring packet from 127.0.0.2", 2000));
    }
    ASSERT_TRUE(stream(last));
    ASSERT_TRUE(s.frames.WaitForFrames(2, 2000));
    ASSERT_TRUE(WaitUntil([&] { return raw.With(kFrameOfData).size() >= 3; }));

    // The frame that failed to decode reached the tap, not the data callback.
    const auto frames = s.frames.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frameNumber, 5);
    EXPECT_EQ(frames[1].frameNumber, 7);
    EXPECT_EQ(raw.With(kFrameOfData), (std::vector<Bytes>{first, cut, last}));
    const auto replies = raw.With(kPingReply);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies[0], pingReply);
    EXPECT_EQ(raw.With(kModelDefinition), std::vector<Bytes>{models});
    EXPECT_FALSE(raw.onCallerThread) << "the tap runs on a listener thread";

    // Removed, it sees nothing more; the stream goes on.
    ASSERT_EQ(s.client.SetRawCallback(nullptr, nullptr), 0);
    ASSERT_TRUE(stream(TestFrame(8, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(3, 2000));
    EXPECT_EQ(raw.With(kFrameOfData).size(), 3u);
    s.client.Uninitialize();
}

}  // namespace
}  // namespace ostra::client
