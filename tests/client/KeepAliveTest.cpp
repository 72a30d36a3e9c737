// Keep-alive pings and learning the server's protocol version again, against the tests' fake
// server: its answers change when the test says the server has restarted.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "client/ClientMessages.h"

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

    // The server restarts and numbers from 1 again: that frame follows on from nothing and is
    // not passed on; the next follows on from it, so the engine pings at once, and the reply
    // lets frames through again.
    // The reason traced, then the reply that ends the wait.
    auto relearnt = [&](const std::string& why, const std::string& protocol) {
        return s.traces.WaitFor(why, 2000) &&
               s.traces.WaitFor("[Client] The server answered (protocol " + protocol +
                                    "): frames are delivered again.",
                                1000);
    };
    ASSERT_TRUE(stream(TestFrame(1, 2, 3)));
    ASSERT_TRUE(stream(TestFrame(2, 2, 3)));
    ASSERT_TRUE(
        relearnt("[Client] Frame numbers broke off from 1002 to 1: asking the server for "
                 "its protocol version again.",
                 "2.3"));
    EXPECT_GT(s.server.Requests(kPing).size(), pingsBefore) << "a prompt ping";
    ASSERT_TRUE(stream(TestFrame(3, 2, 3)));
    ASSERT_TRUE(stream(TestFrame(4, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(5, 2000));
    EXPECT_TRUE(
        s.traces.Contains("[Client] The server started its frame numbers again: from 1002 "
                          "to 1.",
                          2));

    // Now it restarts as a 2.1 server: read as 2.3 its frames fail, and after three of them
    // the engine asks again. From the reply on they decode as 2.1 frames.
    s.server.AnswerPings(2, 1);
    for (int i = 5; i <= 7; ++i)
        ASSERT_TRUE(stream(TestFrame(i, 2, 1)));
    ASSERT_TRUE(
        relearnt("[Client] 3 frames in a row failed to decode: asking the server for its "
                 "protocol version again.",
                 "2.1"));
    ASSERT_TRUE(stream(TestFrame(8, 2, 1)));
    ASSERT_TRUE(stream(TestFrame(9, 2, 1)));
    ASSERT_TRUE(s.frames.WaitForFrames(7, 2000));

    EXPECT_EQ(Numbers(s.frames), (std::vector<int>{1000, 1001, 1002, 3, 4, 8, 9}));
    const FrameSummary last = s.frames.Frames().back();
    EXPECT_EQ(last.skeletonCount, 1);
    EXPECT_EQ(last.labeledMarkerCount, 0) << "2.1 frames have no labeled markers";
    EXPECT_EQ(last.timecode, 0x01020304u);
    sServerDescription d = {};
    ASSERT_EQ(s.client.GetServerDescription(&d), 0);
    EXPECT_EQ(d.protocolVer[1], 1);
}

// A 2.3 server that follows a 2.1 one on the same ports, its numbers far ahead or back:
// none of its frames is delivered decoded as 2.1 (which reads no labeled markers), whatever
// the size of the jump, and the restart is told once.
TEST_P(Relearning, ANewNumberingUnderAnotherVersionIsNeverMisread) {
    Session& s = *session;
    for (const int restartAt : {100000, 7}) {
        SCOPED_TRACE(restartAt);
        s.server.AnswerPings(2, 1);
        // The next keep-alive would take long: a break in the numbers asks at once.
        for (int n = 300; n <= 400; ++n)
            ASSERT_TRUE(Stream(TestFrame(n, 2, 1)));
        // The version is learnt again (the frames fail as 2.3, or the numbers broke off):
        // frames go on at a pace until the last one sent is in.
        for (int n = 401; n <= 450; ++n) {
            ASSERT_TRUE(Stream(TestFrame(n, 2, 1)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(WaitUntil([&] {
            const auto f = s.frames.Frames();
            return !f.empty() && f.back().frameNumber == 450;
        }));
        s.server.AnswerPings(2, 3);
        s.traces.Clear();
        const size_t before = s.frames.Count();
        // Longer than the spacing of prompt pings (one may have gone just before).
        for (int n = restartAt; n < restartAt + 60; ++n) {
            ASSERT_TRUE(Stream(TestFrame(n, 2, 3)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(WaitUntil([&] { return s.traces.CountPrefix(kTraceNumberingRestarted) == 1; }));
        const std::string told = s.traces.FindPrefix(kTraceNumberingRestarted);
        const std::string end = " to " + std::to_string(restartAt) + ".";
        EXPECT_EQ(told.substr(told.size() - std::min(told.size(), end.size())), end) << told;
        ASSERT_TRUE(WaitUntil([&] { return s.frames.Count() >= before + 20; }))
            << s.frames.Count() - before << " delivered, " << s.traces.Count(kTraceFrameHeld, 4)
            << " held";
        const auto got = s.frames.Frames();
        for (size_t i = before; i < got.size(); ++i) {
            EXPECT_GE(got[i].frameNumber, restartAt);
            EXPECT_EQ(got[i].labeledMarkerCount, 4) << "frame " << got[i].frameNumber;
        }
    }
}

// A frame that fills a gap among numbers not seen yet is reordering, however far back: no
// restart is suspected and every frame is delivered.
TEST_P(Relearning, ReorderedFramesAreNoRestart) {
    Session& s = *session;
    std::vector<int> sent = {500, 502, 501, 503, 505, 504};
    for (int n = 506; n < 1100; n += 2)
        sent.push_back(n);
    sent.push_back(599);  // 500 numbers late
    for (int number : sent)
        ASSERT_TRUE(Stream(TestFrame(number, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(sent.size(), 3000));
    EXPECT_EQ(Numbers(s.frames), sent);
    EXPECT_EQ(s.traces.CountPrefix(kTraceNumbersBroke), 0);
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
