// The host value types: the row-vector convention, SetRotate's left-hand rule and product order.
#include <gtest/gtest.h>

#include <cmath>

#include "host/Matrix3.h"
#include "host/standin/RotationMath.h"

namespace {

constexpr float kHalf = 0.707106781f;

void ExpectNear(const Point3& a, const Point3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(HostMath, PointSumDifferenceAndLength) {
    const Point3 a(1.0f, 2.0f, 3.0f), b(4.0f, 6.0f, 3.0f);
    EXPECT_EQ(b - a, Point3(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(a + b, Point3(5.0f, 8.0f, 6.0f));
    EXPECT_EQ((b - a).Length(), 5.0f);
}

struct RotateCase {
    Quat q;
    Point3 in, out;
};

// Left-hand rule: (axis sin(a/2), cos(a/2)) turns by a clockwise looking down the axis.
TEST(HostMath, SetRotateTurnsRowVectorsByTheLeftHandRule) {
    const RotateCase cases[] = {
        {Quat(0.0f, 0.0f, kHalf, kHalf), Point3(1, 0, 0), Point3(0, -1, 0)},  // +90 about z
        {Quat(kHalf, 0.0f, 0.0f, kHalf), Point3(0, 1, 0), Point3(0, 0, -1)},  // +90 about x
        {Quat(0.0f, kHalf, 0.0f, kHalf), Point3(0, 0, 1), Point3(-1, 0, 0)},  // +90 about y
        {Quat(0.0f, 0.0f, 1.0f, 0.0f), Point3(1, 2, 3), Point3(-1, -2, 3)},   // 180 about z
        {Quat(), Point3(1, 2, 3), Point3(1, 2, 3)},
    };
    for (const RotateCase& c : cases) {
        Matrix3 m;
        // Starts from a non-zero translation, so a SetRotate that left row 3 alone would put the
        // results off by 9 on each axis.
        m.SetTranslate(Point3(9, 9, 9));
        m.SetRotate(c.q);
        ExpectNear(m.PointTransform(c.in), c.out);  // SetRotate clears the translation
        // The vector path must agree with the matrix path, since callers may use either for the
        // same rotation.
        ExpectNear(ostra::standin::RotateVector(c.q, c.in), c.out);
    }
}

// p * SetRotate(q) is q* p q, for any unit q (Hamilton products written out here).
TEST(HostMath, SetRotateIsTheConjugateRotation) {
    struct Q {
        double x, y, z, w;
    };
    auto mul = [](Q a, Q b) {
        return Q{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                 a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                 a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                 a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    };
    // All three have length 1, for example 0.01 + 0.49 + 0.49 + 0.01 = 1. The conjugate undoes a
    // rotation only at unit length.
    const Quat qs[] = {Quat(0.5f, -0.5f, 0.5f, 0.5f), Quat(0.1f, 0.7f, -0.7f, 0.1f),
                       Quat(0.0f, 0.6f, 0.8f, 0.0f)};
    for (const Quat& q : qs) {
        const Q a{q.x, q.y, q.z, q.w}, conj{-q.x, -q.y, -q.z, q.w};
        // The vector goes in as a quaternion with w 0, and the rotated vector is read from x, y
        // and z.
        const Q r = mul(mul(conj, Q{3, -2, 5, 0}), a);
        Matrix3 m;
        m.SetRotate(q);
        ExpectNear(
            m.VectorTransform(Point3(3, -2, 5)),
            Point3(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)),
            1e-5f);
    }
}

TEST(HostMath, ProductAppliesTheLeftOperandFirst) {
    Matrix3 rotate;
    rotate.SetRotate(Quat(0.0f, 0.0f, kHalf, kHalf));
    Matrix3 move;
    move.SetTranslate(Point3(10, 0, 0));
    // Rotate then move: (1,0,0) -> (0,-1,0) -> (10,-1,0); move then rotate: -> (11,0,0) ->
    // (0,-11,0).
    ExpectNear((rotate * move).PointTransform(Point3(1, 0, 0)), Point3(10, -1, 0));
    ExpectNear((move * rotate).PointTransform(Point3(1, 0, 0)), Point3(0, -11, 0));
}

TEST(HostMath, SetTranslateKeepsRotationAndSetRowIgnoresBadIndices) {
    Matrix3 m;
    m.SetRotate(Quat(0.0f, 0.0f, 1.0f, 0.0f));
    m.SetTranslate(Point3(1, 2, 3));
    EXPECT_EQ(m.GetRow(0), Point3(-1, 0, 0));
    EXPECT_EQ(m.GetTranslate(), Point3(1, 2, 3));
    const Matrix3 before = m;
    // Rows run from 0 to 3, so 4 and -1 lie just past either end.
    m.SetRow(4, Point3(7, 7, 7));
    m.SetRow(-1, Point3(7, 7, 7));
    EXPECT_EQ(m, before);
    EXPECT_EQ(m.GetRow(4), Point3());
}

TEST(HostMath, QuatFromMatrixRecoversTheRotationWithoutScale) {
    const Quat cases[] = {Quat(0.0f, 0.0f, kHalf, kHalf), Quat(0.5f, 0.5f, 0.5f, 0.5f),
                          Quat(0.0f, 1.0f, 0.0f, 0.0f), Quat(-0.5f, 0.5f, 0.5f, 0.5f)};
    for (const Quat& q : cases) {
        Matrix3 m;
        m.SetRotate(q);
        Matrix3 scale;
        // The scale is the left operand, so it multiplies the rotation's rows by 2, 3 and 4. The
        // rows must be brought back to length 1 one by one, as a single common factor would not
        // do.
        scale.SetRow(0, Point3(2, 0, 0));
        scale.SetRow(1, Point3(0, 3, 0));
        scale.SetRow(2, Point3(0, 0, 4));
        const Quat r = ostra::standin::QuatFromMatrix(scale * m);
        // q and -q are the same rotation, so the recovered sign is free. A negative dot product
        // flips the expected value before comparing.
        const float sign = (r.w * q.w + r.x * q.x + r.y * q.y + r.z * q.z) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(r.x, sign * q.x, 1e-5f);
        EXPECT_NEAR(r.y, sign * q.y, 1e-5f);
        EXPECT_NEAR(r.z, sign * q.z, 1e-5f);
        EXPECT_NEAR(r.w, sign * q.w, 1e-5f);
    }
}

}  // namespace
