// Keep-alive pings and learning the server's protocol version again, against the tests' fake
// server: its answers change when the test says the server has restarted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixtures.h"

namespace ostra::client {
namespace {

using namespace testwire;

// A client of the parameter's mode, connected to a fake 2.3 server.
class ConnectedSession : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        session.reset(new Session(GetParam()));
        session->server.AnswerPings(2, 3);
        ASSERT_EQ(session->Start(), 0);
        ASSERT_TRUE(WaitConnected(session->client));
    }
    // Sends a stream frame the way the mode has it arrive.
    bool Stream(const Bytes& frame) {
        return GetParam() ? session->server.StreamToClient(frame)
                          : session->server.Multicast(session->dataPort, frame);
    }
    std::unique_ptr<Session> session;
};

class Relearning : public ConnectedSession {};
class KeepAlive : public ConnectedSession {};

INSTANTIATE_TEST_SUITE_P(Modes, Relearning, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });
INSTANTIATE_TEST_SUITE_P(Modes, KeepAlive, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

std::vector<int> Numbers(const FrameLog& frames) {
    std::vector<int> numbers;
    for (const FrameSummary& f : frames.Frames())
        numbers.push_back(f.frameNumber);
    return numbers;
}

TEST_P(Relearning, FramesGoingBackOrFailingToDecodeAskTheServerAgain) {
    Session& s = *session;
    auto stream = [this](const Bytes& frame) { return Stream(frame); };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(stream(TestFrame(1000 + i, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(3, 2000));
    const size_t pingsBefore = s.server.Requests(kPing).size();

    // The server restarts and numbers from 1 again: that frame is not passed on, the engine
    // pings at once, and the reply lets frames through again.
    // The reason traced, then the reply that ends the wait.
    auto relearnt = [&](const std::string& why, const std::string& protocol) {
        return s.traces.WaitFor(why, 2000) &&
               s.traces.WaitFor("[Client] The server answered (protocol " + protocol +
                                    "): frames are delivered again.",
                                1000);
    };
    ASSERT_TRUE(stream(TestFrame(1, 2, 3)));
    ASSERT_TRUE(
        relearnt("[Client] Frame numbers went back from 1002 to 1: asking the server for "
                 "its protocol version again.",
                 "2.3"));
    EXPECT_GT(s.server.Requests(kPing).size(), pingsBefore) << "a prompt ping";
    ASSERT_TRUE(stream(TestFrame(2, 2, 3)));
    ASSERT_TRUE(stream(TestFrame(3, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(5, 2000));

    // Now it restarts as a 2.1 server: read as 2.3 its frames fail, and after three of them
    // the engine asks again. From the reply on they decode as 2.1 frames.
    s.server.AnswerPings(2, 1);
    for (int i = 4; i <= 6; ++i)
        ASSERT_TRUE(stream(TestFrame(i, 2, 1)));
    ASSERT_TRUE(
        relearnt("[Client] 3 frames in a row failed to decode: asking the server for its "
                 "protocol version again.",
                 "2.1"));
    ASSERT_TRUE(stream(TestFrame(7, 2, 1)));
    ASSERT_TRUE(stream(TestFrame(8, 2, 1)));
    ASSERT_TRUE(s.frames.WaitForFrames(7, 2000));

    EXPECT_EQ(Numbers(s.frames), (std::vector<int>{1000, 1001, 1002, 2, 3, 7, 8}));
    const FrameSummary last = s.frames.Frames().back();
    EXPECT_EQ(last.skeletonCount, 1);
    EXPECT_EQ(last.labeledMarkerCount, 0) << "2.1 frames have no labeled markers";
    EXPECT_EQ(last.timecode, 0x01020304u);
    sServerDescription d = {};
    ASSERT_EQ(s.client.GetServerDescription(&d), 0);
    EXPECT_EQ(d.protocolVer[1], 1);
}

// Steps back by up to 100 frame numbers are reordering, not a restart.
TEST_P(Relearning, ReorderedFramesAreNoRestart) {
    Session& s = *session;
    const std::vector<int> sent = {500, 502, 501, 503, 403, 504};
    for (int number : sent)
        ASSERT_TRUE(Stream(TestFrame(number, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(sent.size(), 2000));
    EXPECT_EQ(Numbers(s.frames), sent);
    EXPECT_EQ(s.traces.CountPrefix("[Client] Frame numbers went back"), 0);
}

// Each reply sets the version again, but the name is looked up once per connection.
TEST_P(KeepAlive, PingsAgainEveryTwoSecondsAndLooksTheNameUpOnce) {
    Session& s = *session;
    EXPECT_EQ(s.traces.Count("[Client] Pinging the server every 2 s to keep the stream and its "
                             "protocol version current.",
                             2),
              1);
    const long long ms =
        ElapsedMs([&] { WaitUntil([&] { return s.server.Requests(kPing).size() >= 2; }, 4000); });
    const auto pings = s.server.Requests(kPing);
    ASSERT_GE(pings.size(), 2u);
    EXPECT_GE(ms, 1500);
    EXPECT_EQ(pings[1].bytes, pings[0].bytes) << "the same ping as Initialize's";
    EXPECT_TRUE(s.traces.Contains("[Client] Keep-alive ping.", 4));
    // The version of the latest reply rules: here the server says 2.0 from now on.
    s.server.AnswerPings(2, 0);
    ASSERT_TRUE(
        s.traces.WaitFor("[Client] The server's protocol version changed from 2.3 to 2.0.", 3000));
    EXPECT_EQ(s.traces.Count("[Client] Looking up the host name of 127.0.0.1.", 2), 1);
    EXPECT_EQ(s.traces.CountPrefix("[Client] Connected."), 1);
}

}  // namespace
}  // namespace ostra::client
