/*
 * Component-wise sums and Euclidean length in single precision, leaving both operands of a sum or
 * difference unchanged.
 */
#include "host/Point3.h"

#include <cmath>

Point3 Point3::operator-(const Point3& b) const {
    return Point3(x - b.x, y - b.y, z - b.z);
}

Point3 Point3::operator+(const Point3& b) const {
    return Point3(x + b.x, y + b.y, z + b.z);
}

float Point3::Length() const {
    const float sum = x * x + y * y + z * z;
    return std::sqrt(sum);
}
