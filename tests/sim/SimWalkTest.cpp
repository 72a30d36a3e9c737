// The whole road of the simulated walk: frames encoded by the simulator (a server's own
// skeleton walking), decoded by the client, loaded into the pose table and applied to a
// stand-in Biped. The Biped must walk: upright, feet on the floor and where they are placed,
// knees bending through each step, feet taking turns in front, arms hanging, moving the way it
// faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/RotationSense.h"
#include "host/standin/BipedRig.h"
#include "host/standin/Scene.h"
#include "retarget/CSkeleton.h"
#include "retarget/PoseTable.h"
#include "retarget/ServerTypes.h"
#include "tests/retarget/BipedCalls.h"
#include "tests/retarget/SceneVector.h"
#include "tests/sim/SimStream.h"

namespace ostra::sim {
namespace {

using namespace scenevec;

struct Case {
    App app;
    bool toes;
    int skeletonType;
    RotationSense sense;
};

std::string LayoutName(const Case& c) {
    return std::string(c.app == App::Halden ? "Halden"
                       : c.toes             ? "Ostra26"
                                            : "Ostra24") +
           (c.sense == RotationSense::LeftHand ? "LeftHand" : "");
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << LayoutName(c);
}

class SimWalk : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { scene.Reset(); }
    void TearDown() override { scene.Reset(); }
    ostra::standin::Scene& scene = ostra::standin::TheScene();

    // Drives a new Biped with the simulator's frames from 0 to 330 (three gait cycles), every
    // second frame, calling `look` after each. The rotation sense is measured from the same
    // frames first, as the key pass does with a take.
    template <class Look>
    void Walk(Look look) {
        const Case c = GetParam();
        SimOptions o;
        o.app = c.app;
        o.toes = c.toes;
        o.rotationSense = c.sense;
        SimStream stream(o);
        rig = scene.CreateBiped("Walker");
        CSkeleton skeleton;
        ASSERT_EQ(skeleton.AttachBiped(c.skeletonType, 0, rig->Root()), 1);
        BipedCalls recorder(skeleton.BipedInterface);
        skeleton.BipedInterface = &recorder;
        calls = &recorder;
        const int isHalden = c.app == App::Halden ? ServerHalden : ServerOstra;
        ASSERT_NE(stream.Model(), nullptr);
        ostra::client::RotationSenseMeter meter;
        meter.SetDescriptions(*stream.Model());
        for (int64_t index = 0; index <= 330; index += 2) {
            const sFrameOfMocapData* frame = stream.Frame(index, static_cast<int32_t>(index));
            ASSERT_NE(frame, nullptr);
            meter.AddFrame(*frame);
        }
        ASSERT_EQ(meter.Report().sense, c.sense == RotationSense::LeftHand
                                            ? PalluxRotationSenseLeftHand
                                            : PalluxRotationSenseRightHand);
        skeleton.SetRotationSense(meter.Report().sense);
        for (int64_t index = 0; index <= 330; index += 2) {
            const sFrameOfMocapData* frame = stream.Frame(index, static_cast<int32_t>(index));
            ASSERT_NE(frame, nullptr);
            LoadPoseFromFrame(isHalden, frame);
            recorder.calls.clear();
            skeleton.ApplyPose(isHalden, 0, 0);
            look(index);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
    V At(const char* bone) const { return Of(rig->QueryPosition(0, rig->BoneNode(bone))); }
    V At(const std::string& bone) const { return At(bone.c_str()); }
    // The horizontal direction the figure faces: across its hips, z up.
    V Facing() const {
        const V lateral = At("L Thigh") - At("R Thigh");
        V f = Cross(lateral, {0, 0, 1});
        const double n = std::sqrt(f.x * f.x + f.y * f.y);
        return {f.x / n, f.y / n, 0};
    }

    ostra::standin::BipedRig* rig = nullptr;
    BipedCalls* calls = nullptr;  // this frame's, while walking
};

TEST_P(SimWalk, TheBipedWalksUprightWithItsFeetOnTheFloor) {
    V lastRoot{0, 0, 0};
    double travelled = 0;
    int frames = 0;
    Walk([&](int64_t index) {
        const V root = At(""), lateral = At("L Thigh") - At("R Thigh");
        ASSERT_GT(Length(lateral), 10.0) << "hips side by side at frame " << index;
        ASSERT_LT(std::fabs(lateral.z), 3.0) << "hips level at frame " << index;
        ASSERT_NEAR(root.z, 95.0, 6.0) << "pelvis height at frame " << index;
        ASSERT_GT(At("Head").z - root.z, 40.0) << "upright at frame " << index;
        const double lowest = std::min(At("L Foot").z, At("R Foot").z);
        ASSERT_GT(lowest, -3.0) << "feet above the floor at frame " << index;
        ASSERT_LT(lowest, 15.0) << "a foot near the floor at frame " << index;
        for (const char* side : {"L ", "R "}) {
            const std::string s(side);
            ASSERT_LT(At(s + "Foot").z, At(s + "Calf").z - 15.0) << s << "shin below the knee";
            ASSERT_LT(At(s + "Calf").z, At(s + "Thigh").z - 15.0) << s << "thigh below the hip";
        }
        travelled += frames > 0 ? Length(root - lastRoot) : 0.0;
        lastRoot = root;
        ++frames;
    });
    EXPECT_NEAR(travelled, 115.0 * 3.3, 60.0) << "walking speed";
}

// Each foot is placed where the retargeting asks, by bending the knee: forward, and more in
// the swing than in the stance of every step.
TEST_P(SimWalk, KneesBendThroughEachStepAndTheFeetReachTheirPlaces) {
    int frames = 0;
    double least[2] = {180, 180}, most[2] = {0, 0};
    int bentAtFrame[2][3] = {{0, 0, 0}, {0, 0, 0}};  // frames bent over 20 degrees, per cycle
    Walk([&](int64_t index) {
        const V lateral = At("L Thigh") - At("R Thigh");
        for (int side = 0; side < 2; ++side) {
            const std::string s(side == 0 ? "L " : "R ");
            const BipedCalls::Call* asked =
                calls->Last(false, rig->BoneNode((s + "Foot").c_str()), 0);
            ASSERT_NE(asked, nullptr) << s << "foot placed at frame " << index;
            const V foot = At(s + "Foot"), knee = At(s + "Calf"), hip = At(s + "Thigh");
            ASSERT_LT(Length(foot - Of(asked->p)), 1e-3)
                << s << "foot reaches its place at frame " << index;
            ASSERT_NEAR(Length(knee - hip), Length(Of(rig->RestOffset(s + "Calf"))), 1e-3);
            ASSERT_NEAR(Length(foot - knee), Length(Of(rig->RestOffset(s + "Foot"))), 1e-3);
            const V thigh = knee - hip, shin = foot - knee;
            const double bend =
                std::acos(std::min(1.0, Dot(thigh, shin) / (Length(thigh) * Length(shin)))) *
                180.0 / 3.14159265358979;
            ASSERT_GE(Dot(Cross(thigh, shin), lateral), -1e-6)
                << s << "knee bends backwards at frame " << index;
            least[side] = std::min(least[side], bend);
            most[side] = std::max(most[side], bend);
            bentAtFrame[side][std::min<int64_t>(index / 110, 2)] += bend > 20.0;
        }
        ++frames;
    });
    for (int side = 0; side < 2; ++side) {
        EXPECT_LT(least[side], 15.0) << side << ": nearly straight in the stance";
        EXPECT_GT(most[side], 35.0) << side << ": well bent in the swing";
        for (int cycle = 0; cycle < 3; ++cycle) {
            EXPECT_GT(bentAtFrame[side][cycle], 3) << side << ": bends in every step";
        }
    }
}

// A walker's arms hang, it goes the way it faces and its feet take turns in front.
TEST_P(SimWalk, TheBipedFacesTheWayItWalksWithItsArmsHanging) {
    double worstArm = -1e9, worstFacing = 1e9;
    V lastRoot{0, 0, 0};
    int frames = 0, leads = 0, leftAhead = 0;
    bool leftWasAhead = false;
    Walk([&](int64_t) {
        const V root = At("");
        for (const char* side : {"L ", "R "}) {
            const std::string s(side);
            worstArm = std::max(worstArm, At(s + "Hand").z - At(s + "UpperArm").z);
        }
        if (frames > 0) {
            const V step = root - lastRoot;
            worstFacing = std::min(worstFacing, Dot(step, Facing()) / Length(step));
            // The left foot against the right, along the way the figure goes.
            const bool ahead = Dot(At("L Foot") - At("R Foot"), step) > 0;
            leads += frames > 1 && ahead != leftWasAhead;
            leftAhead += ahead;
            leftWasAhead = ahead;
        }
        lastRoot = root;
        ++frames;
    });
    EXPECT_LT(worstArm, -30.0) << "arms hang";
    EXPECT_GT(worstFacing, 0.9) << "moves the way it faces";
    EXPECT_GE(leads, 5) << "the feet take turns in front";
    EXPECT_GT(leftAhead, frames / 3);
    EXPECT_LT(leftAhead, 2 * frames / 3);
}

std::vector<Case> Cases() {
    std::vector<Case> all;
    for (RotationSense sense : {RotationSense::RightHand, RotationSense::LeftHand}) {
        all.push_back({App::Halden, false, SkeletonWithToes, sense});
        all.push_back({App::Ostra, false, SkeletonNoToes, sense});
        all.push_back({App::Ostra, true, SkeletonWithToes, sense});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Layouts, SimWalk, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return LayoutName(info.param);
                         });

}  // namespace
}  // namespace ostra::sim
