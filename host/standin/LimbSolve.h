// The two-bone solve the stand-in Biped does when a hand's or foot's position is set: the
// limb's upper bone (UpperArm, Thigh) and middle bone (ForeArm, Calf) turn so that the end
// reaches the position, with the rig's own bone lengths.
//
// A Biped limb hinges about its upper bone's local z axis: the limb bends in the upper bone's
// x-y plane, the elbow or knee on the side that turning x towards -y about z gives (knees
// forward, elbows back). The upper bone keeps its z axis as set before the solve, tilted only
// as far as the plane must tilt to hold the target, and turns in that plane; the middle bone
// shares that axis. A target out of reach gets the limb straight towards it, fully extended (or
// fully folded when too close); the solve never fails. Rotations follow the host's left-hand
// rule (host/Matrix3.h).
#pragma once

#include "host/HostExport.h"
#include "host/Point3.h"
#include "host/Quat.h"

namespace ostra::standin {

struct LimbPose {
    Quat upper;   // world rotation of the upper bone
    Quat middle;  // world rotation of the middle bone
    Point3 end;   // where the end lies: the target, or the nearest point the limb reaches
};

// start: where the upper bone begins; upper: its rotation before the solve.
OSTRA_HOST_API LimbPose SolveLimb(const Point3& start, const Quat& upper, float upperLength,
                                  float middleLength, const Point3& target);

}  // namespace ostra::standin
