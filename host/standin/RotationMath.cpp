/*
 * Converts between matrices and quaternions and blends quaternions for the tracks. Both
 * conversions keep to one handedness, so a matrix made from a quaternion reads back as the same
 * rotation. Sums are done in double and narrowed to float at the end.
 */
#include "host/standin/RotationMath.h"

#include <cmath>

namespace ostra::standin {

Point3 RotateVector(const Quat& q, const Point3& v) {
    Matrix3 r;
    r.SetRotate(q);
    return r.VectorTransform(v);
}

namespace {

Point3 Normalised(const Point3& p) {
    const float len = p.Length();
    // A row of zero length is returned unchanged, which avoids dividing by zero.
    return len > 0.0f ? p * (1.0f / len) : p;
}

}  // namespace

Quat QuatFromMatrix(const Matrix3& tm) {
    // a[i][j] is the row-vector matrix. Under the left-hand rule it is, unchanged, the
    // column-vector rotation matrix c of the quaternion sought.
    const Point3 r0 = Normalised(tm.GetRow(0)), r1 = Normalised(tm.GetRow(1)),
                 r2 = Normalised(tm.GetRow(2));
    const double a[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}};
    auto c = [&a](int i, int j) { return a[i][j]; };
    // Each branch makes s four times the component it takes as 0.25 * s, and picks one that is
    // well away from zero, since the others are divided by s. The identity has trace 3, giving s =
    // 4 and w = 1; a half turn about x has trace -1 and diagonal 1, -1, -1, so the next branch
    // gives s = 4 and x = 1.
    const double trace = c(0, 0) + c(1, 1) + c(2, 2);
    double x, y, z, w;
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        w = 0.25 * s;
        x = (c(2, 1) - c(1, 2)) / s;
        y = (c(0, 2) - c(2, 0)) / s;
        z = (c(1, 0) - c(0, 1)) / s;
    } else if (c(0, 0) > c(1, 1) && c(0, 0) > c(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + c(0, 0) - c(1, 1) - c(2, 2));
        w = (c(2, 1) - c(1, 2)) / s;
        x = 0.25 * s;
        y = (c(0, 1) + c(1, 0)) / s;
        z = (c(0, 2) + c(2, 0)) / s;
    } else if (c(1, 1) > c(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + c(1, 1) - c(0, 0) - c(2, 2));
        w = (c(0, 2) - c(2, 0)) / s;
        x = (c(0, 1) + c(1, 0)) / s;
        y = 0.25 * s;
        z = (c(1, 2) + c(2, 1)) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + c(2, 2) - c(0, 0) - c(1, 1));
        w = (c(1, 0) - c(0, 1)) / s;
        x = (c(0, 2) + c(2, 0)) / s;
        y = (c(1, 2) + c(2, 1)) / s;
        z = 0.25 * s;
    }
    if (w < 0.0) {
        x = -x, y = -y, z = -z, w = -w;
    }
    return Quat(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                static_cast<float>(w));
}

Quat Slerp(const Quat& a, const Quat& b, double f) {
    double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double dot = a.x * bx + a.y * by + a.z * bz + a.w * bw;
    // A quaternion and its negation are the same rotation, so flipping b here selects the shorter
    // arc.
    if (dot < 0.0) {
        bx = -bx, by = -by, bz = -bz, bw = -bw, dot = -dot;
    }
    double wa = 1.0 - f, wb = f;
    // For nearly equal rotations sin(theta) nears zero and the division would lose precision, so
    // the linear weights stay. Their blend falls slightly short of unit length, which the
    // normalising below corrects.
    if (dot < 0.9995) {
        const double theta = std::acos(dot > 1.0 ? 1.0 : dot);
        const double s = std::sin(theta);
        wa = std::sin((1.0 - f) * theta) / s;
        wb = std::sin(f * theta) / s;
    }
    double x = wa * a.x + wb * bx, y = wa * a.y + wb * by, z = wa * a.z + wb * bz,
           w = wa * a.w + wb * bw;
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len > 0.0) {
        x /= len, y /= len, z /= len, w /= len;
    }
    return Quat(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                static_cast<float>(w));
}

}  // namespace ostra::standin
