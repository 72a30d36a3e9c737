/*
 * Owns the bones of one figure and spreads a block of records over them. AttachBiped has to
 * succeed first, since BlockSize answers 0 until then and both ApplyPose overloads stop on that.
 * The table overload copies its block and passes it to the other overload, which chooses the
 * Halden or the mapped path. Either path converts each record, places the Pelvis by scale and
 * offsets, and hands the result to CBone::Apply.
 */
#include "retarget/CSkeleton.h"

#include <cstdint>
#include <new>

#include "retarget/PoseMath.h"
#include "retarget/PoseTable.h"
#include "retarget/ServerTypes.h"

using namespace ostra::retarget;

namespace {
constexpr int kHaldenBlock = 21;
constexpr int kNoToesBlock = 24;
constexpr int kWithToesBlock = 26;
}  // namespace

// Records 5, 10, 15, 19 and 23 of a 24-record block, and 5, 10, 15, 20 and 25 of a 26-record
// block, drive nothing.
const int NoToesSegmentMap[kBoneCount] = {0,  1,  2,  3,  4,  6,          7,  8,  9,  11,        12,
                                          13, 14, 16, 17, 18, kNoSegment, 20, 21, 22, kNoSegment};
// Indexed by bone type. The left toe, type 16, reads record 19 here but nothing in a 24-record
// block, which is why the right thigh, type 17, reads record 21 here and 20 there.
const int WithToesSegmentMap[kBoneCount] = {0,  1,  2,  3,  4,  6,  7,  8,  9,  11, 12,
                                            13, 14, 16, 17, 18, 19, 21, 22, 23, 24};

CSkeleton::CSkeleton()
    : RootBone(nullptr),
      Bones{},
      bAttached(false),
      SkeletonType(-1),
      RootIndex(0),
      OffsetX(0),
      OffsetY(0),
      OffsetZ(0),
      ScaleXY(1.0f),
      ScaleZ(1.0f),
      BipedInterface(nullptr) {}

CSkeleton::~CSkeleton() {
    DestroyBones();
}

void CSkeleton::DestroyBones() {
    for (CBone*& bone : Bones) {
        delete bone;
        bone = nullptr;
    }
    RootBone = nullptr;
}

int CSkeleton::AttachBiped(int skeletonType, int rootIndex, ISceneNode* rootNode) {
    // Turned true again only by the last step, so a failure on the way leaves ApplyPose idle.
    // Bones built by then stay until the next attach or the destructor.
    bAttached = false;
    DestroyBones();
    if (!rootNode) {
        return 0;
    }
    BipedInterface = GetBipedExport(rootNode);
    if (!BipedInterface) {
        return 0;
    }
    for (int i = 0; i < kBoneCount; ++i) {
        // The nothrow form turns a failed allocation into a 0 result; RootBone is still null at
        // that point, so ResetPose does nothing.
        Bones[i] = new (std::nothrow) CBone(i);
        if (!Bones[i]) {
            return 0;
        }
    }
    SkeletonType = skeletonType;
    RootIndex = rootIndex;
    RootBone = Bones[BonePelvis];
    if (!RootBone->BindNodes(Bones, rootNode)) {
        return 0;
    }
    // Both walks follow the links and nodes BindNodes has just set. A host fault here is
    // swallowed, while one in Calibrate fails the attach.
    RootBone->ResetSubtree(BipedInterface, 0);
    if (!RootBone->Calibrate(BipedInterface)) {
        return 0;
    }
    bAttached = true;
    return 1;
}

int CSkeleton::BlockSize(int isHalden) const {
    if (!bAttached || SkeletonType == SkeletonRigidBody) {
        return 0;
    }
    // Tested before the toes variants, so with a Halden server either variant reads 21 records.
    if (isHalden) {
        return kHaldenBlock;
    }
    if (SkeletonType == SkeletonNoToes) {
        return kNoToesBlock;
    }
    return SkeletonType == SkeletonWithToes ? kWithToesBlock : 0;
}

void CSkeleton::ApplyPose(int isHalden, TimeTicks t, int keyFlag) {
    const int n = BlockSize(isHalden);
    // Sized for the largest block, so one buffer serves 21, 24 and 26 records.
    sRigidBodySample block[kWithToesBlock];
    if (n > 0 && PoseTable.CopyEntries(RootIndex, n, block)) {
        ApplyPose(isHalden, PoseRecords{block, RootIndex, n}, t, keyFlag);
    }
}

void CSkeleton::ApplyPose(int isHalden, const PoseRecords& pose, TimeTicks t, int keyFlag) {
    const int n = BlockSize(isHalden);
    const sRigidBodySample* block = n > 0 ? pose.Block(RootIndex, n) : nullptr;
    if (!block) {
        return;
    }
    if (isHalden) {
        ApplyHaldenBlock(block, t, keyFlag);
    } else {
        ApplyOstraBlock(n == kNoToesBlock ? NoToesSegmentMap : WithToesSegmentMap, n, block, t,
                        keyFlag);
    }
}

void CSkeleton::ApplyHaldenPose(TimeTicks t, int keyFlag) {
    sRigidBodySample block[kHaldenBlock];
    if (PoseTable.CopyEntries(RootIndex, kHaldenBlock, block)) {
        ApplyHaldenBlock(block, t, keyFlag);
    }
}

void CSkeleton::ApplyOstraPose(const int* map, int blockSize, TimeTicks t, int keyFlag) {
    sRigidBodySample block[kWithToesBlock];
    // Bounds the caller's size before the copy, which would otherwise run past the 26-record
    // buffer.
    if (blockSize >= 0 && blockSize <= kWithToesBlock &&
        PoseTable.CopyEntries(RootIndex, blockSize, block)) {
        ApplyOstraBlock(map, blockSize, block, t, keyFlag);
    }
}

void CSkeleton::ApplyHaldenBlock(const sRigidBodySample* block, TimeTicks t, int keyFlag) {
    for (int i = 0; i < kHaldenBlock; ++i) {
        const sRigidBodySample& record = block[i];
        // The low 16 bits pick the bone: an id of 0x00020015 gives k = 21 and drives Bones[20]. A
        // k of 0 or 22 is skipped.
        const int k = static_cast<uint16_t>(static_cast<uint32_t>(record.id) & 0xFFFFu);
        if (k < 1 || k > kBoneCount) {
            continue;
        }
        ScenePose pose = ConvertPoseRecord(record, 1, rotationSense_);
        // Only the Pelvis is placed in the scene. A hand or foot subtracts its parent's
        // LastPosition from its P, so those two must stay in the same unplaced units.
        if (k == 1) {
            pose.P = PlaceRootPosition(pose.P, 1, ScaleXY, ScaleZ, OffsetX, OffsetY, OffsetZ);
        }
        Bones[k - 1]->Apply(BipedInterface, t, pose.P, pose.S, keyFlag);
    }
}

void CSkeleton::ApplyOstraBlock(const int* map, int blockSize, const sRigidBodySample* block,
                                TimeTicks t, int keyFlag) {
    for (int i = 0; i < kBoneCount; ++i) {
        // kNoSegment is negative, so its bone gets no call; the upper test keeps a map from
        // reading beyond a shorter block.
        if (map[i] < 0 || map[i] >= blockSize) {
            continue;
        }
        ScenePose pose = ConvertPoseRecord(block[map[i]], 0, rotationSense_);
        if (i == BonePelvis) {
            pose.P = PlaceRootPosition(pose.P, 0, ScaleXY, ScaleZ, OffsetX, OffsetY, OffsetZ);
        }
        Bones[i]->Apply(BipedInterface, t, pose.P, pose.S, keyFlag);
    }
}

void CSkeleton::ResetPose(TimeTicks t) {
    if (RootBone) {
        RootBone->ResetSubtree(BipedInterface, t);
    }
}

void CSkeleton::SetOffset(int axis, int value) {
    switch (axis) {
        case 1:
            OffsetX = value;
            break;
        case 2:
            OffsetY = value;
            break;
        case 3:
            OffsetZ = value;
            break;
        default:
            break;
    }
}
