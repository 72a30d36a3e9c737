// From the animation scene's frame to the frame each server application streams in, so that
// the client's conversion of a pose record gives the scene pose back:
//   Ostra:  millimetres, Y up, the scene's -X as +X, the scene's Y as Z;
//   Halden: metres, Y up, the scene's X as +X, the scene's -Y as Z.
// A rotation reaches the scene as the host's rotation of a node, which turns points by the
// inverse of the quaternion it is given; the record carries the quaternion whose conversion is
// that inverse, so the scene sees exactly the rotation asked for here.
#pragma once

#include "tools/pallux-sim/SimData.h"
#include "tools/pallux-sim/SimMath.h"
#include "tools/pallux-sim/SimOptions.h"

namespace palluxsim {

Point ToServerPoint(App app, Vec3 sceneCm);

// Writes qx, qy, qz, qw of a record for a scene rotation.
void ToServerRotation(App app, Quat scene, RigidBodySample& record);

}  // namespace palluxsim
