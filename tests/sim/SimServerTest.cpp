// The simulator over real loopback sockets: its answers on the command port, the stream to a
// multicast group and to pinging clients, its limits, and faults as they reach a receiver.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <thread>

#include "net/UdpPeer.h"
#include "tests/sim/SimTestPeer.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimFaults.h"
#include "tools/pallux-sim/SimScene.h"
#include "tools/pallux-sim/SimServer.h"

namespace ostra::sim {
namespace {

// Must name the same group as the text in FreePorts; if only one changes, the members join a group
// the server does not send to.
constexpr uint32_t kTestGroup = 0xEFFF4D07;  // 239.255.77.7, this suite's own group

// Port 0 lets the system choose, so servers in one test or in parallel runs do not collide. The
// real ports are known only after Start, through CommandPort and DataPort.
SimOptions FreePorts() {
    SimOptions o;
    o.commandPort = 0;
    o.dataPort = 0;
    o.multicastAddress = "239.255.77.7";
    o.quiet = true;
    return o;
}

// The closing NUL is added only when there is text: FrameRate becomes 10 payload bytes, while a
// request without text is a bare header.
std::vector<uint8_t> Request(uint16_t command, const std::string& text = std::string()) {
    std::vector<uint8_t> payload(text.begin(), text.end());
    if (!text.empty()) {
        payload.push_back(0);
    }
    return MakeDatagram(command, payload);
}

std::vector<uint8_t> Ping() {
    return MakeDatagram(PLX_PING, EncodePeerIdentity("PalluxLib", {2, 4, 0, 0}, {2, 4, 0, 0}));
}

// The reply to one request, skipping any stream frame that arrives in between.
Received Ask(TestPeer& peer, Endpoint server, const std::vector<uint8_t>& request) {
    peer.Send(server, request);
    Received r;
    while (peer.Next(r)) {
        // Replies come from the command port and the stream from the data port, so the source port
        // tells them apart. A late reply to an earlier request would pass for this one, so a test
        // should collect each reply before asking again.
        if (r.from.port == server.port) {
            return r;
        }
    }
    // Reached when no datagram came within the time-out of Next. The caller then gets an empty
    // result or the last frame skipped; reading an empty one throws from at() instead of reading
    // past its end.
    ADD_FAILURE() << "no reply";
    return r;
}

TEST(SimServer, AnswersEveryRequestToItsSource) {
    SimOptions o = FreePorts();
    o.app = App::Ostra;
    o.protocolMinor = 2;
    o.rate = 20;
    SimServer server(o);
    ASSERT_TRUE(server.Start()) << server.Error();
    ASSERT_NE(server.CommandPort(), 0);
    const Endpoint command{kLoopback, server.CommandPort()};
    TestPeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Error();

    Received ping = Ask(peer, command, Ping());
    ASSERT_EQ(ping.Command(), PLX_PING_REPLY);
    // A 4-byte header and 264 bytes of payload. The size is asserted first because the lines below
    // index up to 265.
    ASSERT_EQ(ping.bytes.size(), 268u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&ping.bytes[4]), "Ostra");
    EXPECT_EQ(ping.bytes[264], 2);  // protocol 2.2
    EXPECT_EQ(ping.bytes[265], 2);

    Received model = Ask(peer, command, Request(PLX_MODEL_DEFINITION_REQUEST));
    ASSERT_EQ(model.Command(), PLX_MODEL_DEFINITION);
    EXPECT_EQ(model.DataBytes(), model.bytes.size() - 4);
    EXPECT_EQ(model.I32(0), 4);  // marker sets of the walker and the prop, prop, walker
    // A second scene built from the same options must give the same model, so the whole datagram
    // can be compared byte for byte.
    SimScene scene(o);
    EXPECT_EQ(model.bytes,
              MakeDatagram(PLX_MODEL_DEFINITION, EncodeModelDefinition(scene.Model(), {2, 2})));

    Received rate = Ask(peer, command, Request(PLX_TEXT_REQUEST, "FrameRate"));
    ASSERT_EQ(rate.Command(), PLX_TEXT_REPLY);
    // The rate travels as a raw 4-byte float, not as text; memcpy reads it without alignment or
    // aliasing trouble.
    ASSERT_EQ(rate.DataBytes(), 4);
    float hz;
    std::memcpy(&hz, &rate.bytes[4], 4);
    EXPECT_EQ(hz, 20.0f);

    // All three get a reply of just the header, so a client need not wait for its time-out.
    for (const std::vector<uint8_t>& unknown :
         {Request(PLX_TEXT_REQUEST, "NoSuchThing"),
          MakeDatagram(PLX_TEXT_REQUEST, {'F', 'r', 'a'}),  // no NUL within the payload
          MakeDatagram(55, {})}) {
        Received r = Ask(peer, command, unknown);
        EXPECT_EQ(r.Command(), PLX_UNRECOGNIZED_REQUEST);
        EXPECT_EQ(r.bytes.size(), 4u);
    }

    Received frame = Ask(peer, command, Request(PLX_FRAME_REQUEST));
    ASSERT_EQ(frame.Command(), PLX_FRAME_OF_DATA);
    // A frame that was asked for comes from the command port, unlike the stream, which is why Ask
    // does not skip it.
    EXPECT_EQ(frame.from.port, server.CommandPort());
    EXPECT_EQ(frame.DataBytes(), frame.bytes.size() - 4);

    // The ping has a counter of its own, and the client count stays at 1 because every request
    // came from the same socket.
    SimCounters c = server.Counters();
    EXPECT_EQ(c.pingsReceived, 1u);
    EXPECT_EQ(c.clients, 1u);
    EXPECT_EQ(c.requestsAnswered, 5u);  // model, three texts, frame; not the unknown command
}

TEST(SimServer, DatagramsThatLieDoNotStopIt) {
    SimServer server(FreePorts());
    ASSERT_TRUE(server.Start()) << server.Error();
    const Endpoint command{kLoopback, server.CommandPort()};
    TestPeer peer;
    peer.Send(command, {0x00});                    // shorter than a header
    peer.Send(command, {0x00, 0x00, 0xFF, 0xFF});  // a ping promising 65535 bytes, with none
    peer.Send(command, {0x02, 0x00, 0xFF, 0xFF, 'A', 'p', 'p'});  // text without its end
    // The payload is a terminal's clear-screen sequence and a bell. It must bring no reply.
    peer.Send(command, {0x08, 0x00, 0x05, 0x00, 0x1B, '[', '2', 'J', 0x07});
    Received r;
    // The two replies belong to the second and third datagrams. Had the first or the fourth been
    // answered too, Ask below would pick up that reply in place of the one to its ping.
    ASSERT_TRUE(peer.Next(r));
    EXPECT_EQ(r.Command(), PLX_PING_REPLY);
    ASSERT_TRUE(peer.Next(r));
    EXPECT_EQ(r.Command(), PLX_UNRECOGNIZED_REQUEST);
    EXPECT_EQ(Ask(peer, command, Ping()).Command(), PLX_PING_REPLY);
}

TEST(SimServer, StreamsToTheGroupFromItsOwnAddressUntilFramesAreOut) {
    SimOptions o = FreePorts();
    o.dataPort = nettest::FreeUdpPort();  // bound by a multicast member before the server starts
    o.frames = 25;
    o.rate = 250;
    // Joined before Start so that frame 0 is not missed; the loop below relies on datagram i
    // carrying frame number i.
    TestPeer member({kTestGroup, static_cast<uint16_t>(o.dataPort)}, kTestGroup);
    ASSERT_TRUE(member.Ok()) << member.Error();
    SimServer server(o);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_EQ(server.DataPort(), o.dataPort);
    // 25 frames at 250 a second take about 0.1 s; the 10 s only bound a run that hangs.
    ASSERT_TRUE(server.Wait(10));
    EXPECT_TRUE(server.Done());
    EXPECT_EQ(server.Counters().framesGenerated, 25u);
    EXPECT_EQ(server.Counters().framesSent, 25u);
    EXPECT_EQ(server.NextFrameNumber(), 25);

    std::vector<Received> frames = member.Collected(25);
    ASSERT_EQ(frames.size(), 25u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].Command(), PLX_FRAME_OF_DATA);
        EXPECT_EQ(frames[i].from.address, kLoopback);
        EXPECT_NE(frames[i].from.port, server.CommandPort());
        EXPECT_EQ(frames[i].I32(0), static_cast<int32_t>(i));
    }
    // Nothing after the last frame.
    EXPECT_TRUE(member.Collected(1, 0.2).empty());
}

// A free data port in multicast is held for as long as the server runs: a port probed and let
// go could be handed to a second server, whose stream would reach the first one's clients.
TEST(SimServer, AMulticastServerHoldsTheFreeDataPortItNamesAndStreamsFromIt) {
    SimOptions o = FreePorts();
    o.dataPort = 0;
    o.frames = 5;
    o.rate = 100;
    o.delay = 0.5;
    SimServer server(o);
    ASSERT_TRUE(server.Start()) << server.Error();
    ASSERT_NE(server.DataPort(), 0);
    TestPeer other({kLoopback, server.DataPort()});
    EXPECT_FALSE(other.Ok()) << "port " << server.DataPort() << " was free again";
    TestPeer member({kTestGroup, server.DataPort()}, kTestGroup);
    ASSERT_TRUE(member.Ok()) << member.Error();
    std::vector<Received> frames = member.Collected(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].from.port, server.DataPort());
}

TEST(SimServer, UnicastStreamsFromItsDataPortToEachClientThatPinged) {
    SimOptions o = FreePorts();
    o.unicast = true;
    o.quiet = false;
    o.rate = 200;
    o.duration = 30;  // bounded; stopped long before
    std::vector<std::string> lines;
    // The sink may be called from a thread of the server, hence the lock. Both the lines and the
    // mutex are declared before the server, so they outlive it.
    std::mutex linesMutex;
    SimServer server(o);
    // Set before Start, because the first line expected names the ports just bound.
    server.SetLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    ASSERT_TRUE(server.Start()) << server.Error();
    ASSERT_NE(server.DataPort(), server.CommandPort());
    TestPeer client, bystander;
    const Endpoint command{kLoopback, server.CommandPort()};
    client.Send(command, Ping());

    int frames = 0;
    int32_t last = -1;
    Received r;
    // Ends after ten frames or when nothing comes for 5 s. The client joins a stream already
    // running, so its first number may be above 0 and the numbers need only rise.
    while (frames < 10 && client.Next(r)) {
        if (r.Command() == PLX_PING_REPLY) {
            EXPECT_EQ(r.from.port, server.CommandPort());
            continue;
        }
        ASSERT_EQ(r.Command(), PLX_FRAME_OF_DATA);
        EXPECT_EQ(r.from.port, server.DataPort());
        EXPECT_GT(r.I32(0), last);
        last = r.I32(0);
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    // The bystander never pinged, so not one datagram may reach it.
    EXPECT_TRUE(bystander.Collected(1, 0.1).empty());
    // Stopped before the lock is taken: a server thread waiting for the mutex inside the sink
    // could otherwise hold up Stop.
    server.Stop();
    std::lock_guard<std::mutex> lock(linesMutex);
    ASSERT_EQ(lines.size(), 3u);  // what it bound, its model, and one line per client
    EXPECT_NE(lines[0].find("command port " + std::to_string(server.CommandPort()) +
                            ", data port " + std::to_string(server.DataPort())),
              std::string::npos);
    EXPECT_NE(lines[2].find("client 127.0.0.1:" + std::to_string(client.Port())),
              std::string::npos);
    EXPECT_NE(lines[2].find("PalluxLib 2.4.0.0"), std::string::npos);
}

// A unicast client that stops pinging is gone after --client-timeout: its port may be another
// program's by now, which must not receive a stream it never asked for. One that keeps pinging
// goes on receiving.
TEST(SimServer, UnicastStopsStreamingToAClientThatFellSilent) {
    SimOptions o = FreePorts();
    o.unicast = true;
    o.rate = 200;
    o.duration = 30;  // bounded; stopped long before
    o.clientTimeout = 0.3;
    SimServer server(o);
    ASSERT_TRUE(server.Start()) << server.Error();
    TestPeer silent, alive;
    const Endpoint command{kLoopback, server.CommandPort()};
    silent.Send(command, Ping());
    alive.Send(command, Ping());
    const auto frames = [](const std::vector<Received>& got) {
        return std::count_if(got.begin(), got.end(),
                             [](const Received& r) { return r.Command() == PLX_FRAME_OF_DATA; });
    };
    EXPECT_GT(frames(silent.Collected(5, 5.0)), 0) << "streamed to while it had pinged";
    // Past the time-out (the alive one pings well inside it), then a fresh window.
    for (int i = 0; i < 8; ++i) {
        alive.Send(command, Ping());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The newest frame the one that pings gets now; the silent one, whatever its collector
    // still had to read of the time before, gets none as new.
    alive.Send(command, Ping());
    int32_t newest = -1;
    for (const Received& r : alive.Collected(20, 5.0)) {
        if (r.Command() == PLX_FRAME_OF_DATA) {
            newest = std::max(newest, r.I32(0));
        }
    }
    ASSERT_GE(newest, 0) << "the client that pings is still streamed to";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const Received& r : silent.Collected(1000, 0.0)) {
        if (r.Command() == PLX_FRAME_OF_DATA) {
            EXPECT_LT(r.I32(0), newest) << "streamed to after it fell silent";
        }
    }
    server.Stop();
}

TEST(SimServer, DurationEndsTheStreamAndStopWakesAWaiter) {
    SimOptions o = FreePorts();
    o.rate = 100;
    o.duration = 0.2;
    SimServer timed(o);
    ASSERT_TRUE(timed.Start()) << timed.Error();
    ASSERT_TRUE(timed.Wait(10));
    // 0.2 s at 100 a second: frames 0 to 19 are due from 0 to 0.19 s, and frame 20, due at 0.2 s
    // exactly, is no longer made.
    EXPECT_EQ(timed.Counters().framesGenerated, 20u);  // frames due before 0.2 s

    SimOptions endless = FreePorts();
    SimServer server(endless);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_FALSE(server.Wait(0.05));
    // Wait must return true whether Stop runs before it or during it, so the test does not depend
    // on which thread is first.
    std::thread stopper([&] { server.Stop(); });
    EXPECT_TRUE(server.Wait(10));
    stopper.join();
    server.Stop();  // again: harmless
}

TEST(SimServer, DelayHoldsBackTheWholeStream) {
    SimOptions o = FreePorts();
    o.rate = 100;
    o.frames = 5;
    o.delay = 0.5;
    SimServer server(o);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_FALSE(server.Wait(0.2));
    // The delay postpones the making of frames, not just their sending, so the counter is still 0
    // after 0.2 s of the 0.5 s.
    EXPECT_EQ(server.Counters().framesGenerated, 0u);
    ASSERT_TRUE(server.Wait(10));
    EXPECT_EQ(server.Counters().framesGenerated, 5u);
}

TEST(SimServer, StartFailsWithAReasonAndLeavesNothingRunning) {
    SimServer first(FreePorts());
    ASSERT_TRUE(first.Start()) << first.Error();
    SimOptions clash = FreePorts();
    clash.commandPort = first.CommandPort();
    SimServer second(clash);
    EXPECT_FALSE(second.Start());
    EXPECT_NE(second.Error().find(std::to_string(first.CommandPort())), std::string::npos)
        << second.Error();
    EXPECT_NE(second.Error().find("address already in use"), std::string::npos) << second.Error();
    EXPECT_NE(second.Error().find("socket error 10048"), std::string::npos) << second.Error();

#if !defined(_WIN32)  // Wine lets a socket bind an address that no interface has
    SimOptions elsewhere = FreePorts();
    elsewhere.localAddress =
        "203.0.113.9";  // a documentation address: never one of this computer's
    SimServer fourth(elsewhere);
    EXPECT_FALSE(fourth.Start());
    EXPECT_NE(fourth.Error().find("not an address of this computer"), std::string::npos)
        << fourth.Error();
    EXPECT_NE(fourth.Error().find("socket error 10049"), std::string::npos) << fourth.Error();
#endif

    SimOptions bad = FreePorts();
    bad.skeletons = 60;
    bad.rigidBodies = 0;
    SimServer third(bad);
    EXPECT_FALSE(third.Start());
    EXPECT_NE(third.Error().find("labeled markers"), std::string::npos) << third.Error();
}

// What the server must send under these options: the same scene and fault plan, run here.
std::vector<Outgoing> ExpectedStream(const SimOptions& o) {
    // Repeats the server's steps in the same order: capture, encode, then the fault plan once per
    // frame. The plan depends on the seed and on this order, so a change to the server's loop must
    // be made here too.
    SimScene scene(o);
    FaultPlan plan(o);
    std::vector<Outgoing> all;
    for (int64_t n = 0; n < o.frames; ++n) {
        FrameSample f;
        // The scene moves on with n while the number sent wraps: with a restart every 40 frames, n
        // = 40 is sent as 0. restartEvery must not be 0 here.
        scene.Capture(n, static_cast<int32_t>(n % o.restartEvery), f);
        std::vector<CountField> counts;
        std::vector<uint8_t> d =
            MakeDatagram(PLX_FRAME_OF_DATA, EncodeFrame(f, scene.Version(), &counts));
        plan.Next(d, counts, all);
    }
    // Takes out whatever the plan still holds after the last frame; without it the expected stream
    // could end short.
    plan.Flush(all);
    return all;
}

TEST(SimServer, SeededFaultsReachTheReceiverExactlyAsPlanned) {
    SimOptions o = FreePorts();
    o.dataPort = nettest::FreeUdpPort();  // bound by a multicast member before the server starts
    o.frames = 150;
    o.rate = 300;
    o.drop = 0.1;
    o.duplicate = 0.1;
    o.reorder = 0.1;
    o.malformed = 0.1;
    o.restartEvery = 40;
    o.seed = 7;
    TestPeer member({kTestGroup, static_cast<uint16_t>(o.dataPort)}, kTestGroup);
    ASSERT_TRUE(member.Ok()) << member.Error();
    SimServer server(o);
    ASSERT_TRUE(server.Start()) << server.Error();
    ASSERT_TRUE(server.Wait(20));

    std::vector<Outgoing> expected = ExpectedStream(o);
    SimCounters c = server.Counters();
    ASSERT_EQ(c.framesSent + c.malformedSent, expected.size());
    // 150 frames restarting every 40: at frames 40, 80 and 120.
    EXPECT_EQ(c.restarts, 3u);
    // These four make sure the seed really produces each kind of fault, so the comparison below
    // covers them all. With another seed or fewer frames they might fail.
    EXPECT_GT(c.framesDropped, 0u);
    EXPECT_GT(c.framesDuplicated, 0u);
    EXPECT_GT(c.framesReordered, 0u);
    EXPECT_GT(c.malformedSent, 0u);

    std::vector<Received> got = member.Collected(expected.size(), 10);
    ASSERT_EQ(got.size(), expected.size());
    int backwards = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].bytes, expected[i].bytes) << "datagram " << i;
        // Numbers are compared only between two well-formed neighbours, since the bytes of a
        // malformed datagram may not hold a usable frame number.
        if (i > 0 && !expected[i].malformed && !expected[i - 1].malformed &&
            got[i].I32(0) < got[i - 1].I32(0)) {
            ++backwards;
        }
    }
    // The three restarts alone give at most three steps back, so a fourth needs a reordered frame.
    EXPECT_GT(backwards, 3);  // reordered frames and the restarts of the numbering
}

}  // namespace
}  // namespace ostra::sim
