// Rotation helpers of the stand-in host: turning vectors by quaternions, reading a rotation
// back out of a transform and blending rotations between keys. They follow the host's left-hand
// rule of host/Matrix3.h: RotateVector(q, v) is q* v q.
#pragma once

#include "host/HostExport.h"
#include "host/Matrix3.h"
#include "host/Point3.h"
#include "host/Quat.h"

namespace ostra::standin {

// v turned by q, exactly as a Matrix3 made with SetRotate(q) turns it.
OSTRA_HOST_API Point3 RotateVector(const Quat& q, const Point3& v);

// The unit rotation of tm's rows 0 to 2, each row normalised first (scale is dropped). The
// scalar part comes out non-negative.
OSTRA_HOST_API Quat QuatFromMatrix(const Matrix3& tm);

// Spherical blend from a (f = 0) to b (f = 1) along the shorter arc, normalised.
OSTRA_HOST_API Quat Slerp(const Quat& a, const Quat& b, double f);

}  // namespace ostra::standin
