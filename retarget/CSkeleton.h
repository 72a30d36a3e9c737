// CSkeleton: drives one Biped figure with one streamed skeleton, read from a block of
// consecutive PoseTable entries starting at RootIndex.
//
// Halden blocks are 21 records, each naming its bone by segment number (low 16 bits of id,
// 1 = Pelvis ... 21 = R Toe0), applied in block order. Ostra blocks are 24 records ("No
// Toes") or 26 ("With Toes") in a fixed order, applied in bone order through a segment map.
// A figure whose SkeletonType is SkeletonRigidBody is never driven.
#pragma once

#include "client/RotationSense.h"
#include "host/BipedExport.h"
#include "host/HostTime.h"
#include "host/SceneNode.h"
#include "retarget/BoneModel.h"
#include "retarget/CBone.h"
#include "retarget/PoseRecords.h"

// A bone that no record of the block drives.
namespace ostra::retarget {
constexpr int kNoSegment = -1;
}  // namespace ostra::retarget
// The block index of the record that drives each bone type.
extern const int NoToesSegmentMap[ostra::retarget::kBoneCount];    // blocks of 24
extern const int WithToesSegmentMap[ostra::retarget::kBoneCount];  // blocks of 26

class CSkeleton {
public:
    CSkeleton();
    virtual ~CSkeleton();
    CSkeleton(const CSkeleton&) = delete;
    CSkeleton& operator=(const CSkeleton&) = delete;

    // Builds the 21 bones, binds them by name below rootNode (the node whose controller is
    // the Biped's root controller), puts the Biped in the reset pose keyed at time 0, then
    // calibrates it and measures its bone lengths. 1 on success, 0 on failure.
    int AttachBiped(int skeletonType, int rootIndex, ISceneNode* rootNode);
    // Drives the Biped at time t from PoseTable, filled beforehand with the same server type:
    // copies the skeleton's block out of the table and applies it as the overload below.
    void ApplyPose(int isHalden, TimeTicks t, int keyFlag);
    // Drives the Biped at time t from the block of `pose` that starts at RootIndex (21
    // records for Halden, 24 or 26 for Ostra by SkeletonType); nothing when the block is
    // not wholly in `pose`.
    void ApplyPose(int isHalden, const ostra::retarget::PoseRecords& pose, TimeTicks t,
                   int keyFlag);
    // Every bound bone back to its reset rotation at t (keyed), attached or not.
    void ResetPose(TimeTicks t);
    // Axis 1 sets OffsetX, 2 OffsetY, 3 OffsetZ; others are ignored.
    void SetOffset(int axis, int value);
    // The rotation sense of the server (ePalluxRotationSense) that the streamed rotations are
    // read in from the next application on; unknown at first, read as the left-hand rule.
    // [main thread]
    void SetRotationSense(int sense) { rotationSense_ = sense; }
    int RotationSense() const { return rotationSense_; }

    // The two variants of ApplyPose, each reading its block from PoseTable.
    void ApplyHaldenPose(TimeTicks t, int keyFlag);
    void ApplyOstraPose(const int* map, int blockSize, TimeTicks t, int keyFlag);

    CBone* RootBone;
    CBone* Bones[ostra::retarget::kBoneCount];  // owned, by BoneType
    bool bAttached;
    int SkeletonType;
    int RootIndex;
    int OffsetX, OffsetY, OffsetZ;
    float ScaleXY, ScaleZ;
    IBipedExport* BipedInterface;

private:
    void DestroyBones();
    // Records the skeleton is applied from with this server type: 0 when it is not driven.
    int BlockSize(int isHalden) const;
    void ApplyHaldenBlock(const sRigidBodySample* block, TimeTicks t, int keyFlag);
    void ApplyOstraBlock(const int* map, int blockSize, const sRigidBodySample* block, TimeTicks t,
                         int keyFlag);

    int rotationSense_ = PalluxRotationSenseUnknown;
};
