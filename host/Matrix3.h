// Matrix3: the host's 4x3 transform.
//
// It acts on row vectors: a point p is carried to p * M = p.x * row0 + p.y * row1 +
// p.z * row2 + row3, so rows 0 to 2 hold the rotation and scale and row 3 the translation.
// A * B therefore applies A first and then B.
//
// SetRotate follows the host's left-hand rule (host/Quat.h): with row vectors it is the
// transpose of the right-hand rotation matrix of q, so p * M is q* p q and a positive angle
// turns clockwise looking down the axis. Written out, the rows are
//   row0 = (1 - 2(yy + zz),  2(xy - zw),      2(xz + yw))
//   row1 = (2(xy + zw),      1 - 2(xx + zz),  2(yz - xw))
//   row2 = (2(xz - yw),      2(yz + xw),      1 - 2(xx + yy))
// The quaternion is taken as a unit quaternion and is not normalised first.
#pragma once

#include "host/Point3.h"
#include "host/Quat.h"

// A plain value. Its arithmetic (host/Matrix3.cpp) is compiled into whatever uses it, the module
// included, rather than called in the host's library: the module needs no host to load.
class Matrix3 {
public:
    // The identity.
    Matrix3();

    static Matrix3 Identity() { return Matrix3(); }

    // Row i (0 to 3). An index outside 0 to 3 is ignored by SetRow and reads as (0, 0, 0).
    void SetRow(int i, const Point3& p);
    Point3 GetRow(int i) const;

    // Replaces the translation (row 3); rows 0 to 2 stay as they are.
    void SetTranslate(const Point3& p);
    Point3 GetTranslate() const { return GetRow(3); }

    // Makes this a pure rotation by q: rows 0 to 2 as above, row 3 zero.
    void SetRotate(const Quat& q);

    // The transform that applies this one first and then b.
    Matrix3 operator*(const Matrix3& b) const;

    // The point p carried by this transform (p * M).
    Point3 PointTransform(const Point3& p) const;
    // The direction v carried by rows 0 to 2 only.
    Point3 VectorTransform(const Point3& v) const;

    bool operator==(const Matrix3& b) const;
    bool operator!=(const Matrix3& b) const { return !(*this == b); }

    float m[4][3];
};
