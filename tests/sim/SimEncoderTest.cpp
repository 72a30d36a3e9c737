// The server's payloads, checked byte by byte at offsets worked out by hand from the wire
// layout (header, then packed little-endian fields).
#include <gtest/gtest.h>

#include <cstring>

#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimScene.h"

namespace ostra::sim {
namespace {

int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    }
    return static_cast<int32_t>(v);
}

float F32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t bits = static_cast<uint32_t>(I32At(b, at));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One of everything: a marker set "ab" with one marker, one loose marker, a rigid body with
// two markers, a skeleton of one segment, one labeled marker.
FrameSample SmallFrame() {
    FrameSample f;
    f.frameNumber = 7;
    f.markerSets.push_back({"ab", {{1, 2, 3}}});
    f.looseMarkers.push_back({4, 5, 6});
    RigidBodySample rb;
    rb.id = 9;
    rb.position = {1.5f, 2.5f, 3.5f};
    rb.qx = 0.5f;
    rb.qw = 0.75f;
    rb.markers = {{10, 11, 12}, {13, 14, 15}};
    rb.markerIds = {11, 12};
    rb.markerSizes = {0.5f, 0.25f};
    rb.meanError = 0.125f;
    f.rigidBodies.push_back(rb);
    SkeletonSample sk;
    sk.id = 3;
    RigidBodySample seg;
    seg.id = 0x30001;
    seg.position = {-1, -2, -3};
    seg.meanError = 2.0f;
    sk.segments.push_back(seg);
    f.skeletons.push_back(sk);
    f.labeledMarkers.push_back({5, {7, 8, 9}, 2.0f});
    f.latency = 1.5f;
    f.timecode = 0x01020304;
    f.timecodeSubframe = 2;
    return f;
}

TEST(SimEncoder, FrameOfProtocol23IsLaidOutAsTheWireFormatSays) {
    std::vector<uint8_t> b = EncodeFrame(SmallFrame(), {2, 3});
    ASSERT_EQ(b.size(), 219u);
    EXPECT_EQ(I32At(b, 0), 7);                  // frame number
    EXPECT_EQ(I32At(b, 4), 1);                  // marker sets
    EXPECT_EQ(std::memcmp(&b[8], "ab", 3), 0);  // name and NUL
    EXPECT_EQ(I32At(b, 11), 1);                 // its markers
    EXPECT_EQ(F32At(b, 23), 3.0f);              // z of its marker
    EXPECT_EQ(I32At(b, 27), 1);                 // loose markers
    EXPECT_EQ(F32At(b, 31), 4.0f);
    EXPECT_EQ(I32At(b, 43), 1);           // rigid bodies
    EXPECT_EQ(I32At(b, 47), 9);           // id
    EXPECT_EQ(F32At(b, 51), 1.5f);        // x
    EXPECT_EQ(F32At(b, 63), 0.5f);        // qx
    EXPECT_EQ(F32At(b, 75), 0.75f);       // qw
    EXPECT_EQ(I32At(b, 79), 2);           // markers
    EXPECT_EQ(F32At(b, 83 + 12), 13.0f);  // second marker's x
    EXPECT_EQ(I32At(b, 107), 11);         // per-marker values A
    EXPECT_EQ(F32At(b, 119), 0.25f);      // per-marker values B
    EXPECT_EQ(F32At(b, 123), 0.125f);     // extra value
    EXPECT_EQ(I32At(b, 127), 1);          // skeletons
    EXPECT_EQ(I32At(b, 131), 3);          // skeleton id
    EXPECT_EQ(I32At(b, 135), 1);          // its segments
    EXPECT_EQ(I32At(b, 139), 0x30001);    // segment id: skeleton 3, segment 1
    EXPECT_EQ(F32At(b, 147), -2.0f);      // segment y
    EXPECT_EQ(I32At(b, 171), 0);          // segment markers
    EXPECT_EQ(F32At(b, 175), 2.0f);       // segment extra value
    EXPECT_EQ(I32At(b, 179), 1);          // labeled markers
    EXPECT_EQ(I32At(b, 183), 5);
    EXPECT_EQ(F32At(b, 199), 2.0f);        // its last field
    EXPECT_EQ(F32At(b, 203), 1.5f);        // trailer: first value
    EXPECT_EQ(I32At(b, 207), 0x01020304);  // timecode
    EXPECT_EQ(I32At(b, 211), 2);           // subframe
    EXPECT_EQ(I32At(b, 215), 0);           // final field
}

TEST(SimEncoder, VersionDecidesTheSectionsAndRigidBodyExtras) {
    struct Case {
        ProtocolVersion version;
        size_t bytes;
        size_t trailerAt;
    };
    // 1.x: bodies without extras (36 + 12 n); 2.0 adds extras (40 + 20 n); 2.1 and 2.2 the
    // skeleton section; 2.3 and later the labeled markers as well.
    for (const Case& c : {Case{{1, 9}, 123, 107}, Case{{2, 0}, 143, 127}, Case{{2, 1}, 195, 179},
                          Case{{2, 2}, 195, 179}, Case{{2, 3}, 219, 203}, Case{{3, 0}, 219, 203}}) {
        SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor));
        std::vector<uint8_t> b = EncodeFrame(SmallFrame(), c.version);
        EXPECT_EQ(b.size(), c.bytes);
        EXPECT_EQ(I32At(b, c.trailerAt + 4), 0x01020304);
    }
}

TEST(SimEncoder, CountFieldsNameEveryCountWithTheClientsLimit) {
    std::vector<CountField> counts;
    std::vector<uint8_t> b = EncodeFrame(SmallFrame(), {2, 3}, &counts);
    // marker sets, its markers, loose, bodies, body markers, skeletons, segments, segment
    // markers, labeled markers
    std::vector<size_t> offsets = {4, 11, 27, 43, 79, 127, 135, 171, 179};
    ASSERT_EQ(counts.size(), offsets.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i].offset, offsets[i]);
        EXPECT_EQ(I32At(b, counts[i].offset), counts[i].actual);
    }
    EXPECT_EQ(counts[0].limit, 200);
    EXPECT_EQ(counts[1].limit, -1);
    EXPECT_EQ(counts[3].limit, 1000);
    EXPECT_EQ(counts[4].limit, 10);
    EXPECT_EQ(counts[5].limit, 100);
    EXPECT_EQ(counts[8].limit, 1000);
}

TEST(SimEncoder, ModelDefinitionEntriesAndRigidBodyNamesByVersion) {
    ModelDef model;
    model.markerSets.push_back({"ms", {"a", "bc"}});
    model.rigidBodies.push_back({"body", 4, -1, {1, 2, 3}});
    SkeletonDef sk{"sk", 2, {{"hip", 0x20001, -1, {0, 1, 0}}}};
    model.skeletons.push_back(sk);

    std::vector<uint8_t> b = EncodeModelDefinition(model, {2, 3});
    EXPECT_EQ(I32At(b, 0), 3);  // entries
    EXPECT_EQ(I32At(b, 4), 0);  // marker set
    EXPECT_EQ(std::memcmp(&b[8], "ms\0", 3), 0);
    EXPECT_EQ(I32At(b, 11), 2);
    EXPECT_EQ(std::memcmp(&b[15], "a\0bc\0", 5), 0);
    // A rigid-body entry with a four-letter name: type 4, name 5, fields 20.
    EXPECT_EQ(I32At(b, 20), 1);
    EXPECT_EQ(std::memcmp(&b[24], "body", 5), 0);
    EXPECT_EQ(I32At(b, 29), 4);     // id
    EXPECT_EQ(I32At(b, 33), -1);    // second id
    EXPECT_EQ(F32At(b, 45), 3.0f);  // z
    EXPECT_EQ(I32At(b, 49), 2);     // skeleton
    EXPECT_EQ(std::memcmp(&b[53], "sk", 3), 0);
    EXPECT_EQ(I32At(b, 56), 2);  // skeleton id
    EXPECT_EQ(I32At(b, 60), 1);  // bodies
    EXPECT_EQ(std::memcmp(&b[64], "hip", 4), 0);
    EXPECT_EQ(I32At(b, 68), 0x20001);
    EXPECT_EQ(b.size(), 88u);

    // Below major 2 definitions carry no names: 20 bytes each.
    std::vector<uint8_t> old = EncodeModelDefinition(model, {1, 5});
    EXPECT_EQ(I32At(old, 24), 4);
    EXPECT_EQ(I32At(old, 44), 2);
    EXPECT_EQ(old.size(), 88u - 5 - 4);
}

TEST(SimEncoder, PingReplyIsAHeaderAndA264BytePeerIdentity) {
    std::vector<uint8_t> d =
        MakeDatagram(PLX_PING_REPLY, EncodePeerIdentity("Ostra", {1, 7, 0, 0}, {2, 3, 0, 0}));
    ASSERT_EQ(d.size(), 268u);
    const uint8_t header[] = {0x01, 0x00, 0x08, 0x01};
    EXPECT_EQ(std::memcmp(d.data(), header, 4), 0);
    EXPECT_EQ(std::memcmp(&d[4], "Ostra", 6), 0);
    for (size_t i = 4 + 6; i < 4 + 256; ++i) {
        ASSERT_EQ(d[i], 0) << "at " << i;
    }
    const uint8_t versions[] = {1, 7, 0, 0, 2, 3, 0, 0};
    EXPECT_EQ(std::memcmp(&d[260], versions, 8), 0);
}

TEST(SimScene, TimecodeCountsThirtyFramesASecondFromOneHour) {
    SimOptions o;  // 100 frames a second: 3 or 4 stream frames to a timecode frame
    SimScene scene(o);
    struct Case {
        int64_t index;
        uint32_t timecode, subframe;
    };
    for (const Case& c : {Case{0, 0x01000000, 0}, Case{3, 0x01000000, 3}, Case{4, 0x01000001, 0},
                          Case{5, 0x01000001, 1}, Case{99, 0x0100001D, 2}, Case{100, 0x01000100, 0},
                          Case{366150, 0x0201010F, 0} /* 1 h 1 min 1.5 s in */}) {
        uint32_t timecode = 0, subframe = 0;
        scene.Timecode(c.index, timecode, subframe);
        EXPECT_EQ(timecode, c.timecode) << c.index;
        EXPECT_EQ(subframe, c.subframe) << c.index;
    }
}

}  // namespace
}  // namespace ostra::sim
