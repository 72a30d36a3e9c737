// The client's meter between the engine and the caller's data callback, fed frames of the
// simulated walk directly: it passes every frame on, measures anew when the server's version
// changes or the engine tells a restart of its frame numbers (not for a frame that is merely
// late), and traces each decision once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "client/SenseTap.h"
#include "net/TraceLog.h"
#include "tests/sim/SimStream.h"

namespace ostra::client {
namespace {

// What the engine's stream thread tells of each frame it delivers: a 2.3 server, as after
// its ping reply.
StreamSigns KnownServer() {
    StreamSigns signs;
    signs.hostVer[0] = 4;
    signs.protocol = PalluxProtocol{2, 3};
    return signs;
}

ostra::sim::SimOptions Server(ostra::sim::RotationSense sense) {
    ostra::sim::SimOptions o;
    o.app = ostra::sim::App::Ostra;
    o.rotationSense = sense;
    return o;
}

struct Seen {
    int frames = 0;
    SenseTap* tap = nullptr;
    int senseInside = -1;  // what the callback read of the sense, from inside
    static void Callback(sFrameOfMocapData* frame, void* user) {
        Seen& s = *static_cast<Seen*>(user);
        s.frames += frame != nullptr;
        s.senseInside = s.tap->Report().sense;
    }
};

class SenseTapTest : public ::testing::Test {
protected:
    void Play(ostra::sim::SimStream& stream, int first, int count) {
        for (int i = first; i < first + count; ++i) {
            sFrameOfMocapData* frame = stream.Frame(i, i);
            ASSERT_NE(frame, nullptr);
            SenseTap::OnFrame(frame, &tap);
        }
    }

    StreamSigns signs = KnownServer();
    SenseTap tap{&signs};
    ostra::sim::SimStream right{Server(ostra::sim::RotationSense::RightHand)};
    ostra::sim::SimStream left{Server(ostra::sim::RotationSense::LeftHand)};
};

TEST_F(SenseTapTest, PassesEveryFrameOnAndTracesEachDecisionOnce) {
    nettest::TraceLog traces(2);
    Seen seen;
    seen.tap = &tap;
    tap.SetCallback(&Seen::Callback, &seen);
    tap.SetDescriptions(*right.Model());
    Play(right, 0, 60);
    EXPECT_EQ(seen.frames, 60);
    EXPECT_EQ(seen.senseInside, PalluxRotationSenseRightHand) << "asked from inside the callback";
    EXPECT_EQ(traces.CountPrefix("[Client] Rotation sense of the stream: right-hand (over 30 "
                                 "frames: "),
              1);
    // The same definitions again keep it: no second decision, no second trace.
    tap.SetDescriptions(*right.Model());
    Play(right, 60, 60);
    EXPECT_EQ(traces.CountPrefix("[Client] Rotation sense of the stream:"), 1);
    EXPECT_EQ(tap.Report().sense, PalluxRotationSenseRightHand);
}

// A late frame (numbers back by a few) is no restart; a restart the engine tells is, and so is
// a new version: each time the server may be another one, of the other sense.
TEST_F(SenseTapTest, MeasuresAnewAfterARestartOrANewVersionOnly) {
    tap.SetDescriptions(*right.Model());
    Play(right, 1000, 40);
    ASSERT_EQ(tap.Report().sense, PalluxRotationSenseRightHand);

    Play(left, 1039 - 5, 1);  // late
    EXPECT_EQ(tap.Report().sense, PalluxRotationSenseRightHand);

    ++signs.restarts;  // the engine saw the numbers start again from 0
    Play(left, 0, 40);
    EXPECT_EQ(tap.Report().sense, PalluxRotationSenseLeftHand);

    signs.protocol = PalluxProtocol{2, 1};  // the numbers go on, the version is another
    Play(right, 40, 1);
    EXPECT_EQ(tap.Report().sense, PalluxRotationSenseUnknown);
    EXPECT_EQ(tap.Report().framesUsed, 1);
    Play(right, 41, 39);
    EXPECT_EQ(tap.Report().sense, PalluxRotationSenseRightHand);

    tap.NewConnection();
    EXPECT_EQ(tap.Report().sense, PalluxRotationSenseUnknown);
    EXPECT_EQ(tap.Report().framesUsed, 0);
}

TEST_F(SenseTapTest, ResidualsInMillimetresOfTheStreamsUnit) {
    tap.SetDescriptions(*right.Model());
    Play(right, 0, 40);
    const sRotationSenseReport mm = tap.Report();
    tap.SetMillimetresPerUnit(1000.0);
    const sRotationSenseReport scaled = tap.Report();
    EXPECT_DOUBLE_EQ(scaled.residualLeftMm, 1000.0 * mm.residualLeftMm);
    EXPECT_GT(mm.residualLeftMm, 50.0) << "an Ostra stream is in millimetres";
}

}  // namespace
}  // namespace ostra::client
