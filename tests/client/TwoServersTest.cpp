// Two simulated servers on one computer, on the same group and data port with their own
// command ports: the client connected to the first delivers the first one's frames only,
// whichever started first, and says once that it hears a second stream.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "EngineFixtures.h"
#include "SimFixture.h"
#include "client/ClientMessages.h"
#include "win32/Wine.h"

namespace ostra::client {
namespace {

std::unique_ptr<ostra::sim::SimServer> StartServer(bool unicast, int bodies, uint16_t dataPort) {
    ostra::sim::SimOptions o;
    o.commandPort = 0;
    o.dataPort = dataPort;
    o.unicast = unicast;
    o.rate = 200.0;
    o.duration = 30.0;
    o.rigidBodies = bodies;
    o.quiet = true;
    return StartSim(o);
}

// A case's name: the mode, then the start's name.
template <class Param>
std::string ModeAndStart(const ::testing::TestParamInfo<Param>& info) {
    return std::string(std::get<0>(info.param) ? "Unicast" : "Multicast") +
           std::get<1>(info.param).name;
}

// Started together, as a person would start two servers: 40 frames apart. (Servers started
// within a frame of each other send the same numbers from the same port, which nothing tells
// apart; see the README.)
struct Start {
    const char* name;
    int otherEarlierMs;  // the other server starts this long before the client's
};

class TwoServers : public ::testing::TestWithParam<std::tuple<bool, Start>> {};

INSTANTIATE_TEST_SUITE_P(Starts, TwoServers,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(Start{"Together", 200},
                                                              Start{"OtherFirst", 1500})),
                         ModeAndStart<TwoServers::ParamType>);

TEST_P(TwoServers, OnlyTheConnectedServersFramesAreDelivered) {
    const bool unicast = std::get<0>(GetParam());
    const Start start = std::get<1>(GetParam());
    // One data port for both in multicast; in unicast each server streams from its own.
    const uint16_t dataPort = nettest::FreeUdpPort();
    // Told apart by their models: the connected one has 2 rigid bodies, the other 3.
    auto other = StartServer(unicast, 3, unicast ? 0 : dataPort);
    ASSERT_TRUE(other);
    std::this_thread::sleep_for(std::chrono::milliseconds(start.otherEarlierMs));
    auto ours = StartServer(unicast, 2, unicast ? 0 : dataPort);
    ASSERT_TRUE(ours);

    nettest::TraceLog traces(2);
    SimClient c(unicast);
    FrameLog& frames = c.frames;
    PalluxClient& client = c.client;
    ASSERT_EQ(c.Start(ours->CommandPort(), dataPort), 0);
    ASSERT_TRUE(WaitConnected(client));
    // As the panel and pallux-listen do: the models, once connected.
    sDataDescriptions* models = nullptr;
    ASSERT_GT(client.GetDataDescriptions(&models), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t fetched = frames.Count();
    ASSERT_TRUE(frames.WaitForFrames(fetched + 200, 5000));
    const auto got = frames.Frames();
    for (size_t i = fetched; i < got.size(); ++i)
        ASSERT_EQ(got[i].rigidBodyCount, 2) << "frame " << i << " is the other server's";
    // Until both numberings are seen going on, one pausing looks like a restart: told, then
    // withdrawn when the paused one goes on.
    const int restarts = traces.CountPrefix(kTraceNumberingRestarted);
    EXPECT_LE(restarts, 1);
    EXPECT_EQ(restarts, traces.CountPrefix(kTraceRestartWithdrawn));
    if (!unicast) {
        // Heard on the shared group; in unicast the other server never streams to this client.
        EXPECT_EQ(traces.CountPrefix(kTraceSecondStream), 1);
    }
    EXPECT_EQ(client.Uninitialize(), 0);
}

// Two sources on the server's address, another port streaming first: the client takes the
// first heard, then the one whose frames match the model definitions once it has them.
class TwoSources : public ::testing::TestWithParam<int> {};

// The server answers pings and the model definitions: 2 rigid bodies (the other server's
// frames have 3).
void ServeTwoBodies(Session& s) {
    using namespace testwire;
    s.server.AnswerPings(2, 0);
    s.server.Answer(kModelDefinitionRequest,
                    Datagram(kModelDefinition, ModelDefinitionPayload({1, 2}, 2)));
}

// A stream frame from `from`, as the mode sends it.
bool SendFrame(Session& s, bool unicast, nettest::UdpPeer& from, const testwire::Bytes& frame) {
    return unicast ? from.SendTo(s.server.Client(), frame)
                   : from.SendTo("239.255.42.99", s.dataPort, frame);
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoSources, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

TEST_P(TwoSources, TheStreamMatchingTheModelsIsTheOneDelivered) {
    using namespace testwire;
    const bool unicast = GetParam() != 0;
    Session s(GetParam());
    ServeTwoBodies(s);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));
    nettest::UdpPeer other("127.0.0.1", 0);
    other.SetMulticastInterface();
    auto send = [&](nettest::UdpPeer& from, const Bytes& frame) {
        return SendFrame(s, unicast, from, frame);
    };
    // The other server (3 rigid bodies) is heard first; ours (2, as its models say) joins.
    int ours = 0, theirs = 5000;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(send(other, TestFrame(theirs++, 2, 0, 3)));
    auto both = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            send(s.server.stream, TestFrame(ours++, 2, 0, 2));
            send(other, TestFrame(theirs++, 2, 0, 3));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    both(50);
    ASSERT_TRUE(s.frames.WaitForFrames(20, 2000));
    EXPECT_EQ(s.frames.Frames().front().rigidBodyCount, 3) << "the first heard, without models";
    EXPECT_EQ(s.traces.CountPrefix(kTraceSecondStream), 1);

    sDataDescriptions* models = nullptr;
    ASSERT_EQ(s.client.GetDataDescriptions(&models), 2);
    both(30);
    const size_t fetched = s.frames.Count();
    both(100);
    ASSERT_TRUE(s.frames.WaitForFrames(fetched + 50, 2000));
    const auto got = s.frames.Frames();
    for (size_t i = fetched; i < got.size(); ++i)
        ASSERT_EQ(got[i].rigidBodyCount, 2) << "frame " << got[i].frameNumber;
    EXPECT_EQ(s.traces.CountPrefix("[Client] The stream from source port "), 1);
    EXPECT_EQ(s.traces.CountPrefix(kTraceNumberingRestarted), 0);
}

// Two servers on one source port, told apart by their numberings: the other heard first, then
// ours for three frames while the other pauses, which is taken for a restart until the other
// goes on. The restart is withdrawn, the second numbering told once, and with the models
// fetched only ours is delivered from then on.
TEST_P(TwoSources, ARestartTakenWhileOnePausedIsWithdrawn) {
    using namespace testwire;
    const bool unicast = GetParam() != 0;
    Session s(GetParam());
    ServeTwoBodies(s);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));
    sDataDescriptions* models = nullptr;
    ASSERT_EQ(s.client.GetDataDescriptions(&models), 2);
    int ours = 0, theirs = 1000;
    auto send = [&](char who) {
        const Bytes frame = who == 'u' ? TestFrame(ours++, 2, 0, 2) : TestFrame(theirs++, 2, 0, 3);
        const bool sent = SendFrame(s, unicast, s.server.stream, frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return sent;
    };
    for (const char* p = "ouuuoooo"; *p != '\0'; ++p)
        ASSERT_TRUE(send(*p));
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(send('u'));
        ASSERT_TRUE(send('o'));
    }
    ASSERT_TRUE(WaitUntil([&] {
        const auto f = s.frames.Frames();
        return !f.empty() && f.back().frameNumber == ours - 1;
    }));
    EXPECT_EQ(s.traces.CountPrefix(kTraceNumberingRestarted), 1);
    EXPECT_EQ(s.traces.CountPrefix(kTraceRestartWithdrawn), 1);
    EXPECT_EQ(s.traces.CountPrefix(kTraceSecondStream), 1);
    const auto got = s.frames.Frames();
    ASSERT_GE(got.size(), 30u);
    for (size_t i = got.size() - 30; i < got.size(); ++i)
        EXPECT_EQ(got[i].rigidBodyCount, 2) << "frame " << got[i].frameNumber;
}

// Another program's stream reaches the client from the server's address (a server still
// streaming to a client that had this client's port before it), and the server streams from
// its data port: from the data port's first frame on only the server's frames are delivered,
// and none of the other's when the data port is heard first.
struct StaleStart {
    const char* name;
    int staleFirst;  // frames of the other stream before the server's first
};

class StaleStream : public ::testing::TestWithParam<std::tuple<bool, StaleStart>> {};

INSTANTIATE_TEST_SUITE_P(Starts, StaleStream,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(StaleStart{"DataPortFirst", 0},
                                                              StaleStart{"StaleFirst", 5})),
                         ModeAndStart<StaleStream::ParamType>);

TEST_P(StaleStream, TheDataPortsFramesAreTheStream) {
    using namespace testwire;
    const bool unicast = std::get<0>(GetParam());
    const StaleStart start = std::get<1>(GetParam());
    // The client's multicast socket and the server's both hold the data port: under Wine
    // (on Linux) the client's, bound to the wildcard address there, cannot share it.
    if (!unicast && ostra::test::RunningUnderWine())
        GTEST_SKIP() << "under Wine the client cannot bind the data port a server holds";
    Session s(unicast ? 1 : 0);
    s.server.AnswerPings(2, 0);
    nettest::UdpPeer ours("127.0.0.1", s.dataPort);
    ASSERT_TRUE(ours.Ok());
    ours.SetMulticastInterface();
    nettest::UdpPeer stale("127.0.0.1", 0);
    stale.SetMulticastInterface();
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));
    auto send = [&](nettest::UdpPeer& from, const Bytes& frame) {
        return SendFrame(s, unicast, from, frame);
    };
    // The other stream has 3 rigid bodies, the server's 2.
    int number = 0, theirs = 5000;
    for (int i = 0; i < start.staleFirst; ++i)
        ASSERT_TRUE(send(stale, TestFrame(theirs++, 2, 0, 3)));
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(send(ours, TestFrame(number++, 2, 0, 2)));
        ASSERT_TRUE(send(stale, TestFrame(theirs++, 2, 0, 3)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WaitUntil([&] {
        const auto f = s.frames.Frames();
        return !f.empty() && f.back().frameNumber == number - 1;
    }));
    const auto got = s.frames.Frames();
    size_t theirsDelivered = 0;
    for (const FrameSummary& frame : got) {
        if (frame.rigidBodyCount == 3) {
            ++theirsDelivered;
            EXPECT_EQ(&frame - got.data(), static_cast<std::ptrdiff_t>(theirsDelivered - 1))
                << "a frame of the other stream after the server's first";
        }
    }
    EXPECT_EQ(theirsDelivered, static_cast<size_t>(start.staleFirst));
    EXPECT_EQ(got.size(), theirsDelivered + 100);
    EXPECT_EQ(s.traces.CountPrefix("[Client] Frames come from the server's data port "),
              start.staleFirst > 0 ? 1 : 0);
    EXPECT_EQ(s.traces.CountPrefix(kTraceSecondStream), 1);
    EXPECT_EQ(s.traces.Count(kTraceOtherStreamFrame, 4), 100u);
    EXPECT_EQ(s.traces.CountPrefix(kTraceNumberingRestarted), 0);
}

}  // namespace
}  // namespace ostra::client
