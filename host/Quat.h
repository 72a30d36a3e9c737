// Quat: a rotation quaternion stored x, y, z, w, w being the scalar part. Values are kept as
// given; nothing here normalises them.
//
// Rotations in the host's programming interface follow the left-hand rule: (axis sin(a/2),
// cos(a/2)) turns by a clockwise looking down the axis, the opposite way to the right-hand
// rule of the host's user interface.
#pragma once

class Quat {
public:
    float x, y, z, w;

    // The identity rotation.
    constexpr Quat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quat(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}

    bool operator==(const Quat& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
    bool operator!=(const Quat& b) const { return !(*this == b); }
};
