// What a server's poses do to a Biped and to a node, for Halden, Ostra without and with toes,
// and for servers of either rotation sense. The records are written here as each server
// streams them: every segment's orientation the physical rotation from the server's rest
// T-pose, by the right-hand rule or (a left-hand server) its inverse, in its own frame (y up;
// Halden in metres, its figures facing -z with their left towards -x; Ostra in millimetres,
// facing +z with their left towards +x), every position where the segment is.
#include <cmath>
#include <string>
#include <vector>

#include "RetargetFixture.h"
#include "SceneVector.h"
#include "retarget/CRigidBody.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using namespace scenevec;

// A right-hand rotation: the angle in degrees, counter-clockwise looking down the unit axis.
struct Turn {
    V axis;
    double degrees = 0;
    V Apply(V v) const {
        const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
        return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
    }
};

// The test's T-pose in a figure frame of its own: metres, y up, facing +z, left towards +x.
enum Part {
    Hip,
    Ab,
    Chest,
    Neck,
    Head,
    HeadEnd,
    LShoulder,
    LUArm,
    LFArm,
    LHand,
    LHandEnd,
    RShoulder,
    RUArm,
    RFArm,
    RHand,
    RHandEnd,
    LThigh,
    LShin,
    LFoot,
    LToe,
    LToeEnd,
    LFootEnd,
    RThigh,
    RShin,
    RFoot,
    RToe,
    RToeEnd,
    RFootEnd,
    kParts
};
const V kRest[kParts] = {
    {0, 0.95, 0},       {0, 1.03, 0},       {0, 1.21, 0},       {0, 1.45, 0},     {0, 1.55, 0},
    {0, 1.75, 0},       {0.02, 1.42, 0},    {0.17, 1.42, 0},    {0.45, 1.42, 0},  {0.70, 1.42, 0},
    {0.88, 1.42, 0},    {-0.02, 1.42, 0},   {-0.17, 1.42, 0},   {-0.45, 1.42, 0}, {-0.70, 1.42, 0},
    {-0.88, 1.42, 0},   {0.09, 0.89, 0},    {0.09, 0.47, 0},    {0.09, 0.05, 0},  {0.09, 0.0, 0.13},
    {0.09, 0.0, 0.19},  {0.09, 0.0, 0.13},  {-0.09, 0.89, 0},   {-0.09, 0.47, 0}, {-0.09, 0.05, 0},
    {-0.09, 0.0, 0.13}, {-0.09, 0.0, 0.19}, {-0.09, 0.0, 0.13},
};

// Each server's segment order: Halden's segments 1 to 21, Ostra's fixed blocks.
const std::vector<Part> kHaldenOrder = {Hip,   Ab,    Chest,     Neck,   Head,  LShoulder, LUArm,
                                        LFArm, LHand, RShoulder, RUArm,  RFArm, RHand,     LThigh,
                                        LShin, LFoot, LToe,      RThigh, RShin, RFoot,     RToe};
const std::vector<Part> kOstra24 = {Hip,       Ab,       Chest,  Neck,     Head,     HeadEnd,
                                    LShoulder, LUArm,    LFArm,  LHand,    LHandEnd, RShoulder,
                                    RUArm,     RFArm,    RHand,  RHandEnd, LThigh,   LShin,
                                    LFoot,     LFootEnd, RThigh, RShin,    RFoot,    RFootEnd};
const std::vector<Part> kOstra26 = {
    Hip,   Ab,       Chest,     Neck,   Head,  HeadEnd, LShoulder, LUArm,  LFArm,
    LHand, LHandEnd, RShoulder, RUArm,  RFArm, RHand,   RHandEnd,  LThigh, LShin,
    LFoot, LToe,     LToeEnd,   RThigh, RShin, RFoot,   RToe,      RToeEnd};

struct Layout {
    const char* name;
    bool halden;
    int skeletonType;
    const std::vector<Part>* order;
    // The server's sense, which the figures are told. Unknown: they read the rotations by the
    // formula as written, which is the left-hand reading, so the server streams left-hand.
    int sense;
};

const char* SenseName(int sense) {
    return sense == PalluxRotationSenseRightHand  ? "RightHand"
           : sense == PalluxRotationSenseLeftHand ? "LeftHand"
                                                  : "Unknown";
}

void PrintTo(const Layout& l, std::ostream* os) {
    *os << l.name << " " << SenseName(l.sense);
}

std::string Name(const ::testing::TestParamInfo<Layout>& info) {
    return std::string(info.param.name) + SenseName(info.param.sense);
}

// One streamed pose: a rotation per part (physical, figure frame) and a position per part.
struct Pose {
    V at[kParts];
    Turn turn[kParts];
    Pose() {
        for (int p = 0; p < kParts; ++p) {
            at[p] = kRest[p];
            turn[p].axis = {0, 1, 0};
        }
    }
};

// Halden's frame is the figure frame turned half a turn about y.
V ServerPoint(const Layout& l, V p) {
    return l.halden ? V{-p.x, p.y, -p.z} : p * 1000.0;
}

sRigidBodySample ServerRecord(const Layout& l, int id, V at, const Turn& turn) {
    V axis = l.halden ? V{-turn.axis.x, turn.axis.y, -turn.axis.z} : turn.axis;
    if (l.sense != PalluxRotationSenseRightHand) {
        axis = axis * -1.0;  // the inverse rotation: world to segment
    }
    const double h = turn.degrees * kPi / 360.0;
    const V p = ServerPoint(l, at);
    return Record(id, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                  static_cast<float>(axis.x * std::sin(h)),
                  static_cast<float>(axis.y * std::sin(h)),
                  static_cast<float>(axis.z * std::sin(h)), static_cast<float>(std::cos(h)));
}

std::vector<sRigidBodySample> Stream(const Layout& l, const Pose& pose) {
    std::vector<sRigidBodySample> block;
    for (size_t i = 0; i < l.order->size(); ++i) {
        const Part p = (*l.order)[i];
        block.push_back(ServerRecord(l, static_cast<int>(i + 1), pose.at[p], pose.turn[p]));
    }
    return block;
}

class ServerPose : public RetargetTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        RetargetTest::SetUp();
        dancer = AttachDancer(scene, "Dancer", GetParam().skeletonType);
        dancer.skeleton->SetRotationSense(GetParam().sense);
    }
    void Apply(const Pose& pose) {
        const std::vector<sRigidBodySample> block = Stream(GetParam(), pose);
        LoadPoseFromRecords(GetParam().halden, static_cast<int>(block.size()), block.data());
        dancer.skeleton->ApplyPose(GetParam().halden ? ServerHalden : ServerOstra, 0, 0);
    }
    V At(const char* bone) const {
        return Of(dancer.rig->QueryPosition(0, dancer.rig->BoneNode(bone)));
    }
    // The direction a bone lies in: its local +x in the scene.
    V Along(const char* bone) const {
        Matrix3 m;
        m.SetRotate(dancer.rig->BoneNode(bone)->WorldRotation(0));
        return Of(m.GetRow(0));
    }

    AttachedDancer dancer;
};

TEST_P(ServerPose, RestStreamStandsTheBipedUprightInATPose) {
    Apply(Pose());
    const V root = At(""), head = At("Head"), neck = At("Neck");
    const V lFoot = At("L Foot"), rFoot = At("R Foot");
    const V lShoulder = At("L UpperArm"), lHand = At("L Hand");
    const V rShoulder = At("R UpperArm"), rHand = At("R Hand");
    const std::string numbers = "pelvis z " + std::to_string(root.z) + ", head z " +
                                std::to_string(head.z) + ", feet z " + std::to_string(lFoot.z) +
                                " " + std::to_string(rFoot.z);
    EXPECT_NEAR(root.z, 95.0, 0.5) << numbers;
    EXPECT_GT(head.z, root.z + 40.0) << numbers;
    EXPECT_GT(neck.z, root.z + 30.0) << numbers;
    EXPECT_NEAR(Along("Spine").z, 1.0, 1e-3) << "spine up";
    for (const char* bone : {"L Thigh", "R Thigh", "L Calf", "R Calf"}) {
        EXPECT_NEAR(Along(bone).z, -1.0, 1e-3) << bone << " down";
    }
    // The feet are lowest and near the floor.
    for (const char* bone : {"", "Spine", "Head", "L Hand", "R Hand", "L Calf", "R Calf"}) {
        EXPECT_GT(At(bone).z, std::max(lFoot.z, rFoot.z)) << bone;
    }
    EXPECT_LT(std::fabs(lFoot.z), 12.0) << numbers;
    EXPECT_LT(std::fabs(rFoot.z), 12.0) << numbers;
    // The arms are level and out to the sides, the left on the figure's left: facing where
    // the toes point, with z up.
    const V forward = At("L Toe0") - lFoot;
    const V left = Cross({0, 0, 1}, {forward.x, forward.y, 0});
    EXPECT_NEAR(lHand.z, lShoulder.z, 1.0);
    EXPECT_NEAR(rHand.z, rShoulder.z, 1.0);
    EXPECT_GT(Dot(lHand - lShoulder, left) / Length(left), 45.0);
    EXPECT_GT(Dot(rShoulder - rHand, left) / Length(left), 45.0);
    EXPECT_GT(Dot(At("L Thigh") - At("R Thigh"), left), 0.0) << "left leg on the left";
}

// The left upper arm, with the fore-arm and hand it carries, turned 45 degrees down about the
// figure's forward axis: the hand comes down by sin 45 of the arm's length.
TEST_P(ServerPose, OneJointTurnedMovesItsBoneAsPhysicsSays) {
    Apply(Pose());
    const V restHand = At("L Hand"), shoulder = At("L UpperArm");
    const double arm = Length(At("L ForeArm") - shoulder) + Length(restHand - At("L ForeArm"));

    Pose turned;
    const Turn down{{0, 0, 1}, -45.0};  // the figure's forward axis is +z in its frame
    for (Part p : {LUArm, LFArm, LHand, LHandEnd}) {
        turned.turn[p] = down;
        turned.at[p] = kRest[LUArm] + down.Apply(kRest[p] - kRest[LUArm]);
    }
    Apply(turned);
    const V hand = At("L Hand");
    const double drop = restHand.z - hand.z;
    // Where the rotation asked for the upper arm points it (before its limb is solved).
    Matrix3 asked;
    asked.SetRotate(dancer.calls->RotationAsked(dancer.rig->BoneNode("L UpperArm"), 0));
    const double askedRise = asked.GetRow(0).z;  // sin of its elevation
    EXPECT_NEAR(askedRise, -std::sin(kPi / 4), 0.02);
    EXPECT_NEAR(Along("L UpperArm").z, -std::sin(kPi / 4), 0.02);
    EXPECT_NEAR(drop, arm * std::sin(kPi / 4), 2.0);
    EXPECT_NEAR(Length(hand - shoulder), arm, 0.5) << "the arm stays straight";
}

// A rigid body turned 90 degrees about the server's vertical, counter-clockwise seen from
// above, turns its node 90 degrees counter-clockwise seen from above the scene.
TEST_P(ServerPose, RigidBodyTurnsAboutTheVerticalInTheSameSense) {
    const Layout& l = GetParam();
    ostra::standin::Node* box = scene.CreateNode("Box");
    CRigidBody body;
    ASSERT_EQ(body.AttachNode(0, box), 1);
    body.SetRotationSense(l.sense);
    auto turnedBy = [&](double degrees) {
        // Rotations about the vertical look the same in either server frame.
        const sRigidBodySample r = ServerRecord(l, 1, {0.3, 1.0, 0.2}, Turn{{0, 1, 0}, degrees});
        LoadPoseFromRecords(l.halden, 1, &r);
        body.ApplyPose(l.halden ? ServerHalden : ServerOstra, 0, 0);
        return box->GetNodeTransform(0);
    };
    const Matrix3 before = turnedBy(0), after = turnedBy(90);
    const V a = Of(before.GetRow(0)), b = Of(after.GetRow(0));
    EXPECT_NEAR(Length(Of(after.GetRow(2)) - Of(before.GetRow(2))), 0.0, 1e-5) << "up stays up";
    EXPECT_NEAR(Dot(a, b), 0.0, 1e-5);
    const double sense = Cross(a, b).z;  // +1 counter-clockwise seen from above
    EXPECT_NEAR(sense, 1.0, 1e-5);
}

std::vector<Layout> Layouts() {
    std::vector<Layout> all;
    for (int sense :
         {PalluxRotationSenseRightHand, PalluxRotationSenseLeftHand, PalluxRotationSenseUnknown}) {
        all.push_back({"Halden", true, SkeletonWithToes, &kHaldenOrder, sense});
        all.push_back({"Ostra24", false, SkeletonNoToes, &kOstra24, sense});
        all.push_back({"Ostra26", false, SkeletonWithToes, &kOstra26, sense});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ServerPose, ::testing::ValuesIn(Layouts()), Name);

}  // namespace
