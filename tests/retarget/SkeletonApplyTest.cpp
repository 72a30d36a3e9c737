// Driving an attached Biped from the pose table: the Halden and Ostra variants, the block
// bounds, scales and offsets, placing hands and feet, faults and the key flag.
#include <cmath>
#include <limits>
#include <set>

#include "RetargetFixture.h"
#include "retarget/PoseMath.h"
#include "tests/HostFaults.h"

using namespace ostra::retarget;

namespace {

// A tick other than 0, because attaching leaves rotation keys at time 0; a rotation key found at
// kT therefore comes from the ApplyPose under test.
constexpr TimeTicks kT = 480;

using SkeletonApply = RetargetTest;

// A distinct, roughly unit rotation and a distinct position for record i.
sRigidBodySample Distinct(int id, int i) {
    // Only the first two quaternion parts vary with i, and they sum to 0.2. For i = 0 the rotation
    // is (0.01, 0.19, 0.3, 0.9), with a squared length of about 0.94.
    const float a = 0.01f * static_cast<float>(i + 1);
    // Neighbouring records differ by (10, 1, 2), so no two of them share a position. The hand and
    // foot placement relies on that, since it needs a distance between a bone and its parent.
    return Record(id, 10.0f * i, 900.0f + i, 30.0f + 2.0f * i, a, 0.2f - a, 0.3f, 0.9f);
}

// The rotation ApplyPose should ask for: the converted record composed with the calibration
// rotation. The order of the two matters, as quaternion products do not commute. The calibration
// is read from the skeleton, so it must have been attached first.
Quat Expected(const CSkeleton& sk, int type, const sRigidBodySample& r, int isHalden) {
    return ComposeQuat(ConvertPoseRecord(r, isHalden, sk.RotationSense()).S,
                       sk.Bones[type]->CalibRotation);
}

// The bone types whose nodes got a rotation key at t.
std::set<int> KeyedBones(ostra::standin::BipedRig* rig, TimeTicks t) {
    // Position keys are not counted. The tests below take an empty set to mean that the figure was
    // not driven at all.
    std::set<int> keyed;
    for (int b = 0; b < kBoneCount; ++b) {
        if (HasKeyAt(BoneNodeOf(rig, b), "rotation", t)) {
            keyed.insert(b);
        }
    }
    return keyed;
}

// With Halden the id inside a record picks the bone, not the record's place in the block. Loading
// the segments backwards would put wrong rotations on the bones if the place were used.
TEST_F(SkeletonApply, HaldenRecordsNameTheirBonesBySegmentNumber) {
    AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonNoToes);
    // Block order reversed: segment 21 first.
    std::vector<sRigidBodySample> block;
    for (int k = 21; k >= 1; --k) {
        block.push_back(Distinct(k, k));
    }
    LoadPoseFromRecords(1, 21, block.data());
    d.skeleton->ApplyPose(ServerHalden, kT, 1);
    for (int b = 0; b < kBoneCount; ++b) {
        // Bone type b has segment number b + 1, which the loop above stored at index 21 - (b + 1)
        // = 20 - b. The Head, type 4, is segment 5 and lies at index 16.
        const sRigidBodySample& r = block[static_cast<size_t>(20 - b)];
        ostra::standin::Node* n = BoneNodeOf(d.rig, b);
        // A bone the table marks as not applied gets no rotation call, yet its converted position
        // is still kept in LastPosition.
        if (kBoneTable[b].mode == ApplyMode::NotApplied) {
            EXPECT_EQ(d.calls->Last(true, n, kT), nullptr) << BoneName(b);
            EXPECT_EQ(d.skeleton->Bones[b]->LastPosition,
                      ConvertPoseRecord(r, 1, PalluxRotationSenseUnknown).P);
        } else {
            EXPECT_EQ(d.calls->RotationAsked(n, kT), Expected(*d.skeleton, b, r, 1)) << BoneName(b);
        }
    }
    // block[20] holds segment 1, the Pelvis, whose position places the whole figure. The scales
    // are 1 and the offsets 0, so only the conversion shapes the result.
    const Point3 root = PlaceRootPosition(
        ConvertPoseRecord(block[20], 1, PalluxRotationSenseUnknown).P, 1, 1, 1, 0, 0, 0);
    EXPECT_EQ(d.rig->Root()->WorldPosition(kT), root);
}

TEST_F(SkeletonApply, HaldenSegmentNumberIsTheLow16BitsOfTheId) {
    struct Case {
        int id;
        int bone;  // -1: drives nothing
    };
    // The low half of 0x00030005 is 5, so bone type 4, and that of 0x00FF0015 is 21, so type 20.
    // Valid numbers run from 1 to 21: 0x00010000 leaves 0, and -1 leaves 65535, so neither drives
    // a bone.
    const Case cases[] = {
        {0x00030005, BoneHead}, {1, BonePelvis}, {0x00FF0015, BoneRToe0}, {0, -1}, {22, -1},
        {0x00010000, -1},       {-1, -1}};
    for (const Case& c : cases) {
        scene.Reset();
        AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonWithToes);
        // The other 20 records carry id 0, which names no bone, so a key can only come from
        // block[0].
        std::vector<sRigidBodySample> block(21, Record(0, 1, 2, 3));
        block[0] = Distinct(c.id, 3);
        LoadPoseFromRecords(1, 21, block.data());
        d.skeleton->ApplyPose(ServerHalden, kT, 1);
        const std::set<int> expected = c.bone < 0 ? std::set<int>() : std::set<int>{c.bone};
        EXPECT_EQ(KeyedBones(d.rig, kT), expected) << std::hex << c.id;
    }
}

// A figure is driven only if RootIndex is not negative and RootIndex plus its block size is at
// most the count. A block that is one record short is refused whole, rather than applied as far as
// it goes.
TEST_F(SkeletonApply, BlockMustLieWhollyInsideTheCount) {
    struct Case {
        int isHalden, type, rootIndex, count;
        bool applies;
    };
    // The block sizes are 21 for Halden, 24 for Ostra without toes and 26 with them. The limits
    // are thus 21 + 21 = 42, 10 + 24 = 34 and 10 + 26 = 36, each tried exactly and one below.
    // Index -1 fails although 42 records would be plenty.
    const Case cases[] = {{1, SkeletonNoToes, 21, 41, false},   {1, SkeletonNoToes, 21, 42, true},
                          {0, SkeletonNoToes, 10, 33, false},   {0, SkeletonNoToes, 10, 34, true},
                          {0, SkeletonWithToes, 10, 35, false}, {0, SkeletonWithToes, 10, 36, true},
                          {1, SkeletonNoToes, -1, 42, false}};
    std::vector<sRigidBodySample> records;
    for (int i = 0; i < 42; ++i) {
        // Ids run 1 to 21 twice, so the Halden block starting at index 21 again holds every
        // segment number once.
        records.push_back(Distinct(i % 21 + 1, i));
    }
    for (const Case& c : cases) {
        // From the pose table (the preview), and from the records themselves (the key pass).
        for (bool fromTable : {true, false}) {
            scene.Reset();
            AttachedDancer d = AttachDancer(scene, "Dancer", c.type);
            d.skeleton->RootIndex = c.rootIndex;
            if (fromTable) {
                LoadPoseFromRecords(c.isHalden, c.count, records.data());
                d.skeleton->ApplyPose(c.isHalden, kT, 1);
            } else {
                // The 0 says that the first record handed over is number 0 of the table, so
                // RootIndex needs no shift here.
                d.skeleton->ApplyPose(c.isHalden, PoseRecords{records.data(), 0, c.count}, kT, 1);
            }
            EXPECT_EQ(!KeyedBones(d.rig, kT).empty(), c.applies)
                << c.isHalden << " " << c.rootIndex << " " << c.count << " " << fromTable;
        }
    }
}

// The bone type whose node this is; -1 for none.
int BoneOf(const CSkeleton& skeleton, const ISceneNode* node) {
    // Two figures have separate nodes, so their calls cannot be compared by node pointer; the bone
    // type is what they have in common.
    for (int b = 0; b < kBoneCount; ++b) {
        if (skeleton.Bones[b] && skeleton.Bones[b]->Node == node) {
            return b;
        }
    }
    return -1;
}

// The key pass hands a stored frame to the figure; the preview copies the same records out of
// the pose table. Both drive the Biped alike, call for call, for every layout.
TEST_F(SkeletonApply, RecordsHandedOverDriveTheBipedAsThePoseTableDoes) {
    struct Case {
        int isHalden, type, rootIndex;
    };
    // The nonzero root indexes make the handed-over block start inside the table. The furthest one
    // ends at 26 + 26 = 52, within the 60 records. The rigid body type drives nothing by either
    // route.
    const Case cases[] = {{1, SkeletonNoToes, 21},
                          {0, SkeletonNoToes, 26},
                          {0, SkeletonWithToes, 0},
                          {0, SkeletonWithToes, 26},
                          {0, SkeletonRigidBody, 0}};
    std::vector<sRigidBodySample> records;
    for (int i = 0; i < 60; ++i) {
        records.push_back(Distinct(i % 21 + 1, i));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isHalden << " " << c.type << " " << c.rootIndex);
        scene.Reset();
        AttachedDancer live = AttachDancer(scene, "Live", c.type);
        AttachedDancer keyed = AttachDancer(scene, "Keyed", c.type);
        live.skeleton->RootIndex = c.rootIndex;
        keyed.skeleton->RootIndex = c.rootIndex;
        LoadPoseFromRecords(c.isHalden, 60, records.data());
        live.skeleton->ApplyPose(c.isHalden, kT, 1);
        // Of a table of 60, only the block the figure reads.
        const int block = c.isHalden ? 21 : (c.type == SkeletonNoToes ? 24 : 26);
        // The pointer and the second member must agree: the pointer is moved to the block's first
        // record, and the member gives that record's index in the table. RootIndex stays a table
        // index, so with 26 the figure has to find its root at place 0 of what it was handed.
        const PoseRecords pose{records.data() + c.rootIndex, c.rootIndex, block};
        keyed.skeleton->ApplyPose(c.isHalden, pose, kT, 1);

        const std::vector<BipedCalls::Call>& a = live.calls->calls;
        const std::vector<BipedCalls::Call>& b = keyed.calls->calls;
        // The loop below indexes both lists by one counter, so unequal lengths must end the test
        // here.
        ASSERT_EQ(a.size(), b.size());
        // Two empty lists would compare equal, so the driven types must also have made some calls.
        EXPECT_EQ(a.empty(), c.type == SkeletonRigidBody);
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].rotation, b[i].rotation) << i;
            EXPECT_EQ(BoneOf(*live.skeleton, a[i].node), BoneOf(*keyed.skeleton, b[i].node)) << i;
            EXPECT_EQ(a[i].p, b[i].p) << i;
            EXPECT_EQ(a[i].q, b[i].q) << i;
            EXPECT_EQ(a[i].keyFlag, b[i].keyFlag) << i;
        }
    }
}

TEST_F(SkeletonApply, OstraBlocksGoThroughTheirSegmentMaps) {
    const int none = -1;
    // The block index that drives each bone type.
    const int noToes[kBoneCount] = {0,  1,  2,  3,  4,  6,    7,  8,  9,  11,  12,
                                    13, 14, 16, 17, 18, none, 20, 21, 22, none};
    // The left toe's record at index 19 pushes the right leg back by one: bone type 17 reads index
    // 21 here, but 20 without toes. Indexes 5, 10, 15, 20 and 25 are read by no bone.
    const int withToes[kBoneCount] = {0,  1,  2,  3,  4,  6,  7,  8,  9,  11, 12,
                                      13, 14, 16, 17, 18, 19, 21, 22, 23, 24};
    struct Case {
        int type;
        size_t blockSize;
        const int* map;
    };
    for (const Case& c : {Case{SkeletonNoToes, 24, noToes}, Case{SkeletonWithToes, 26, withToes}}) {
        scene.Reset();
        AttachedDancer d = AttachDancer(scene, "Dancer", c.type);
        // Records that no bone may read are poison; a bone that read one would get NaN.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::vector<sRigidBodySample> block(c.blockSize,
                                            Record(0, nan, nan, nan, nan, nan, nan, nan));
        for (int b = 0; b < kBoneCount; ++b) {
            if (c.map[b] != none) {
                // Each id is 0, so only a record's place in the block can tell which bone it
                // drives.
                block[static_cast<size_t>(c.map[b])] = Distinct(0, b);
            }
        }
        LoadPoseFromRecords(0, static_cast<int>(c.blockSize), block.data());
        d.skeleton->ApplyPose(ServerOstra, kT, 1);
        for (int b = 0; b < kBoneCount; ++b) {
            ostra::standin::Node* n = BoneNodeOf(d.rig, b);
            if (c.map[b] == none || kBoneTable[b].mode == ApplyMode::NotApplied) {
                // Such a bone must get neither a rotation call nor a position call.
                EXPECT_TRUE(d.calls->Last(true, n, kT) == nullptr &&
                            d.calls->Last(false, n, kT) == nullptr)
                    << c.type << " " << BoneName(b);
                continue;
            }
            const sRigidBodySample& r = block[static_cast<size_t>(c.map[b])];
            EXPECT_EQ(d.calls->RotationAsked(n, kT), Expected(*d.skeleton, b, r, 0))
                << c.type << " " << BoneName(b);
            // The rotation check above does not cover positions. Walking every stored key value
            // also catches a NaN that reached a bone through its placement.
            for (const ostra::standin::KeyEntry& k : n->Keys()) {
                for (int v = 0; v < k.valueCount; ++v) {
                    EXPECT_FALSE(std::isnan(k.value[v])) << c.type << " " << BoneName(b);
                }
            }
        }
        // With scales and offsets left alone, the Ostra root lands exactly on the converted
        // position of record 0.
        EXPECT_EQ(d.rig->Root()->WorldPosition(kT),
                  ConvertPoseRecord(block[0], 0, PalluxRotationSenseUnknown).P);
    }
}

TEST_F(SkeletonApply, SkeletonTypeChoosesTheVariant) {
    // 26 records fill even the largest block, so a figure that stays still does so because of its
    // type and not for want of records.
    const std::vector<sRigidBodySample> block = [] {
        std::vector<sRigidBodySample> v;
        for (int k = 1; k <= 26; ++k) {
            v.push_back(Distinct(k, k));
        }
        return v;
    }();
    struct Case {
        int isHalden, type;
        bool driven;
    };
    // Type 7 is none of the named types. Halden still drives it, as it refuses only the rigid body
    // type, while Ostra has no segment map to use for it and leaves the figure alone.
    const Case cases[] = {
        {1, SkeletonRigidBody, false}, {0, SkeletonRigidBody, false}, {0, 7, false}, {1, 7, true},
        {1, SkeletonNoToes, true},     {1, SkeletonWithToes, true}};
    std::vector<std::vector<ostra::standin::KeyEntry>> halden;
    for (const Case& c : cases) {
        scene.Reset();
        AttachedDancer d = AttachDancer(scene, "Dancer", c.type);
        LoadPoseFromRecords(c.isHalden, 26, block.data());
        d.skeleton->ApplyPose(c.isHalden, kT, 1);
        EXPECT_EQ(!KeyedBones(d.rig, kT).empty(), c.driven) << c.isHalden << " " << c.type;
        if (c.isHalden && c.driven) {
            // The keys are copied out now because the next round resets the scene and builds
            // another figure.
            halden.push_back(d.rig->BoneNode("R Hand")->Keys());
        }
    }
    // With Halden the skeleton type changes nothing but whether the figure is driven.
    ASSERT_EQ(halden.size(), 3u);
    for (size_t i = 1; i < halden.size(); ++i) {
        ASSERT_EQ(halden[i].size(), halden[0].size());
        for (size_t k = 0; k < halden[0].size(); ++k) {
            EXPECT_EQ(halden[i][k].time, halden[0][k].time);
            for (int v = 0; v < halden[0][k].valueCount; ++v) {
                EXPECT_EQ(halden[i][k].value[v], halden[0][k].value[v]);
            }
        }
    }
}

// Two figures get the same records, one with plain settings and one with scales and offsets.
// Rotations and places relative to the root must agree; only the root itself may differ.
TEST_F(SkeletonApply, ScalesAndOffsetsMoveOnlyTheRoot) {
    AttachedDancer plain = AttachDancer(scene, "Plain", SkeletonWithToes);
    AttachedDancer moved = AttachDancer(scene, "Moved", SkeletonWithToes);
    moved.skeleton->ScaleXY = 0.5f;
    moved.skeleton->ScaleZ = 2.0f;
    moved.skeleton->SetOffset(1, 5);
    moved.skeleton->SetOffset(2, 6);
    moved.skeleton->SetOffset(3, 7);
    moved.skeleton->SetOffset(4, 99);  // no such axis
    // Axes 1, 2 and 3 are X, Y and Z. The call with axis 4 must leave the offsets already set as
    // they were.
    EXPECT_EQ(moved.skeleton->OffsetX, 5);
    EXPECT_EQ(moved.skeleton->OffsetZ, 7);

    std::vector<sRigidBodySample> block;
    for (int i = 0; i < 26; ++i) {
        block.push_back(Distinct(0, i));
    }
    const TimeTicks times[] = {kT, 2 * kT};
    for (TimeTicks t : times) {
        // The change adds up from pass to pass: x is 1000 at the first time and 2000 at the
        // second, z is 530 and then 1030. The difference between the two times is what the travel
        // checks at the end measure.
        block[0].x += 1000.0f;  // the root travels
        block[0].z += 500.0f;
        LoadPoseFromRecords(0, 26, block.data());
        plain.skeleton->ApplyPose(ServerOstra, t, 1);
        moved.skeleton->ApplyPose(ServerOstra, t, 1);
        const Point3 p = plain.rig->Root()->WorldPosition(t);
        // The scale comes first and the offset is added unscaled. At kT the plain root is at
        // (-100, 53, 90), so the moved one must be at (-50 + 5, 26.5 + 6, 180 + 7) = (-45, 32.5,
        // 187).
        EXPECT_EQ(moved.rig->Root()->WorldPosition(t),
                  Point3(p.x * 0.5f + 5, p.y * 0.5f + 6, p.z * 2.0f + 7));
        // Starts at 1 because type 0 is the root, which is meant to differ.
        for (int b = 1; b < kBoneCount; ++b) {
            ostra::standin::Node* a = BoneNodeOf(plain.rig, b);
            ostra::standin::Node* m = BoneNodeOf(moved.rig, b);
            EXPECT_EQ(plain.calls->RotationAsked(a, t), moved.calls->RotationAsked(m, t))
                << BoneName(b);
            // Placed bones sit alike relative to their figure's root.
            const Point3 ra = a->WorldPosition(t) - plain.rig->Root()->WorldPosition(t);
            const Point3 rm = m->WorldPosition(t) - moved.rig->Root()->WorldPosition(t);
            EXPECT_NEAR((ra - rm).Length(), 0.0f, 1e-3f) << BoneName(b);
        }
    }
    // ScaleXY 0.5 halves the horizontal travel of the root node.
    const Point3 plainTravel =
        plain.rig->Root()->WorldPosition(2 * kT) - plain.rig->Root()->WorldPosition(kT);
    const Point3 movedTravel =
        moved.rig->Root()->WorldPosition(2 * kT) - moved.rig->Root()->WorldPosition(kT);
    // The streamed step of 1000 in x and 500 in z arrives as -100 in scene x and 50 in scene y:
    // the conversion negates x, turns streamed z into scene y and divides by 10.
    EXPECT_EQ(plainTravel, Point3(-100, 50, 0));
    EXPECT_EQ(movedTravel, Point3(-50, 25, 0));
}

// The stream gives only the direction from fore-arm to hand, or calf to foot. The distance is the
// Biped's own bone length, so a performer of other proportions does not stretch the figure.
TEST_F(SkeletonApply, HandsAndFeetGoToTheBipedsOwnBoneLengths) {
    AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonWithToes);
    std::vector<sRigidBodySample> block(26, Record(0, 0, 900, 0));
    // Streamed hand 1 scene unit from the streamed fore-arm, streamed foot 2 from the calf.
    block[8] = Record(0, 100, 1000, 50);  // L ForeArm
    block[9] = Record(0, 106, 1000, 58);  // L Hand: d = (-0.6, 0.8, 0)
    block[17] = Record(0, 100, 500, 50);  // L Calf
    block[18] = Record(0, 100, 480, 50);  // L Foot: d = (0, 0, -2)
    LoadPoseFromRecords(0, 26, block.data());
    d.skeleton->ApplyPose(ServerOstra, kT, 1);

    struct Case {
        const char *bone, *parent;
        int parentType;
        Point3 direction;
    };
    for (const Case& c : {Case{"L Hand", "L ForeArm", BoneLForeArm, Point3(-0.6f, 0.8f, 0)},
                          Case{"L Foot", "L Calf", BoneLCalf, Point3(0, 0, -1)}}) {
        // The length belongs to the parent bone, which measured it to this child when the figure
        // was attached.
        const float length = d.skeleton->Bones[c.parentType]->Length;
        EXPECT_NEAR(length, d.rig->RestOffset(c.bone).Length(), 1e-3f);
        // Asked for at the length from where the Biped's own fore-arm or calf was.
        const BipedCalls::Call* asked = d.calls->Last(false, d.rig->BoneNode(c.bone), kT);
        ASSERT_NE(asked, nullptr) << c.bone;
        EXPECT_EQ(asked->node->GetParent(), d.rig->BoneNode(c.parent));
        EXPECT_EQ(asked->keyFlag, 1);
        // The target is measured from the Biped's own parent node at the moment of the call, not
        // from the streamed parent. The foot's streamed offset (0, 0, -2) is reduced to the
        // direction (0, 0, -1), so the streamed distance of 2 has no effect.
        EXPECT_NEAR((asked->p - asked->parentAt - c.direction * length).Length(), 0.0f, 1e-3f)
            << c.bone;
        EXPECT_TRUE(HasKeyAt(d.rig->BoneNode(c.bone), "position", kT)) << c.bone;
    }
}

// When hand and fore-arm coincide there is no direction to place the hand along. The position call
// is left out, while the rotation and LastPosition are still updated.
TEST_F(SkeletonApply, HandOnItsForeArmKeepsItsPlaceButTurns) {
    AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonWithToes);
    std::vector<sRigidBodySample> block;
    for (int i = 0; i < 26; ++i) {
        block.push_back(Distinct(0, i));
    }
    block[9].x = block[8].x, block[9].y = block[8].y, block[9].z = block[8].z;
    LoadPoseFromRecords(0, 26, block.data());
    d.skeleton->ApplyPose(ServerOstra, kT, 1);
    ostra::standin::Node* hand = d.rig->BoneNode("L Hand");
    EXPECT_FALSE(HasKeyAt(hand, "position", kT));
    EXPECT_EQ(RotationKeyAt(hand, kT), Expected(*d.skeleton, BoneLHand, block[9], 0));
    EXPECT_EQ(d.skeleton->Bones[BoneLHand]->LastPosition,
              ConvertPoseRecord(block[9], 0, PalluxRotationSenseUnknown).P);
    // The right hand still has a distance to its fore-arm and is placed as usual, so the missing
    // key on the left comes from the coincidence alone.
    EXPECT_TRUE(HasKeyAt(d.rig->BoneNode("R Hand"), "position", kT));
}

TEST_F(SkeletonApply, HostFaultSkipsOnlyTheFaultingBone) {
    SKIP_IF_HOST_FAULTS_CANNOT_CROSS_LIBRARIES();
    AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonWithToes);
    std::vector<sRigidBodySample> block;
    for (int i = 0; i < 26; ++i) {
        block.push_back(Distinct(0, i));
    }
    LoadPoseFromRecords(0, 26, block.data());
    ostra::standin::Node* hand = d.rig->BoneNode("L Hand");
    hand->RaiseOnBipedSets(1);  // its set-position: the rotation after it is skipped too
    d.skeleton->ApplyPose(ServerOstra, kT, 1);
    // The one key left is the rotation key at 0 from attaching. A hand's position is set before
    // its rotation, so a single fault in the first costs both for this frame.
    EXPECT_TRUE(hand->Keys().size() == 1 && !HasKeyAt(hand, "rotation", kT));
    // The streamed position is recorded even though the host refused the bone.
    EXPECT_EQ(d.skeleton->Bones[BoneLHand]->LastPosition,
              ConvertPoseRecord(block[9], 0, PalluxRotationSenseUnknown).P);
    // The walk must go on after the fault: the right hand and the right toe, the last bone type,
    // are still keyed.
    const std::set<int> keyed = KeyedBones(d.rig, kT);
    EXPECT_EQ(keyed.count(BoneLHand), 0u);
    EXPECT_EQ(keyed.count(BoneRHand), 1u);
    EXPECT_EQ(keyed.count(BoneRToe0), 1u);
}

TEST_F(SkeletonApply, KeyFlagZeroSetsValuesWithoutKeys) {
    AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonWithToes);
    std::vector<sRigidBodySample> block;
    for (int i = 0; i < 26; ++i) {
        block.push_back(Distinct(0, i));
    }
    LoadPoseFromRecords(0, 26, block.data());
    // The scene stands at the same time that ApplyPose is given and that the rotation is read back
    // at.
    scene.SetTime(kT);
    d.skeleton->ApplyPose(ServerOstra, kT, 0);
    EXPECT_TRUE(KeyedBones(d.rig, kT).empty());
    // The value must have changed although no key holds it. Record 4 is the Head's in the Ostra
    // layout.
    EXPECT_EQ(d.rig->BoneNode("Head")->WorldRotation(kT),
              Expected(*d.skeleton, BoneHead, block[4], 0));
}

}  // namespace
