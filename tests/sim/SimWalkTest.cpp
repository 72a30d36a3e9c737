// The whole road of the simulated walk: frames encoded by the simulator, decoded by the
// client, loaded into the pose table and applied to a stand-in Biped. The Biped must walk:
// upright, legs taking turns in front, knees bending the right way, moving the way it faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "client/ClientCore.h"
#include "host/standin/BipedRig.h"
#include "host/standin/Scene.h"
#include "retarget/CSkeleton.h"
#include "retarget/PoseTable.h"
#include "retarget/ServerTypes.h"
#include "tools/pallux-sim/SimEncoder.h"
#include "tools/pallux-sim/SimScene.h"

namespace palluxsim {
namespace {

class Decoder : public ClientCore {
public:
    explicit Decoder(ProtocolVersion v) {
        serverDescription.protocolVer[0] = static_cast<unsigned char>(v.major);
        serverDescription.protocolVer[1] = static_cast<unsigned char>(v.minor);
    }
    const sFrameOfMocapData* Decode(const std::vector<uint8_t>& payload) {
        int n = DecodeFrame(reinterpret_cast<const char*>(payload.data()),
                            static_cast<int>(payload.size()), &streamFrame);
        return n == 1 ? nullptr : &streamFrame;
    }
};

struct V {
    double x, y, z;
};
V Of(const Point3& p) {
    return {p.x, p.y, p.z};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(V a) {
    return std::sqrt(Dot(a, a));
}

struct Case {
    App app;
    bool toes;
    int skeletonType;
};

class SimWalk : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { scene.Reset(); }
    void TearDown() override { scene.Reset(); }
    standin::Scene& scene = standin::TheScene();
};

TEST_P(SimWalk, TheBipedWalks) {
    const Case c = GetParam();
    SimOptions o;
    o.app = c.app;
    o.toes = c.toes;
    SimScene sim(o);
    auto decoder = std::make_unique<Decoder>(sim.Version());
    standin::BipedRig* rig = scene.CreateBiped("Walker");
    CSkeleton skeleton;
    ASSERT_EQ(skeleton.AttachBiped(c.skeletonType, 0, rig->Root()), 1);
    const int isHalden = c.app == App::Halden ? ServerHalden : ServerOstra;
    auto at = [&](const char* bone) { return Of(rig->QueryPosition(0, rig->BoneNode(bone))); };

    int leads = 0, leftAhead = 0, steps = 0;
    bool leftWasAhead = false;
    V lastRoot{0, 0, 0};
    for (int64_t index = 0; index <= 330; index += 2) {  // three gait cycles
        FrameSample sent;
        sim.Capture(index, static_cast<int32_t>(index), sent);
        const sFrameOfMocapData* frame = decoder->Decode(EncodeFrame(sent, sim.Version()));
        ASSERT_NE(frame, nullptr);
        LoadPoseFromFrame(isHalden, frame);
        skeleton.ApplyPose(isHalden, 0, 0);

        V root = at(""), head = at("Head"), lHip = at("L Thigh"), rHip = at("R Thigh");
        V lateral = lHip - rHip;
        ASSERT_GT(Length(lateral), 10.0) << "hips side by side";
        ASSERT_LT(std::fabs(lateral.z), 3.0);
        V forward = Cross(lateral, {0, 0, 1});
        forward = {forward.x / Length(forward), forward.y / Length(forward), 0};
        ASSERT_GT(head.z - root.z, 40.0) << "upright";
        for (const char* side : {"L ", "R "}) {
            std::string s(side);
            V hip = at((s + "Thigh").c_str()), knee = at((s + "Calf").c_str());
            V ankle = at((s + "Foot").c_str()), toe = at((s + "Toe0").c_str());
            V shoulder = at((s + "UpperArm").c_str()), hand = at((s + "Hand").c_str());
            ASSERT_GT(Dot(Cross(knee - hip, ankle - knee), lateral), 0.0)
                << s << "knee bends backwards at frame " << index;
            ASSERT_GT(Dot(toe - ankle, forward), 5.0) << s << "toes point forward";
            ASSERT_LT(ankle.z, knee.z - 15.0) << s << "shin below the knee";
            ASSERT_LT(hand.z, shoulder.z - 30.0) << s << "arm hangs";
        }
        double left = Dot(at("L Foot") - root, forward);
        double right = Dot(at("R Foot") - root, forward);
        leftAhead += left > right;
        if (steps > 0) {
            ASSERT_GT(Dot(root - lastRoot, forward), 0.0) << "moves the way it faces";
            if ((left > right) != leftWasAhead) {
                ++leads;
            }
        }
        leftWasAhead = left > right;
        lastRoot = root;
        ++steps;
    }
    EXPECT_GE(leads, 5) << "the feet take turns in front";
    EXPECT_GT(leftAhead, steps / 3);
    EXPECT_LT(leftAhead, 2 * steps / 3);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SimWalk,
                         ::testing::Values(Case{App::Halden, false, SkeletonWithToes},
                                           Case{App::Ostra, false, SkeletonNoToes},
                                           Case{App::Ostra, true, SkeletonWithToes}));

}  // namespace
}  // namespace palluxsim
