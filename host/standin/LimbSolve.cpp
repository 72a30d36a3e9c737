#include "host/standin/LimbSolve.h"

#include <algorithm>
#include <cmath>

#include "host/Matrix3.h"
#include "host/standin/RotationMath.h"

namespace ostra::standin {

namespace {

struct V {
    double x, y, z;
};
V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
double Dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(V a) {
    return std::sqrt(Dot(a, a));
}
V Of(const Point3& p) {
    return {p.x, p.y, p.z};
}
Point3 ToPoint(V v) {
    return Point3(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// The part of v across the unit u, made unit; false when v lies (nearly) along u.
bool Across(V v, V u, V* out) {
    const V p = v - u * Dot(v, u);
    const double n = Length(p);
    if (n < 1e-6) {
        return false;
    }
    *out = p * (1.0 / n);
    return true;
}

// The world rotation whose local x and z axes are the given unit, perpendicular vectors.
Quat Frame(V x, V z) {
    Matrix3 m;
    m.SetRow(0, ToPoint(x));
    m.SetRow(1, ToPoint(Cross(z, x)));
    m.SetRow(2, ToPoint(z));
    return QuatFromMatrix(m);
}

}  // namespace

LimbPose SolveLimb(const Point3& start, const Quat& upper, float upperLength, float middleLength,
                   const Point3& target) {
    Matrix3 axes;
    axes.SetRotate(upper);
    const V along = Of(axes.GetRow(0)), side = Of(axes.GetRow(1)), hinge = Of(axes.GetRow(2));
    const double a = upperLength, b = middleLength;
    const V A = Of(start);
    const V toTarget = Of(target) - A;
    const double d = Length(toTarget);
    // Towards the target; a target on the start itself leaves the bone's direction.
    const V u = d > 1e-9 ? toTarget * (1.0 / d) : along;

    // The hinge axis, tilted only as far as the plane must to hold the target.
    V n;
    if (!Across(hinge, u, &n) && !Across(side, u, &n) && !Across(along, u, &n)) {
        n = hinge;
    }
    const V w = Cross(n, u);  // the side the middle joint goes to

    const double reach = std::min(std::max(d, std::fabs(a - b)), a + b);
    double c = a > 0.0 && reach > 0.0 ? (a * a + reach * reach - b * b) / (2.0 * a * reach) : 1.0;
    c = std::min(1.0, std::max(-1.0, c));
    const double s = std::sqrt(1.0 - c * c);
    const V joint = A + (u * c + w * s) * a;
    const V end = A + u * reach;

    LimbPose pose;
    const V upperAlong = a > 0.0 ? (joint - A) * (1.0 / a) : u;
    const V middleAlong = b > 0.0 ? (end - joint) * (1.0 / b) : u;
    pose.upper = Frame(upperAlong, n);
    pose.middle = Frame(middleAlong, n);
    pose.end = reach == d ? target : ToPoint(end);
    return pose;
}

}  // namespace ostra::standin
