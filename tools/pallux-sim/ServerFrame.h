// Where each server application keeps its figures, and so how the simulator writes a point or
// rotation of its own figure frame (WalkMotion.h: metres, y up, facing +z, left towards +x):
//   Ostra:  millimetres, y up; a skeleton's rest pose faces +z, its left side towards +x;
//   Halden: metres, y up; a skeleton's rest pose faces -z, its left side towards -x.
// Rotations stay physical rotations in the server's frame: by the right-hand rule (segment to
// world), or for a left-hand server their inverse (world to segment).
#pragma once

#include "tools/pallux-sim/SimData.h"
#include "tools/pallux-sim/SimMath.h"
#include "tools/pallux-sim/SimOptions.h"

namespace ostra::sim {

Point ToServerPoint(App app, Vec3 figureMetres);

// Writes qx, qy, qz, qw of a record turned by `rotation` (in the figure frame).
void ToServerRotation(App app, RotationSense sense, Quat rotation, RigidBodySample& record);

}  // namespace ostra::sim
