// The simulator's own walker: a skeleton of 21 joints, posed by joint angles along its
// hierarchy, in the frame of the figure itself: metres, y up, the floor at y = 0, the walker
// facing +z with its left side towards +x in its rest pose.
//
// The rest pose is a T-pose: spine and neck straight up, arms straight out to the sides, legs
// straight down, feet forward. Each joint's `rotation` is the physical rotation of its segment
// away from that rest pose, in the figure's frame (right-hand rule): identity everywhere is the
// T-pose. The walker circles 3 m around a centre of its own at 1 m/s with a 1 s gait cycle,
// turning to its left. Its feet are planted: each stands flat on its footprint while the body
// passes over it, rolls over its toes as the heel comes up, and swings to the next footprint,
// landing flat; the legs reach their feet with the knees bending forward, and the hips ride as
// high as the standing leg allows. The arms hang and swing against the legs. Every angle and
// position is a continuous function of time.
#pragma once

#include "tools/pallux-sim/SimMath.h"

namespace ostra::sim {

enum Joint {
    kHips,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLShoulder,
    kLUpperArm,
    kLForeArm,
    kLHand,
    kRShoulder,
    kRUpperArm,
    kRForeArm,
    kRHand,
    kLThigh,
    kLShin,
    kLFoot,
    kLToe,
    kRThigh,
    kRShin,
    kRFoot,
    kRToe,
    kJointCount
};

// Parent joint of each joint; -1 for the hips.
extern const int kJointParent[kJointCount];

struct JointPose {
    Vec3 joint;     // where the segment starts
    Vec3 end;       // where it ends: its first child's joint, or its tip
    Quat rotation;  // physical rotation away from the rest pose
};

struct WalkPose {
    JointPose joints[kJointCount];
};

// The rest pose: the hips 0.95 m above the origin, no rotation anywhere.
WalkPose RestPose();

// Pose of walker number `walker` (0 onwards, each on its own circle) at time t seconds.
WalkPose ComputeWalk(double t, int walker);

// The walker's local joint rotations (each relative to its parent, in the rest frame) laid
// along the hierarchy from the hips at `root`.
WalkPose PoseFromJoints(Vec3 root, const Quat (&local)[kJointCount]);

struct PropPose {
    Vec3 position;
    Quat rotation;  // physical rotation away from the prop's rest orientation
};

// A tracked prop circling and turning at table height; `prop` spreads several apart.
PropPose ComputeProp(double t, int prop);

}  // namespace ostra::sim
