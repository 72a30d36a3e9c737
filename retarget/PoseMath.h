// Turning one streamed pose record into scene space, and the rotation composition used on
// Biped bones. All single precision: every stored intermediate is a float.
#pragma once

#include "client/PalluxRecords.h"
#include "client/RotationSense.h"
#include "host/Point3.h"
#include "host/Quat.h"

// The streamed rotation s composed with a bone's calibration rotation c: the Hamilton product
// c * s (c on the left). Nothing is normalised.
Quat ComposeQuat(const Quat& s, const Quat& c);

namespace ostra::retarget {

struct ScenePose {
    Point3 P;  // scene position
    Quat S;    // scene rotation
};

}  // namespace ostra::retarget

// Scene position and rotation of a pose record; any nonzero isHalden means Halden.
// Halden: P = (0.1 x, -0.1 z, 0.1 y); Ostra: P = (-0.1 x, 0.1 z, 0.1 y).
// S, by the server's rotation sense (ePalluxRotationSense), so that it turns the host's way
// (left-hand rule) as the stream's rotation turns the server's way:
//   left-hand and unknown: Halden (qz, qx, qw, -qy), Ostra (-qz, -qx, qw, -qy);
//   right-hand, the conjugate: Halden (-qz, -qx, qw, qy), Ostra (qz, qx, qw, qy).
// At rest (0, 0, 0, 1) all give the same rotation, the half turn (0, 0, +-1, 0).
ostra::retarget::ScenePose ConvertPoseRecord(const sRigidBodySample& record, int isHalden,
                                             int sense);

// The final position of a skeleton's root bone or of a rigid body: times 1000 for Halden, then
// x and y times scaleXY and z times scaleZ, then the offsets (scene units) added.
Point3 PlaceRootPosition(Point3 P, int isHalden, float scaleXY, float scaleZ, int offsetX,
                         int offsetY, int offsetZ);
