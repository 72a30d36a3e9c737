// Point3: a position or direction, three single-precision floats. A plain value, whose
// arithmetic (host/Point3.cpp) is compiled into whatever uses it, as Matrix3's is.
#pragma once

class Point3 {
public:
    float x, y, z;

    constexpr Point3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Point3(float px, float py, float pz) : x(px), y(py), z(pz) {}

    // Component-wise difference and sum, each component rounded to single precision.
    Point3 operator-(const Point3& b) const;
    Point3 operator+(const Point3& b) const;

    // Euclidean length: the sum of squares is rounded to single precision before the root.
    float Length() const;

    Point3 operator*(float f) const { return Point3(x * f, y * f, z * f); }
    bool operator==(const Point3& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const Point3& b) const { return !(*this == b); }
};
