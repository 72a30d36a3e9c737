// From the animation scene's frame to the frame each server application streams in, so that
// the client's conversion of a pose record gives the scene pose back:
//   Ostra:  millimetres, Y up, the scene's -X as +X, the scene's Y as Z;
//   Halden: metres, Y up, the scene's X as +X, the scene's -Y as Z.
// The client converts a record's orientation (qx, qy, qz, qw) into the quaternion it hands the
// host; ToServerRotation writes the orientation whose conversion is the quaternion asked for.
#pragma once

#include "tools/pallux-sim/SimData.h"
#include "tools/pallux-sim/SimMath.h"
#include "tools/pallux-sim/SimOptions.h"

namespace palluxsim {

Point ToServerPoint(App app, Vec3 sceneCm);

// Writes qx, qy, qz, qw of a record that the client converts into `converted`.
void ToServerRotation(App app, Quat converted, RigidBodySample& record);

}  // namespace palluxsim
