// What the streamed rotation of a skeleton segment must be for a Biped bone to turn as the
// walker's bone does.
//
// The client hands the host, for a bone, CalibRotation * S (S the converted record rotation),
// and the host (host/Matrix3.h) turns the bone's own frame by the quaternion it is given. A
// bone's own x axis runs along it towards its first child; standing in the walker's rest pose
// (a T-pose, facing -Y) each bone's frame is a fixed rest frame. So for a bone turned by
// `deviation` away from the rest pose, S = CalibRotation^-1 * deviation * restFrame.
#pragma once

#include "tools/pallux-sim/SimMath.h"

namespace palluxsim {

// The converted rotation S that bone type `bone` (0 to 20) must carry.
Quat BipedBoneRotation(int bone, Quat deviation);

}  // namespace palluxsim
