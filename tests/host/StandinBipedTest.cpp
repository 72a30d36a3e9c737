// The stand-in Biped: names and hierarchy, controllers, forward kinematics, placed bones and
// faults on demand.
#include <string>

#include "StandinFixture.h"
#include "host/BipedExport.h"
#include "host/HostException.h"
#include "tests/HostFaults.h"

namespace {

using BipedTest = StandinTest;

// Builds a figure with CreateBiped, drives it through the rig and reads the result back from the
// rig or from the nodes. SetRotation and SetPosition take a value, a time, a node and a key flag;
// the tests here stay at time 0 with the flag 0, so no keys come into play. A bone that was never
// placed gets its position from its parent's position and rotation and its own rest offset, while
// a placed one keeps its own. The names in kBones are the short ones BoneNode takes; the node's
// full name puts the root's name and a space in front.
const char* const kBones[] = {
    "Spine",  "Spine2",     "Neck",       "Head",      "L Clavicle", "L UpperArm", "L ForeArm",
    "L Hand", "R Clavicle", "R UpperArm", "R ForeArm", "R Hand",     "L Thigh",    "L Calf",
    "L Foot", "L Toe0",     "R Thigh",    "R Calf",    "R Foot",     "R Toe0",     "Pelvis"};

TEST_F(BipedTest, BonesAreNamedAfterTheRootInTheBipedHierarchy) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    ostra::standin::Node* root = rig->Root();
    EXPECT_EQ(root->Name(), "Dancer");
    EXPECT_EQ(root->Parent(), scene.Root());
    for (const char* bone : kBones) {
        // The scene searches by full name, such as "Dancer L Hand", and the rig by the short one.
        // Both must lead to the same node.
        ostra::standin::Node* n = scene.FindNode(std::string("Dancer ") + bone);
        ASSERT_NE(n, nullptr) << bone;
        EXPECT_EQ(n, rig->BoneNode(bone));
    }
    struct Link {
        const char* child;
        const char* parent;
    };
    // An empty name stands for the root in BoneNode. The thighs and the spine hang from the root,
    // not from the pelvis, so turning the pelvis must not be expected to carry them.
    const Link links[] = {{"Pelvis", ""},           {"Spine", ""},
                          {"L Thigh", ""},          {"R Thigh", ""},
                          {"Spine2", "Spine"},      {"Neck", "Spine2"},
                          {"L Clavicle", "Spine2"}, {"R Clavicle", "Spine2"},
                          {"Head", "Neck"},         {"R Hand", "R ForeArm"},
                          {"L Toe0", "L Foot"},     {"R Calf", "R Thigh"}};
    for (const Link& l : links) {
        EXPECT_EQ(rig->BoneNode(l.child)->Parent(), rig->BoneNode(l.parent)) << l.child;
    }
}

TEST_F(BipedTest, ToesAreOptional) {
    // The lambda is called on the spot, so the options differ from their defaults in withToes
    // alone.
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer", [] {
        ostra::standin::BipedOptions o;
        o.withToes = false;
        return o;
    }());
    // Asking for a bone the figure was made without gives null, so callers have to check before
    // using the node.
    EXPECT_EQ(rig->BoneNode("L Toe0"), nullptr);
    EXPECT_EQ(scene.FindNode("Dancer R Toe0"), nullptr);
    EXPECT_NE(rig->BoneNode("R Foot"), nullptr);
}

TEST_F(BipedTest, OnlyTheRootControllerHandsOutTheBipedInterface) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    ITransformController* root = rig->Root()->GetTransformController();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ClassId(), kBipedRootControllerClass);
    EXPECT_EQ(GetBipedExport(rig->Root()), rig);
    // An id the root controller does not serve gives null, not the rig.
    EXPECT_EQ(root->GetInterface(0x9166), nullptr);

    ITransformController* hand = rig->BoneNode("L Hand")->GetTransformController();
    ASSERT_NE(hand, nullptr);
    EXPECT_NE(hand->ClassId(), kBipedRootControllerClass);
    // A bone's controller does not lead to the rig, so code that holds a bone has to go up to the
    // root to find it.
    EXPECT_EQ(GetBipedExport(rig->BoneNode("L Hand")), nullptr);

    ostra::standin::Node* box = scene.CreateNode("Box");
    ASSERT_NE(box->GetTransformController(), nullptr);
    EXPECT_NE(box->GetTransformController()->ClassId(), kBipedRootControllerClass);
    EXPECT_EQ(GetBipedExport(box), nullptr);
    // With false as its last argument the node is made without a controller. Code that walks the
    // scene meets null here and at the scene root.
    EXPECT_EQ(scene.CreateNode("Bare", nullptr, false)->GetTransformController(), nullptr);
    EXPECT_EQ(scene.Root()->GetTransformController(), nullptr);
}

TEST_F(BipedTest, PositionsFollowParentsByForwardKinematicsUntilPlaced) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    ostra::standin::Node* upper = rig->BoneNode("L UpperArm");
    ostra::standin::Node* fore = rig->BoneNode("L ForeArm");
    ostra::standin::Node* hand = rig->BoneNode("L Hand");
    const float foreLength = rig->RestOffset("L Hand").Length();
    // With a zero offset the length checks below would pass whatever the rotation did.
    ASSERT_GT(foreLength, 0.0f);

    // Turning the upper arm swings the fore-arm; the fore-arm's length stays its offset.
    for (const Quat& q :
         {Quat(0, 0, 0, 1), Quat(0, 0, 0.70710678f, 0.70710678f), Quat(0.5f, 0.5f, 0.5f, 0.5f)}) {
        rig->SetRotation(q, 0, upper, 0);
        // A rotation keeps lengths, so the distance between the two joints must equal the rest
        // offset however the upper arm is turned.
        const Point3 arm = rig->QueryPosition(0, fore) - rig->QueryPosition(0, upper);
        EXPECT_NEAR(arm.Length(), rig->RestOffset("L ForeArm").Length(), 1e-4f);
        EXPECT_NEAR((rig->QueryPosition(0, hand) - rig->QueryPosition(0, fore)).Length(),
                    foreLength, 1e-4f);
    }
    // Moving the root carries every unplaced bone along.
    const Point3 before = rig->QueryPosition(0, hand);
    rig->SetPosition(rig->QueryPosition(0, rig->Root()) + Point3(10, 0, 0), 0, rig->Root(), 0);
    EXPECT_NEAR(rig->QueryPosition(0, hand).x, before.x + 10, 1e-4f);

    // A placed bone stays where it was put; its children follow it.
    ostra::standin::Node* neck = rig->BoneNode("Neck");
    rig->SetPosition(Point3(100, 200, 300), 0, neck, 0);
    // The neck hangs from the spine by way of Spine2, so this turn would move it had it not been
    // placed.
    rig->SetRotation(Quat(0, 0, 1, 0), 0, rig->BoneNode("Spine"), 0);
    EXPECT_EQ(rig->QueryPosition(0, neck), Point3(100, 200, 300));
    EXPECT_NEAR((rig->QueryPosition(0, rig->BoneNode("Head")) - Point3(100, 200, 300)).Length(),
                rig->RestOffset("Head").Length(), 1e-4f);
    ostra::standin::Node* foot = rig->BoneNode("L Foot");
    rig->SetPosition(Point3(1, 2, 3), 0, foot, 0);
    // The position is read back instead of assumed, because placing a foot bends its leg and a
    // target out of reach leaves the foot short of it.
    const Point3 placed = rig->QueryPosition(0, foot);
    EXPECT_NEAR((rig->QueryPosition(0, rig->BoneNode("L Toe0")) - placed).Length(),
                rig->RestOffset("L Toe0").Length(), 1e-4f);
    // Moving the root leaves a placed bone where it is.
    rig->SetPosition(Point3(0, 0, 50), 0, rig->Root(), 0);
    EXPECT_EQ(rig->QueryPosition(0, neck), Point3(100, 200, 300));
}

// A bone's offsets turn with its rotation under the host's left-hand rule: a quarter turn
// (0, 0, sin 45, cos 45) is clockwise seen from above.
TEST_F(BipedTest, ForwardKinematicsTurnsOffsetsByTheLeftHandRule) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    ostra::standin::Node* upper = rig->BoneNode("L UpperArm");
    ostra::standin::Node* fore = rig->BoneNode("L ForeArm");
    struct Case {
        Quat q;
        Point3 along;  // where the upper arm's x axis points
    };
    const Case cases[] = {{Quat(), Point3(1, 0, 0)},
                          {Quat(0, 0, 0.70710678f, 0.70710678f), Point3(0, -1, 0)},
                          {Quat(0, 0.70710678f, 0, 0.70710678f), Point3(0, 0, 1)}};
    for (const Case& c : cases) {
        rig->SetRotation(c.q, 0, upper, 0);
        const Point3 d = rig->QueryPosition(0, fore) - rig->QueryPosition(0, upper);
        // The fore-arm's rest offset is 28 units along the upper arm's own x axis, so the three
        // cases expect (28, 0, 0), (0, -28, 0) and (0, 0, 28).
        EXPECT_NEAR((d - c.along * 28.0f).Length(), 0.0f, 1e-4f);
    }
}

// Made standing on its root, facing -y with its left towards +x: spine up, arms and legs
// down, toes forward, the feet at the root's floor.
TEST_F(BipedTest, ANewBipedStandsFacingMinusY) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    auto at = [&](const char* bone) { return rig->QueryPosition(0, rig->BoneNode(bone)); };
    // Row 0 of a rotation matrix is where the x axis ends up, and a bone's x axis is the direction
    // the bone points in.
    auto along = [&](const char* bone) {
        Matrix3 m;
        m.SetRotate(rig->BoneNode(bone)->WorldRotation(0));
        return m.GetRow(0);
    };
    const Point3 up(0, 0, 1), down(0, 0, -1), forward(0, -1, 0);
    struct Case {
        const char* bone;
        Point3 x;
    };
    // The empty name is the root, whose x axis gives the way the figure faces. The sides mirror
    // each other: the left clavicle points to +x and the right one to -x.
    const Case cases[] = {{"", forward},
                          {"Spine", up},
                          {"Head", up},
                          {"L Clavicle", Point3(1, 0, 0)},
                          {"R Clavicle", Point3(-1, 0, 0)},
                          {"L UpperArm", down},
                          {"R ForeArm", down},
                          {"L Thigh", down},
                          {"R Calf", down},
                          {"L Foot", down},
                          {"R Toe0", forward}};
    for (const Case& c : cases) {
        EXPECT_NEAR((along(c.bone) - c.x).Length(), 0.0f, 1e-6f) << c.bone;
    }
    EXPECT_GT(at("L Hand").x, 10.0f);
    EXPECT_LT(at("R Hand").x, -10.0f);
    EXPECT_GT(at("L Thigh").x, 5.0f);
    // The foot bone sits at the ankle, 9 above the floor at z 0, and the toe at 2. The toe is also
    // more than 10 ahead of the ankle, so its offset does not run along the foot's downward x axis
    // alone.
    EXPECT_NEAR(at("L Foot").z, 9.0f, 1e-4f);
    EXPECT_NEAR(at("R Toe0").z, 2.0f, 1e-4f);
    EXPECT_LT(at("R Toe0").y, at("R Foot").y - 10.0f);
    EXPECT_GT(at("Head").z, 140.0f);
}

TEST_F(BipedTest, BoneTransformCarriesItsWorldRotationAndPosition) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    ostra::standin::Node* head = rig->BoneNode("Head");
    const Quat q(0, 0, 0.70710678f, 0.70710678f);
    rig->SetRotation(q, 0, head, 0);
    const Matrix3 tm = head->GetNodeTransform(0);
    // Compared exactly, since the transform and QueryPosition must give the same position and not
    // two roundings of it.
    EXPECT_EQ(tm.GetTranslate(), rig->QueryPosition(0, head));
    Matrix3 r;
    r.SetRotate(q);
    // The head was made with row 0 pointing up, (0, 0, 1). After this quarter turn it is about (0,
    // -1, 0), so a match shows that the new rotation reached the transform.
    EXPECT_EQ(tm.GetRow(0), r.GetRow(0));
}

TEST_F(BipedTest, FaultsAreRaisedOnDemandThenStop) {
    SKIP_IF_HOST_FAULTS_CANNOT_CROSS_LIBRARIES();
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    ostra::standin::Node* head = rig->BoneNode("Head");
    // Rotation and position sets draw on one count: the first two calls raise, whichever kind they
    // are, and the third goes through.
    head->RaiseOnBipedSets(2);
    EXPECT_THROW(rig->SetRotation(Quat(), 0, head, 0), HostException);
    EXPECT_THROW(rig->SetPosition(Point3(), 0, head, 0), HostException);
    EXPECT_NO_THROW(rig->SetRotation(Quat(), 0, head, 0));
    // A negative count does not run down. The node goes on raising, which the three tries below
    // sample.
    head->RaiseOnBipedSets(-1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(rig->SetRotation(Quat(), 0, head, 0), HostException);
    }
    // The fault is still armed here, but it concerns sets alone: reading the position must keep
    // working.
    EXPECT_NO_THROW(rig->QueryPosition(0, head));
}

}  // namespace
