// A walking figure in the animation scene's own frame, before any server conversion: Z up,
// the figure facing -Y with its left side towards +X in its rest pose, centimetres. The rest
// pose is a T-pose matching the Biped's calibration pose, so a bone's rotation is given as the
// world rotation away from that rest pose.
//
// The figure walks a circle of 3 m radius with a 1.1 s gait cycle, arms hanging and swinging
// against the legs; every angle is a smooth function of time.
#pragma once

#include "tools/pallux-sim/SimMath.h"

namespace palluxsim {

constexpr int kBoneCount = 21;  // Biped bone types 0 (Pelvis) to 20 (R Toe0)

// Parent bone type of each bone type; -1 for the pelvis.
extern const int kBoneParent[kBoneCount];

struct BonePose {
    Vec3 joint;      // where the bone starts
    Vec3 end;        // where it ends: its first child's joint, or its tip
    Quat deviation;  // world rotation away from the rest pose
};

struct WalkPose {
    BonePose bones[kBoneCount];
};

// The rest pose: the pelvis 95 cm above the origin, no rotation anywhere.
WalkPose RestPose();

// Pose of walker number `walker` (0 onwards, each on its own circle) at time t seconds.
WalkPose ComputeWalk(double t, int walker);

struct PropPose {
    Vec3 position;
    Quat deviation;
};

// A tracked prop circling and turning at table height; `prop` spreads several apart.
PropPose ComputeProp(double t, int prop);

}  // namespace palluxsim
