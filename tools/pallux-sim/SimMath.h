// The few vector and rotation operations the simulated motion needs. Quaternions are unit
// Hamilton quaternions (x, y, z, w with w the scalar) rotating column vectors: a * b applies b
// first, then a.
#pragma once

#include <cmath>

namespace ostra::sim {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}

struct Quat {
    double x = 0, y = 0, z = 0, w = 1;
};

inline Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline Quat Conjugate(Quat q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// Rotation by angle (radians, counter-clockwise looking down the axis) about a unit axis.
inline Quat AxisAngle(Vec3 axis, double angle) {
    double s = std::sin(angle / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}
inline Quat RotX(double a) {
    return AxisAngle({1, 0, 0}, a);
}
inline Quat RotY(double a) {
    return AxisAngle({0, 1, 0}, a);
}
inline Quat RotZ(double a) {
    return AxisAngle({0, 0, 1}, a);
}

inline Vec3 Rotate(Quat q, Vec3 v) {
    Quat p{v.x, v.y, v.z, 0};
    Quat r = q * p * Conjugate(q);
    return {r.x, r.y, r.z};
}

constexpr double kPi = 3.14159265358979323846;
inline double Deg(double degrees) {
    return degrees * kPi / 180.0;
}

}  // namespace ostra::sim
