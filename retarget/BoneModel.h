// The 21 Biped bones that a streamed skeleton drives: names, hierarchy, what a streamed pose
// does to each, and the rotations put on the Biped at reset and at calibration.
#pragma once

#include "host/Quat.h"

namespace ostra::retarget {

constexpr int kBoneCount = 21;

}  // namespace ostra::retarget

enum BoneType {
    BonePelvis = 0,
    BoneSpine,
    BoneSpine2,
    BoneNeck,
    BoneHead,
    BoneLClavicle,
    BoneLUpperArm,
    BoneLForeArm,
    BoneLHand,
    BoneRClavicle,
    BoneRUpperArm,
    BoneRForeArm,
    BoneRHand,
    BoneLThigh,
    BoneLCalf,
    BoneLFoot,
    BoneLToe0,
    BoneRThigh,
    BoneRCalf,
    BoneRFoot,
    BoneRToe0,
};

namespace ostra::retarget {

enum class ApplyMode {
    PositionAndRotation,
    RotationOnly,
    NotApplied,  // fore-arms and calves: they only keep the streamed position for their child
};

struct BoneInfo {
    const char* name;  // the bone node is "<root name> <name>"; the Pelvis binds the root itself
    int parent;        // -1 for the Pelvis
    int children[3];   // in this order; the first defines the bone's length
    int childCount;
    ApplyMode mode;
};

extern const BoneInfo kBoneTable[kBoneCount];

}  // namespace ostra::retarget

// Each row is the exact single-precision value; rows are used as they stand, never
// renormalised.
extern const Quat ResetRotations[ostra::retarget::kBoneCount];
// Rows 15, 16, 19 and 20 (feet and toes) repeat their ResetRotations row: those bones calibrate
// to their reset rotation.
extern const Quat CalibRotations[ostra::retarget::kBoneCount];

// The bone's name, or "" for a value outside 0 to 20.
const char* BoneName(int type);
