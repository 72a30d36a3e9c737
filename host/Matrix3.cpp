/*
 * Carries points and directions through a 4x3 transform and chains transforms. The missing fourth
 * column counts as (0, 0, 0, 1), which is why only row 3 picks up a translation in the product.
 * SetRotate clears row 3, so a caller that wants both calls SetTranslate after it.
 */
#include "host/Matrix3.h"

Matrix3::Matrix3()
    : m{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}} {}

void Matrix3::SetRow(int i, const Point3& p) {
    if (i < 0 || i > 3) {
        return;
    }
    m[i][0] = p.x;
    m[i][1] = p.y;
    m[i][2] = p.z;
}

Point3 Matrix3::GetRow(int i) const {
    if (i < 0 || i > 3) {
        return Point3();
    }
    return Point3(m[i][0], m[i][1], m[i][2]);
}

void Matrix3::SetTranslate(const Point3& p) {
    SetRow(3, p);
}

void Matrix3::SetRotate(const Quat& q) {
    // For q = (0, 0, 0.7071, 0.7071), zz and zw are 0.5, so row 0 comes out as (0, -1, 0): x turns
    // to -y.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    SetRow(0, Point3(1.0f - 2.0f * (yy + zz), 2.0f * (xy - zw), 2.0f * (xz + yw)));
    SetRow(1, Point3(2.0f * (xy + zw), 1.0f - 2.0f * (xx + zz), 2.0f * (yz - xw)));
    SetRow(2, Point3(2.0f * (xz - yw), 2.0f * (yz + xw), 1.0f - 2.0f * (xx + yy)));
    SetRow(3, Point3());
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            float v = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
            // Only the translation row has an implied 1 in the fourth column, so only it adds b's
            // translation.
            if (i == 3) {
                v += b.m[3][j];
            }
            r.m[i][j] = v;
        }
    }
    return r;
}

Point3 Matrix3::PointTransform(const Point3& p) const {
    return VectorTransform(p) + GetRow(3);
}

Point3 Matrix3::VectorTransform(const Point3& v) const {
    return Point3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                  v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                  v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

bool Matrix3::operator==(const Matrix3& b) const {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Exact comparison without tolerance; a NaN element makes even a matrix and its own
            // copy unequal.
            if (m[i][j] != b.m[i][j]) {
                return false;
            }
        }
    }
    return true;
}
