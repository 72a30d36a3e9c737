// Cross-check with the client's own decoders: every frame and model definition the simulator
// sends decodes, under each layout and protocol version, into what was sent; its malformed
// datagrams are refused or read within their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/client/TestDecoder.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimFaults.h"
#include "tools/pallux-sim/SimScene.h"

using namespace ostra::client;

namespace ostra::sim {
namespace {

// Returns what DecodeFrame returns: the number of payload bytes read for a whole frame, or 1 for a
// refused one. The datagram must hold at least a header, and its true size goes along so that the
// decoder knows how many bytes really arrived.
int Decode(TestDecoder& d, const std::vector<uint8_t>& datagram) {
    sDatagram* in = new sDatagram;
    std::memcpy(in, datagram.data(), datagram.size());
    int n = d.DecodeFrame(in->payload, ReceivedPayloadBytes(*in, static_cast<int>(datagram.size())),
                          &d.Stream());
    delete in;
    return n;
}

// One simulator setup and the number of segments each skeleton must then have.
struct Layout {
    App app;
    bool toes;
    size_t segments;
};

// Encoder and decoder are given the same version, and every field checked must come back as
// captured, or be absent where that version does not carry it.
TEST(SimDecode, EveryLayoutAndVersionDecodesIntoWhatWasSent) {
    const Layout layouts[] = {
        {App::Halden, false, 21}, {App::Ostra, false, 24}, {App::Ostra, true, 26}};
    const ProtocolVersion versions[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0}};
    for (const Layout& layout : layouts) {
        for (ProtocolVersion v : versions) {
            SCOPED_TRACE(std::to_string(layout.segments) + " segments, protocol " +
                         std::to_string(v.major) + "." + std::to_string(v.minor));
            SimOptions o;
            o.app = layout.app;
            o.toes = layout.toes;
            o.protocolMajor = v.major;
            o.protocolMinor = v.minor;
            o.skeletons = 3;
            o.rigidBodies = 2;
            SimScene scene(o);
            auto decoder = MakeDecoder(v.major, v.minor);

            // One decoder takes all three frames in turn, so values left over from an earlier
            // frame would show up as a mismatch.
            for (int64_t index : {0, 57, 1234}) {
                FrameSample sent;
                scene.Capture(index, static_cast<int32_t>(index), sent);
                std::vector<uint8_t> payload = EncodeFrame(sent, v);
                // Equality with the full payload size means the decoder neither stopped short nor
                // ran past the end, so both sides agree on the length of every section.
                ASSERT_EQ(Decode(*decoder, MakeDatagram(PLX_FRAME_OF_DATA, payload)),
                          static_cast<int>(payload.size()));
                const sFrameOfMocapData& f = decoder->Stream();
                EXPECT_EQ(f.frameNumber, index);
                // Each skeleton and each rigid body brings a marker set: 3 + 2 = 5, or just the 2
                // bodies when the version has no skeletons.
                EXPECT_EQ(f.markerSetCount, v.HasSkeletons() ? 5 : 2);
                EXPECT_EQ(f.looseMarkerCount, 2);
                ASSERT_EQ(f.rigidBodyCount, 2);
                EXPECT_EQ(f.rigidBodies[1].id, 2);
                EXPECT_EQ(f.rigidBodies[1].x, sent.rigidBodies[1].position.x);
                EXPECT_EQ(f.rigidBodies[1].qw, sent.rigidBodies[1].qw);
                EXPECT_EQ(f.rigidBodies[1].markerCount, kPropMarkers);
                ASSERT_EQ(f.skeletonCount, v.HasSkeletons() ? 3 : 0);
                for (int s = 0; s < f.skeletonCount; ++s) {
                    ASSERT_EQ(f.skeletons[s].rigidBodyCount, static_cast<int>(layout.segments));
                    const sRigidBodySample& last = f.skeletons[s].rigidBodies[layout.segments - 1];
                    // The low 16 bits of a segment's id are its number, counted from 1, so the
                    // last segment's number equals the segment count.
                    EXPECT_EQ(last.id & 0xFFFF, static_cast<int>(layout.segments));
                    EXPECT_EQ(last.qy, sent.skeletons[s].segments.back().qy);
                }
                EXPECT_EQ(f.labeledMarkerCount,
                          v.HasLabeledMarkers() ? scene.LabeledMarkerCount() : 0);
                EXPECT_EQ(f.timecode, sent.timecode);
                EXPECT_EQ(f.timecodeSubframe, sent.timecodeSubframe);
            }

            std::vector<uint8_t> model = EncodeModelDefinition(scene.Model(), v);
            sDataDescriptions* d = decoder->DecodeDataDescriptions(
                reinterpret_cast<const char*>(model.data()), static_cast<int>(model.size()));
            ASSERT_NE(d, nullptr);
            // The 5 marker sets, 2 rigid bodies and 3 skeletons make 10 entries; without skeletons
            // it is 2 + 2 = 4.
            ASSERT_EQ(d->descriptionCount, v.HasSkeletons() ? 10 : 4);
            // Rigid bodies follow the marker sets, so the first one is at index 5, or at 2 when
            // only the bodies have sets. The skeletons come last, which puts the third at index 9.
            const sDescriptionEntry& body = d->entries[v.HasSkeletons() ? 5 : 2];
            ASSERT_EQ(body.type, DESC_RIGID_BODY);
            EXPECT_STREQ(static_cast<sRigidBodyDef*>(body.def)->name,
                         v.HasRigidBodyDefNames() ? "Prop1" : "");
            if (v.HasSkeletons()) {
                const sDescriptionEntry& sk = d->entries[9];
                ASSERT_EQ(sk.type, DESC_SKELETON);
                auto* def = static_cast<sSkeletonDef*>(sk.def);
                EXPECT_EQ(def->rigidBodyCount, static_cast<int>(layout.segments));
                EXPECT_EQ(def->rigidBodies[1].secondId, def->rigidBodies[0].id);
            }
        }
    }
}

TEST(SimDecode, MalformedFramesAreReadWithinTheirBytes) {
    SimOptions o;
    o.app = App::Ostra;
    o.toes = true;
    o.rigidBodies = 2;
    SimScene scene(o);
    FrameSample sent;
    scene.Capture(5, 5, sent);
    std::vector<CountField> counts;
    // The encoder also notes where the counts lie in this frame, and Malform uses that list, so
    // the two must come from the same call.
    std::vector<uint8_t> good =
        MakeDatagram(PLX_FRAME_OF_DATA, EncodeFrame(sent, scene.Version(), &counts));
    auto decoder = MakeDecoder(2, 3);
    // A fixed seed makes each run produce the same 300 datagrams, so a failure can be repeated.
    std::mt19937 rng(11);
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        // The three kinds take turns, 100 datagrams each.
        auto kind = static_cast<Malformation>(i % 3);
        std::vector<uint8_t> bad = FaultPlan::Malform(good, counts, kind, rng);
        if (bad.size() < kDatagramHeaderBytes) {
            continue;  // not even a header: a listener drops it unread
        }
        int n = Decode(*decoder, bad);
        // 1 is the refusal value; any other result is taken as a number of bytes read and checked
        // against what arrived.
        if (n == 1) {
            ++refused;
        } else {
            // The 4 is the datagram header. The result may exceed the payload by at most 16: for a
            // datagram of 500 bytes, 496 of them payload, n may be up to 512.
            EXPECT_LE(n - 16, static_cast<int>(bad.size()) - 4) << "read past the bytes";
        }
    }
    // Each kind occurs only 100 times, so more than 100 refusals means that at least two kinds are
    // being refused.
    EXPECT_GT(refused, 100);
    // And the record still takes a good frame afterwards.
    EXPECT_EQ(Decode(*decoder, good), static_cast<int>(good.size()) - 4);
}

}  // namespace
}  // namespace ostra::sim
