// The frame stream: the multicast data channel, the unicast stream on the command socket, the
// protocol versions, and datagrams that are short or lie about their length.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "EngineFixtures.h"
#include "client/ClientMessages.h"
#include "win32/Wine.h"

namespace ostra::client {
namespace {

using namespace testwire;

constexpr const char* kFrameHeld =
    "[Client] Frame dropped: waiting for the server's ping reply to learn its protocol version.";

// Until the server has answered the ping its protocol version is unknown. Read as 0.0, a frame
// of a 2.3 server loses its skeletons and labeled markers and reads marker values as the
// timecode, so it is dropped instead; from the reply on, frames decode under its version.
class FramesBeforeThePingReply : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Modes, FramesBeforeThePingReply, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

TEST_P(FramesBeforeThePingReply, AreDroppedUntilTheReplySetsTheVersion) {
    const int mode = GetParam();
    Session s(mode);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(s.server.WaitForClient());
    auto stream = [&](const Bytes& frame) {
        return mode ? s.server.StreamToClient(frame) : s.server.Multicast(s.dataPort, frame);
    };

    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(stream(TestFrame(i, 2, 3)));
    ASSERT_TRUE(WaitUntil([&] { return s.traces.Count(kFrameHeld, 4) == 3; }));
    EXPECT_EQ(s.frames.Count(), 0u);
    if (mode == 0) {
        // The first datagram from the server on the data channel still connects the engine.
        EXPECT_TRUE(WaitConnected(s.client));
        EXPECT_EQ(s.traces.CountPrefix("[Client] Connected. (HostApp:  HostVer: 0.0.0.0  HostIP: "
                                       "127.0.0.1 ("),
                  1);
    }

    const uint8_t protocol[4] = {2, 3, 0, 0};
    ASSERT_TRUE(s.server.command.SendTo(
        s.server.Client(), PeerDatagram(kPingReply, "Halden", kServerVersion, protocol)));
    ASSERT_TRUE(WaitUntil([&] {
        sServerDescription d = {};
        s.client.GetServerDescription(&d);
        return d.protocolVer[0] == 2;
    }));
    ASSERT_TRUE(stream(TestFrame(4, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(1, 2000));
    const FrameSummary f = s.frames.Frames()[0];
    EXPECT_EQ(f.frameNumber, 4);
    EXPECT_EQ(f.rigidBodyCount, 2);
    EXPECT_EQ(f.skeletonCount, 1);
    EXPECT_EQ(f.firstSkeletonSegments, 21);
    EXPECT_EQ(f.labeledMarkerCount, 4);
    EXPECT_EQ(f.firstBodyMarkerValueA, 100);
    EXPECT_EQ(f.timecode, 0x01020304u);
    EXPECT_EQ(s.traces.Count(kFrameHeld), 3);
    EXPECT_EQ(s.traces.CountPrefix("[Client] Connected."), 1) << "connected once only";
}

// A copy of a frame delivered already is dropped as a stray, not as a frame held for the ping
// reply: the two are counted apart. A runt from the server is traced as one.
class StreamDrops : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Modes, StreamDrops, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Unicast" : "Multicast"; });

TEST_P(StreamDrops, DuplicatesAndRuntsAreToldByTheirOwnTraces) {
    const int mode = GetParam();
    Session s(mode);
    s.server.AnswerPings(2, 3);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));
    auto stream = [&](const Bytes& datagram) {
        return mode ? s.server.StreamToClient(datagram) : s.server.Multicast(s.dataPort, datagram);
    };
    for (int n : {1, 2, 2, 3})
        ASSERT_TRUE(stream(TestFrame(n, 2, 3)));
    ASSERT_TRUE(stream(Bytes{7, 0, 0}));
    ASSERT_TRUE(stream(TestFrame(4, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(4, 2000));
    EXPECT_EQ(s.frames.Count(), 4u);
    EXPECT_EQ(s.traces.Count(kTraceFrameStray, 4), 1u);
    EXPECT_EQ(s.traces.Count(kFrameHeld, 4), 0u);
    EXPECT_EQ(s.traces.Count(kTraceRuntDatagram, 4), 1u);
}

struct Version {
    uint8_t major, minor;
    int skeletons, labeledMarkers, markerValueA;
};

class StreamVersions : public ::testing::TestWithParam<std::tuple<int, Version>> {};

INSTANTIATE_TEST_SUITE_P(
    All, StreamVersions,
    ::testing::Combine(::testing::Values(0, 1),
                       ::testing::Values(Version{1, 5, 0, 0, -1}, Version{2, 0, 0, 0, 100},
                                         Version{2, 1, 1, 0, 100}, Version{2, 3, 1, 4, 100})),
    [](const auto& info) {
        const Version v = std::get<1>(info.param);
        return std::string(std::get<0>(info.param) ? "Unicast" : "Multicast") + "_" +
               std::to_string(v.major) + "_" + std::to_string(v.minor);
    });

TEST_P(StreamVersions, EachVersionDecodesItsSections) {
    const int mode = std::get<0>(GetParam());
    const Version v = std::get<1>(GetParam());
    Session s(mode);
    s.server.AnswerPings(v.major, v.minor);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));
    for (int i = 0; i < 3; ++i) {
        const Bytes frame = TestFrame(10 + i, v.major, v.minor);
        ASSERT_TRUE(mode ? s.server.StreamToClient(frame) : s.server.Multicast(s.dataPort, frame));
    }
    ASSERT_TRUE(s.frames.WaitForFrames(3, 2000));
    for (const FrameSummary& f : s.frames.Frames()) {
        EXPECT_EQ(f.rigidBodyCount, 2);
        EXPECT_EQ(f.skeletonCount, v.skeletons);
        EXPECT_EQ(f.labeledMarkerCount, v.labeledMarkers);
        EXPECT_EQ(f.firstBodyMarkerValueA, v.markerValueA);
        EXPECT_FLOAT_EQ(f.firstBody.qw, 1.0f);
    }
    EXPECT_EQ(s.frames.Frames()[2].frameNumber, 12);
}

TEST(MulticastStream, DatagramsFromAnotherHostAreIgnored) {
    Session s(0);
    s.server.AnswerPings(2, 3);
    ASSERT_EQ(s.Start(), 0);
    UdpPeer otherHost("127.0.0.2");
    ASSERT_TRUE(otherHost.SetMulticastInterface());
    ASSERT_TRUE(otherHost.SendTo("239.255.42.99", s.dataPort, TestFrame(666, 2, 3)));
    ASSERT_TRUE(s.traces.WaitFor("[Client] Ignoring packet from 127.0.0.2", 2000));
    ASSERT_TRUE(s.server.Multicast(s.dataPort, TestFrame(7, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(1, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(s.frames.Count(), 1u);
    EXPECT_EQ(s.frames.Frames()[0].frameNumber, 7);
}

TEST(UnicastStream, ReplyAndStreamAreToldApartBySourcePort) {
    Session s(1);
    s.server.AnswerPings(2, 3);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));

    // From the server's data port: the stream, to the callback.
    ASSERT_TRUE(s.server.StreamToClient(TestFrame(1, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(1, 2000));
    // From the command port: the reply to a frame request.
    s.server.Answer(kFrameRequest, TestFrame(2, 2, 3));
    sFrameOfMocapData* reply = s.client.GetLastFrameOfData();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->frameNumber, 2);
    // From another host: ignored, whatever its port.
    if (!ostra::test::RunningUnderWine()) {
        UdpPeer otherHost("127.0.0.2");
        ASSERT_TRUE(otherHost.SendTo(s.server.Client(), TestFrame(3, 2, 3)));
        ASSERT_TRUE(s.traces.WaitFor("[Client] Ignoring packet from 127.0.0.2", 2000));
    } else {
        std::printf("part skipped under Wine: %s\n", ostra::test::kWineHasOneLoopbackSource);
    }
    ASSERT_TRUE(s.server.StreamToClient(TestFrame(4, 2, 3)));
    ASSERT_TRUE(s.frames.WaitForFrames(2, 2000));
    const auto frames = s.frames.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frameNumber, 1);
    EXPECT_EQ(frames[1].frameNumber, 4);
    // Stream frames do not connect a unicast engine; only the ping reply did.
    EXPECT_EQ(s.traces.CountPrefix("[Client] Connected."), 1);
}

TEST(UnicastStream, RequestsSucceedWhileTheStreamSharesTheSocket) {
    Session s(1);
    s.server.AnswerPings(2, 3);
    s.server.Answer(kTextRequest,
                    Datagram(kTextReply, ToBytes(WireWriter().Text("answer").Bytes())));
    s.server.Answer(kModelDefinitionRequest,
                    Datagram(kModelDefinition, ModelDefinitionPayload({1, 2}, 2)));
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));

    std::atomic<bool> streaming{true};
    std::thread stream([&] {
        // Bounded: stops after 20000 frames or when the test is done. About 2000 frames a
        // second, faster than any capture stream; a stream sent flat out fills the socket's
        // buffer on a loaded machine, where a reply is dropped as any datagram would be.
        for (int i = 0; i < 20000 && streaming; ++i) {
            s.server.StreamToClient(TestFrame(i, 2, 3, 10));
            if (i % 2 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(s.frames.WaitForFrames(50, 5000));
    const size_t framesBefore = s.frames.Count();
    // A hundred requests, and on until frames have come between them: on a loaded machine
    // the stream's thread may not run at all while a hundred quick replies go by (bounded).
    int asked = 0, good = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (asked < 100 || (s.frames.Count() == framesBefore && asked < 5000 &&
                           std::chrono::steady_clock::now() < until)) {
        ++asked;
        void* reply = nullptr;
        int bytes = 0;
        if (s.client.SendMessageAndWait("ask", 5, 100, &reply, &bytes) == 0 && bytes == 7 &&
            std::strcmp(static_cast<char*>(reply), "answer") == 0) {
            ++good;
        }
    }
    const size_t framesDuring = s.frames.Count();
    sDataDescriptions* models = nullptr;
    const int count = s.client.GetDataDescriptions(&models);
    streaming = false;
    stream.join();
    EXPECT_EQ(good, asked);
    EXPECT_EQ(count, 2);
    EXPECT_GT(framesDuring, framesBefore) << "the stream went on during the requests";
}

TEST(ReceivedLength, TheShorterOfHeaderAndDatagramIsDecoded) {
    Session s(0);
    s.server.AnswerPings(2, 3);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(WaitConnected(s.client));
    const Bytes payload = FramePayload(Frame{5, {{1, 1, 2, 3, 0, 0, 0, 1, 2}}, {}, 0, 0, 0}, 2, 3);

    // Claims more than arrived: decoded from what arrived.
    ASSERT_TRUE(s.server.Multicast(s.dataPort, DatagramClaiming(kFrameOfData, 60000, payload)));
    // Claims less than the frame: the rest is not read, and the frame fails.
    const Bytes next = FramePayload(Frame{6, {{1, 1, 2, 3, 0, 0, 0, 1, 2}}, {}, 0, 0, 0}, 2, 3);
    ASSERT_TRUE(s.server.Multicast(
        s.dataPort, DatagramClaiming(kFrameOfData, static_cast<uint16_t>(next.size() - 10), next)));
    // Shorter than a header: dropped.
    ASSERT_TRUE(s.server.Multicast(s.dataPort, Bytes{7, 0}));
    ASSERT_TRUE(s.server.Multicast(
        s.dataPort, Datagram(kFrameOfData, FramePayload(Frame{7, {}, {}, 0, 0, 0}, 2, 3))));
    ASSERT_TRUE(s.frames.WaitForFrames(2, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto frames = s.frames.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frameNumber, 5);
    EXPECT_EQ(frames[0].rigidBodyCount, 1);
    EXPECT_EQ(frames[1].frameNumber, 7);
    EXPECT_EQ(s.traces.Count("[Client] Error unpacking frame of data\n", 4), 1);
}

TEST(ReceivedLength, ShortPingRepliesAndTextsWithoutAnEndAreSafe) {
    Session s(0);
    ASSERT_EQ(s.Start(), 0);
    ASSERT_TRUE(s.server.WaitForClient());
    const sockaddr_in client = s.server.Client();
    const uint8_t protocol[4] = {2, 3, 0, 0};
    Bytes shortReply = PeerDatagram(kPingReply, "Halden", kServerVersion, protocol);
    shortReply.resize(4 + 263);  // one byte short, though the header says 264
    ASSERT_TRUE(s.server.command.SendTo(client, shortReply));
    ASSERT_TRUE(s.server.command.SendTo(client, Bytes{1}));
    // Texts without their NUL, on both sockets.
    ASSERT_TRUE(s.server.command.SendTo(client, Datagram(kMessageString, Bytes{'a', 'b', 'c'})));
    ASSERT_TRUE(s.server.Multicast(s.dataPort, Datagram(kMessageString, Bytes{'x', 'y'})));
    ASSERT_TRUE(s.traces.WaitFor("[Client] Received message: abc\n", 2000));
    ASSERT_TRUE(s.traces.WaitFor("[Client] MESSAGESTRING: xy\n", 2000));
    sServerDescription d = {};
    ASSERT_EQ(s.client.GetServerDescription(&d), 0);
    EXPECT_EQ(d.protocolVer[0], 0) << "the short ping reply was dropped";
    EXPECT_EQ(d.hostApp[0], '\0');
}

}  // namespace
}  // namespace ostra::client
