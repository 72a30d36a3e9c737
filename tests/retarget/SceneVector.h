// Vector arithmetic in double precision for checking scene positions and directions.
#pragma once

#include <cmath>

#include "host/Point3.h"

namespace scenevec {

struct V {
    double x = 0, y = 0, z = 0;
};
inline V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V operator*(V a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline double Dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V Cross(V a, V b) {
    // Follows the right-hand rule: x cross y gives +z, and swapping the arguments flips the sign.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(V a) {
    return std::sqrt(Dot(a, a));
}
// Converts a host point before the arithmetic, so that differences and products of positions are
// worked out in double.
inline V Of(const Point3& p) {
    return {p.x, p.y, p.z};
}

}  // namespace scenevec
