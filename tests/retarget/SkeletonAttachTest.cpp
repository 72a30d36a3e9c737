// Attaching a Biped figure: binding by name, the calibration pose and lengths, the failures,
// and reset.
#include <string>

#include "RetargetFixture.h"
#include "tests/HostFaults.h"

using namespace ostra::retarget;

namespace {

using SkeletonAttach = RetargetTest;

// Attaching takes the figure's root node and looks up the other bones by names made of the root's
// name and the bone's. One node is renamed in mixed case to show that the lookup still finds it.
TEST_F(SkeletonAttach, BindsEveryBoneByNameIgnoringCase) {
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    rig->BoneNode("L Hand")->SetName("DANCER l hand");
    CSkeleton sk;
    ASSERT_EQ(sk.AttachBiped(SkeletonWithToes, 5, rig->Root()), 1);
    EXPECT_TRUE(sk.bAttached);
    EXPECT_EQ(sk.SkeletonType, SkeletonWithToes);
    EXPECT_EQ(sk.RootIndex, 5);
    EXPECT_EQ(sk.RootBone, sk.Bones[BonePelvis]);
    EXPECT_EQ(sk.BipedInterface, rig);
    // The Pelvis binds the root itself, never the rig's "Dancer Pelvis".
    EXPECT_EQ(sk.Bones[BonePelvis]->Node, rig->Root());
    // Starts at 1 because the Pelvis is the root and is checked above.
    for (int t = 1; t < kBoneCount; ++t) {
        EXPECT_EQ(sk.Bones[t]->Node, BoneNodeOf(rig, t)) << BoneName(t);
        EXPECT_EQ(sk.Bones[t]->Parent, sk.Bones[kBoneTable[t].parent]) << BoneName(t);
    }
    // Children are filled in as bones are bound to their parents, so the order is fixed: the left
    // clavicle is the second of three.
    EXPECT_EQ(sk.Bones[BoneSpine2]->ChildCount, 3);
    EXPECT_EQ(sk.Bones[BoneSpine2]->Children[1], sk.Bones[BoneLClavicle]);
    EXPECT_EQ(sk.Bones[BoneHead]->ChildCount, 0);
    // The rig's own Pelvis node is never touched, so it holds no keys even after the reset and
    // calibration that attaching performs.
    EXPECT_TRUE(rig->BoneNode("Pelvis")->Keys().empty());
}

TEST_F(SkeletonAttach, LeavesTheCalibrationPoseKeyedAtZeroAndMeasuresTheRig) {
    AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonNoToes);
    for (int t = 0; t < kBoneCount; ++t) {
        // Feet and toes are calibrated in their reset rotation; the other bones have a calibration
        // rotation of their own.
        const bool toReset = t == BoneLFoot || t == BoneLToe0 || t == BoneRFoot || t == BoneRToe0;
        const Quat expected = toReset ? ResetRotations[t] : CalibRotations[t];
        EXPECT_EQ(d.skeleton->Bones[t]->CalibRotation, expected) << t;
        // Reset keyed at 0, then calibration replaced that key.
        const std::vector<ostra::standin::KeyEntry> keys = BoneNodeOf(d.rig, t)->Keys("rotation");
        ASSERT_EQ(keys.size(), 1u) << t;
        EXPECT_EQ(keys[0].time, 0);
        EXPECT_EQ(RotationKeyAt(BoneNodeOf(d.rig, t), 0), expected) << t;
    }
    struct Measured {
        int type;
        const char* child;
    };
    for (const Measured& m : {Measured{BonePelvis, "Spine"}, Measured{BoneLForeArm, "L Hand"},
                              Measured{BoneRCalf, "R Foot"}, Measured{BoneSpine2, "Neck"},
                              Measured{BoneRFoot, "R Toe0"}}) {
        // A bone's length is the distance to one particular child. For Spine2, which has three,
        // that is the Neck and not a clavicle.
        EXPECT_NEAR(d.skeleton->Bones[m.type]->Length, d.rig->RestOffset(m.child).Length(), 1e-3f)
            << m.child;
    }
    // Head and hand have no child to measure to and keep a length of 1.
    EXPECT_EQ(d.skeleton->Bones[BoneHead]->Length, 1.0f);
    EXPECT_EQ(d.skeleton->Bones[BoneLHand]->Length, 1.0f);
}

TEST_F(SkeletonAttach, FailsCleanlyWithoutAWholeBiped) {
    // " R UpperArm" adds 11 characters to the root's name, so 89 gives 100, one over the limit of
    // 99.
    const std::string long89(89, 'n');
    struct Case {
        const char* what;
        int type;
        // A plain function pointer, so the lambdas below cannot capture anything; the long name is
        // passed in as an argument instead.
        ISceneNode* (*make)(ostra::standin::Scene&, const std::string&);
    };
    const Case cases[] = {
        {"no node", SkeletonNoToes,
         [](ostra::standin::Scene&, const std::string&) -> ISceneNode* { return nullptr; }},
        {"no controller", SkeletonNoToes,
         [](ostra::standin::Scene& s, const std::string&) -> ISceneNode* {
             return s.CreateNode("Dancer", nullptr, false);
         }},
        {"plain node", SkeletonNoToes,
         [](ostra::standin::Scene& s, const std::string&) -> ISceneNode* {
             return s.CreateNode("Dancer");
         }},
        {"scene root", SkeletonNoToes,
         [](ostra::standin::Scene& s, const std::string&) -> ISceneNode* { return s.Root(); }},
        {"R Toe0 missing, With Toes", SkeletonWithToes,
         [](ostra::standin::Scene& s, const std::string&) -> ISceneNode* {
             ostra::standin::BipedRig* rig = s.CreateBiped("Dancer");
             s.DeleteNode(rig->BoneNode("R Toe0"));
             return rig->Root();
         }},
        {"R Toe0 missing, No Toes", SkeletonNoToes,
         [](ostra::standin::Scene& s, const std::string&) -> ISceneNode* {
             ostra::standin::BipedRig* rig = s.CreateBiped("Dancer");
             // The toe is needed even by the type without toes, because attaching binds all the
             // bones whatever the type.
             s.DeleteNode(rig->BoneNode("R Toe0"));
             return rig->Root();
         }},
        {"composed names over 99 characters", SkeletonNoToes,
         [](ostra::standin::Scene& s, const std::string& name) -> ISceneNode* {
             return s.CreateBiped(name)->Root();
         }},
    };
    const std::vector<sRigidBodySample> block = Numbered(1, 26);
    for (const Case& c : cases) {
        scene.Reset();
        // A full pose is in place, so the missing keys below are due to the failed attach and not
        // to an empty table.
        LoadPoseFromRecords(0, 26, block.data());
        ISceneNode* root = c.make(scene, long89);
        CSkeleton sk;
        EXPECT_EQ(sk.AttachBiped(c.type, 0, root), 0) << c.what;
        EXPECT_FALSE(sk.bAttached) << c.what;
        // After a failed attach ApplyPose must do nothing, for either server, even though some
        // bones may already be bound.
        sk.ApplyPose(ServerHalden, 480, 1);
        sk.ApplyPose(ServerOstra, 480, 1);
        // Cases that made no figure named Dancer have no such node, and for them there is nothing
        // to look at.
        if (ostra::standin::Node* n = scene.FindNode("Dancer Head")) {
            EXPECT_FALSE(HasKeyAt(n, "rotation", 480)) << c.what;
        }
    }
    // 88 characters make "<root> R UpperArm" exactly 99: that still attaches.
    scene.Reset();
    CSkeleton sk;
    EXPECT_EQ(sk.AttachBiped(SkeletonNoToes, 0, scene.CreateBiped(std::string(88, 'n'))->Root()),
              1);
}

// Attaching sets each bone twice, first to its reset and then to its calibration rotation. A fault
// in the first is passed over; one in the second makes the attach return 0.
TEST_F(SkeletonAttach, HostFaultsInResetAreIgnoredAndInCalibrationFailTheAttach) {
    SKIP_IF_HOST_FAULTS_CANNOT_CROSS_LIBRARIES();
    ostra::standin::BipedRig* rig = scene.CreateBiped("Dancer");
    rig->BoneNode("Head")->RaiseOnBipedSets(1);  // the reset of the Head
    CSkeleton sk;
    EXPECT_EQ(sk.AttachBiped(SkeletonNoToes, 0, rig->Root()), 1);
    // The key at 0 comes from the reset. With that lost, the calibration changes the Head's value
    // but adds no key of its own.
    EXPECT_TRUE(rig->BoneNode("Head")->Keys().empty());  // calibrated, never keyed
    EXPECT_EQ(rig->BoneNode("Head")->WorldRotation(0), CalibRotations[BoneHead]);
    EXPECT_TRUE(HasKeyAt(rig->BoneNode("L Clavicle"), "rotation", 0));  // the walk went on

    scene.Reset();
    rig = scene.CreateBiped("Dancer");
    // The first fault is used up by the reset and the second hits the calibration, which is the
    // one that counts.
    rig->BoneNode("Head")->RaiseOnBipedSets(2);  // the reset and the calibration
    CSkeleton failing;
    EXPECT_EQ(failing.AttachBiped(SkeletonNoToes, 0, rig->Root()), 0);
    EXPECT_FALSE(failing.bAttached);
}

TEST_F(SkeletonAttach, ResetPutsEveryBoundBoneBackToItsResetRotation) {
    CSkeleton never;
    never.ResetPose(100);  // before any attach: nothing at all

    AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonNoToes);
    d.skeleton->ResetPose(960);
    for (int t = 0; t < kBoneCount; ++t) {
        EXPECT_EQ(RotationKeyAt(BoneNodeOf(d.rig, t), 960), ResetRotations[t]) << t;
    }

    // After a failed attach the bones bound before the failure are reset.
    ostra::standin::BipedRig* rig = scene.CreateBiped("Toeless");
    // Every bone but this one can be found, so the attach fails with the others, the right foot
    // among them, already bound.
    scene.DeleteNode(rig->BoneNode("R Toe0"));
    CSkeleton partial;
    ASSERT_EQ(partial.AttachBiped(SkeletonNoToes, 0, rig->Root()), 0);
    // Unlike ApplyPose, ResetPose does not need a finished attach: it works on whatever bones are
    // bound.
    partial.ResetPose(1440);
    EXPECT_EQ(RotationKeyAt(rig->Root(), 1440), ResetRotations[BonePelvis]);
    EXPECT_EQ(RotationKeyAt(rig->BoneNode("R Foot"), 1440), ResetRotations[BoneRFoot]);
}

}  // namespace
