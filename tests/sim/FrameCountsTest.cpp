// Finding the counts of a frame that was not made here (a replayed one): the same fields, at
// the same offsets, that the encoder notes when it makes the frame.
#include <gtest/gtest.h>

#include "tools/pallux-sim/FrameCounts.h"
#include "tools/pallux-sim/SimScene.h"

namespace ostra::sim {
namespace {

TEST(FrameCounts, FoundWhereTheEncoderPutThemForEveryLayoutAndVersion) {
    struct Case {
        App app;
        bool toes;
        int major, minor;
    };
    const Case cases[] = {{App::Halden, false, 2, 3},
                          {App::Ostra, true, 2, 3},
                          {App::Ostra, false, 2, 1},
                          {App::Halden, false, 2, 0},
                          {App::Halden, false, 1, 5}};
    for (const Case& c : cases) {
        SimOptions o;
        o.app = c.app;
        o.toes = c.toes;
        o.protocolMajor = c.major;
        o.protocolMinor = c.minor;
        o.skeletons = 2;
        o.rigidBodies = 3;
        SimScene scene(o);
        FrameSample frame;
        scene.Capture(17, 17, frame);
        std::vector<CountField> made;
        const std::vector<uint8_t> payload = EncodeFrame(frame, scene.Version(), &made);
        std::vector<CountField> found;
        ASSERT_TRUE(FindFrameCounts(payload.data(), payload.size(), scene.Version(), found))
            << c.major << "." << c.minor;
        ASSERT_EQ(found.size(), made.size());
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(found[i].offset, made[i].offset) << i;
            EXPECT_EQ(found[i].actual, made[i].actual) << i;
            EXPECT_EQ(found[i].limit, made[i].limit) << i;
        }
        // Cut anywhere, or read under another version, it holds no whole frame.
        for (size_t cut = 0; cut < payload.size(); cut += 7) {
            EXPECT_FALSE(FindFrameCounts(payload.data(), cut, scene.Version(), found)) << cut;
            EXPECT_TRUE(found.empty());
        }
        ProtocolVersion other = scene.Version();
        other.major = other.major >= 2 ? 1 : 2;
        EXPECT_FALSE(FindFrameCounts(payload.data(), payload.size(), other, found));
    }
}

}  // namespace
}  // namespace ostra::sim
