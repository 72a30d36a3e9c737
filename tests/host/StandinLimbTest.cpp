// Placing a hand or a foot on the stand-in Biped: the two-bone solve of its limb, the side the
// elbow or knee bends to, targets out of reach, the end's own rotation and the keys.
#include <cmath>
#include <string>

#include "StandinFixture.h"
#include "host/standin/BipedRig.h"
#include "host/standin/Node.h"

namespace {

using LimbTest = StandinTest;

Point3 Along(const Quat& q, int axis) {
    Matrix3 m;
    m.SetRotate(q);
    return m.GetRow(axis);
}

float Dot(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Limb {
    const char *upper, *middle, *end;
};
const Limb kArm = {"L UpperArm", "L ForeArm", "L Hand"};
const Limb kLeg = {"R Thigh", "R Calf", "R Foot"};

struct Placed {
    Point3 start, joint, end;
    float upperLength, middleLength;
};

Placed Where(ostra::standin::BipedRig* rig, const Limb& l) {
    Placed p;
    p.start = rig->QueryPosition(0, rig->BoneNode(l.upper));
    p.joint = rig->QueryPosition(0, rig->BoneNode(l.middle));
    p.end = rig->QueryPosition(0, rig->BoneNode(l.end));
    p.upperLength = rig->RestOffset(l.middle).Length();
    p.middleLength = rig->RestOffset(l.end).Length();
    return p;
}

// Targets relative to the limb's start, for a new figure (facing -y, arms and legs hanging).
struct Case {
    const char* what;
    Limb limb;
    Point3 offset;
    bool reached;
};

TEST_F(LimbTest, TheLimbReachesOrStretchesTowardsTheTargetKeepingItsBoneLengths) {
    const Case cases[] = {
        {"hand closer to the shoulder", kArm, Point3(0, 0, -35), true},
        {"hand forward and up", kArm, Point3(5, -30, 10), true},
        {"hand out of reach", kArm, Point3(100, -20, 30), false},
        {"hand on the shoulder", kArm, Point3(0, 0, 0), false},
        {"foot raised", kLeg, Point3(0, -10, -50), true},
        {"foot far below", kLeg, Point3(0, 0, -200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.Reset();
        ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
        ostra::standin::Node* middle = rig->BoneNode(c.limb.middle);
        const Quat before = middle->WorldRotation(0);
        const Point3 target = Where(rig, c.limb).start + c.offset;
        rig->SetPosition(target, 0, rig->BoneNode(c.limb.end), 0);

        const Placed p = Where(rig, c.limb);
        EXPECT_NEAR((p.joint - p.start).Length(), p.upperLength, 1e-4f);
        EXPECT_NEAR((p.end - p.joint).Length(), p.middleLength, 1e-4f);
        // Each bone lies along its own x axis, towards the next joint.
        const Point3 upperX = Along(rig->BoneNode(c.limb.upper)->WorldRotation(0), 0);
        const Point3 middleX = Along(middle->WorldRotation(0), 0);
        EXPECT_NEAR((p.start + upperX * p.upperLength - p.joint).Length(), 0.0f, 1e-4f);
        EXPECT_NEAR((p.joint + middleX * p.middleLength - p.end).Length(), 0.0f, 1e-4f);
        if (c.reached) {
            EXPECT_NEAR((p.end - target).Length(), 0.0f, 1e-4f) << "the end lies at the target";
            EXPECT_NE(middle->WorldRotation(0), before) << "the middle bone turned";
        } else if (c.offset.Length() > p.upperLength + p.middleLength) {
            // Straight, pointing at the target.
            const Point3 towards = c.offset * (1.0f / c.offset.Length());
            EXPECT_NEAR((upperX - towards).Length(), 0.0f, 1e-5f);
            EXPECT_NEAR((middleX - towards).Length(), 0.0f, 1e-5f);
        }
        for (float v : {p.joint.x, p.joint.y, p.joint.z, p.end.x, p.end.y, p.end.z}) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
}

// Elbows go back and knees forward, and a limb keeps that side as it is turned.
TEST_F(LimbTest, ElbowsBendBackAndKneesForward) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    const Point3 back(0, 1, 0);  // the figure faces -y
    Placed arm = Where(rig, kArm);
    rig->SetPosition(arm.start + Point3(0, -10, -35), 0, rig->BoneNode(kArm.end), 0);
    arm = Where(rig, kArm);
    EXPECT_GT(Dot(arm.joint - (arm.start + arm.end) * 0.5f, back), 5.0f) << "elbow back";

    Placed leg = Where(rig, kLeg);
    rig->SetPosition(leg.start + Point3(0, 0, -60), 0, rig->BoneNode(kLeg.end), 0);
    leg = Where(rig, kLeg);
    EXPECT_LT(Dot(leg.joint - (leg.start + leg.end) * 0.5f, back), -5.0f) << "knee forward";

    // The thigh swung forward by the stream keeps the knee ahead of its line.
    ostra::standin::Node* thigh = rig->BoneNode(kLeg.upper);
    const float h = 0.70710678f, s = std::sin(0.3f), c = std::cos(0.3f);
    // The creation rotation (h, 0, -h, 0), turned a further 0.6 rad forward about x.
    const Quat creation(h, 0, -h, 0), swing(s, 0, 0, c);
    Matrix3 m;
    m.SetRotate(creation);
    Matrix3 turn;
    turn.SetRotate(swing);
    Matrix3 both = m * turn;
    rig->SetRotation(ostra::standin::QuatFromMatrix(both), 0, thigh, 0);
    const Point3 hip = rig->QueryPosition(0, thigh);
    const Point3 ahead = rig->QueryPosition(0, rig->BoneNode(kLeg.middle));
    rig->SetPosition(hip + (ahead - hip) * 1.2f + Point3(0, 10, -30), 0, rig->BoneNode(kLeg.end),
                     0);
    leg = Where(rig, kLeg);
    const Point3 line = leg.end - leg.start;
    const Point3 kneeOff =
        leg.joint - leg.start - line * (Dot(leg.joint - leg.start, line) / Dot(line, line));
    EXPECT_LT(kneeOff.y, -2.0f) << "knee still forward";
}

// The upper bone keeps its hinge axis when the target lies in its bending plane, and the hand
// keeps its own rotation.
TEST_F(LimbTest, TheUpperBoneKeepsItsHingeAndTheEndItsRotation) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    ostra::standin::Node* upper = rig->BoneNode(kArm.upper);
    ostra::standin::Node* hand = rig->BoneNode(kArm.end);
    const Quat handTurn(0.5f, 0.5f, 0.5f, 0.5f);
    rig->SetRotation(handTurn, 0, hand, 0);
    const Point3 hinge = Along(upper->WorldRotation(0), 2);
    const Placed before = Where(rig, kArm);
    // Down and back: in the plane across the hinge (x) axis through the shoulder.
    rig->SetPosition(before.start + Point3(0, 20, -30), 0, hand, 0);
    EXPECT_NEAR((Along(upper->WorldRotation(0), 2) - hinge).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((Along(rig->BoneNode(kArm.middle)->WorldRotation(0), 2) - hinge).Length(), 0.0f,
                1e-5f);
    EXPECT_EQ(hand->WorldRotation(0), handTurn);
}

// With the key flag, or in animate mode, the turned bones are keyed with the placed end; a
// plain set keys nothing.
TEST_F(LimbTest, ThePlacedLimbIsKeyedWithTheKeyFlagOrInAnimateMode) {
    struct KeyCase {
        int keyFlag;
        bool animate;
        bool keyed;
    };
    for (const KeyCase& k :
         {KeyCase{1, false, true}, KeyCase{0, true, true}, KeyCase{0, false, false}}) {
        scene.Reset();
        ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
        scene.SetAnimateMode(k.animate);
        const Placed p = Where(rig, kLeg);
        rig->SetPosition(p.start + Point3(0, -10, -60), 96, rig->BoneNode(kLeg.end), k.keyFlag);
        scene.SetAnimateMode(false);
        for (const char* bone : {kLeg.upper, kLeg.middle}) {
            const auto keys = rig->BoneNode(bone)->Keys("rotation");
            EXPECT_EQ(keys.size(), k.keyed ? 1u : 0u) << bone << " " << k.keyFlag;
            if (!keys.empty()) {
                EXPECT_EQ(keys[0].time, 96);
            }
        }
        EXPECT_EQ(rig->BoneNode(kLeg.end)->Keys("position").size(), k.keyed ? 1u : 0u);
        EXPECT_TRUE(rig->BoneNode(kLeg.end)->Keys("rotation").empty());
    }
}

}  // namespace
