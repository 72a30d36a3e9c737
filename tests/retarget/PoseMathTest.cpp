// Converting pose records into scene space, root placement and the rotation composition.
#include <gtest/gtest.h>

#include "RetargetFixture.h"
#include "retarget/BoneModel.h"
#include "retarget/PoseMath.h"

using namespace ostra::retarget;

namespace {

struct ConvertCase {
    int isHalden;
    int sense;
    sRigidBodySample record;
    Point3 P;
    Quat S;
};

constexpr int kUnknown = PalluxRotationSenseUnknown;
constexpr int kRight = PalluxRotationSenseRightHand;
constexpr int kLeft = PalluxRotationSenseLeftHand;

// Left-hand and unknown: S = (-qz, -qx, qw, -qy) after Halden's sign changes, exactly; a
// right-hand server's rotation: its conjugate, (qz, qx, qw, qy).
TEST(PoseMath, ConvertPoseRecordPerServerAndSense) {
    const sRigidBodySample turned = Record(1, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.9f);
    const ConvertCase cases[] = {
        {0, kUnknown, Record(1, 10, 20, 30), Point3(-1, 3, 2), Quat(0, 0, 1, 0)},
        {1, kUnknown, Record(1, 10, 20, 30), Point3(1, -3, 2), Quat(0, 0, 1, 0)},
        {7, kUnknown, Record(1, 10, 20, 30), Point3(1, -3, 2), Quat(0, 0, 1, 0)},  // Halden
        {0, kRight, Record(1, 10, 20, 30), Point3(-1, 3, 2), Quat(0, 0, 1, 0)},
        {1, kLeft, Record(1, 10, 20, 30), Point3(1, -3, 2), Quat(0, 0, 1, 0)},
        {0, kUnknown, turned, Point3(), Quat(-0.3f, -0.1f, 0.9f, -0.2f)},
        {0, kLeft, turned, Point3(), Quat(-0.3f, -0.1f, 0.9f, -0.2f)},
        {0, kRight, turned, Point3(), Quat(0.3f, 0.1f, 0.9f, 0.2f)},
        {1, kUnknown, turned, Point3(), Quat(0.3f, 0.1f, 0.9f, -0.2f)},
        {1, kLeft, turned, Point3(), Quat(0.3f, 0.1f, 0.9f, -0.2f)},
        {1, kRight, turned, Point3(), Quat(-0.3f, -0.1f, 0.9f, 0.2f)},
        {0, 9, turned, Point3(), Quat(-0.3f, -0.1f, 0.9f, -0.2f)},  // not a sense: as written
    };
    for (const ConvertCase& c : cases) {
        const ScenePose pose = ConvertPoseRecord(c.record, c.isHalden, c.sense);
        EXPECT_EQ(pose.P, c.P) << c.isHalden << " " << c.sense;  // zero signs compare equal
        EXPECT_EQ(pose.S, c.S) << c.isHalden << " " << c.sense;
    }
    // Each position component is the float product with 0.1f, in every sense.
    for (int sense : {kUnknown, kRight, kLeft}) {
        const ScenePose odd = ConvertPoseRecord(Record(1, 3.0f, 7.0f, 11.0f), 0, sense);
        EXPECT_EQ(odd.P, Point3(-3.0f * 0.1f, 11.0f * 0.1f, 7.0f * 0.1f));
    }
}

struct PlaceCase {
    int isHalden;
    Point3 P;
    float scaleXY, scaleZ;
    int ox, oy, oz;
    Point3 expected;
};

TEST(PoseMath, PlaceRootPositionScalesThenOffsets) {
    const PlaceCase cases[] = {
        {1, Point3(1, -3, 2), 1, 1, 0, 0, 0, Point3(1000, -3000, 2000)},
        {0, Point3(1, -3, 2), 1, 1, 0, 0, 0, Point3(1, -3, 2)},
        {0, Point3(10, 20, 30), 0.5f, 2, 0, 0, 0, Point3(5, 10, 60)},
        {0, Point3(10, 20, 30), 0, 1, 5, 7, -3, Point3(5, 7, 27)},
        {1, Point3(1, 2, 3), 0.5f, 0, 1, 1, 1, Point3(501, 1001, 1)},
    };
    for (const PlaceCase& c : cases) {
        EXPECT_EQ(PlaceRootPosition(c.P, c.isHalden, c.scaleXY, c.scaleZ, c.ox, c.oy, c.oz),
                  c.expected);
    }
    // The Halden root of the streamed (10, 20, 30).
    const ScenePose root = ConvertPoseRecord(Record(1, 10, 20, 30), 1, kUnknown);
    EXPECT_EQ(PlaceRootPosition(root.P, 1, 1, 1, 0, 0, 0), Point3(1000, -3000, 2000));
}

TEST(PoseMath, ComposeQuatIsTheCalibrationTimesTheStreamedRotation) {
    // The identity leaves every calibration row exactly as it is.
    for (int t = 0; t < kBoneCount; ++t) {
        EXPECT_EQ(ComposeQuat(Quat(0, 0, 0, 1), CalibRotations[t]), CalibRotations[t]) << t;
        EXPECT_EQ(ComposeQuat(Quat(0, 0, 0, 1), ResetRotations[t]), ResetRotations[t]) << t;
    }
    // A streamed identity converts to (0, 0, 1, 0), which gives (c.y, -c.x, c.w, -c.z).
    const Quat c = CalibRotations[BoneLHand];
    EXPECT_EQ(ComposeQuat(Quat(0, 0, 1, 0), c), Quat(c.y, -c.x, c.w, -c.z));
    // Order: c on the left. 90 degrees about x composed with 90 about z.
    const float a = 0.707106781f;
    const Quat r = ComposeQuat(Quat(a, 0, 0, a), Quat(0, 0, a, a));
    EXPECT_NEAR(r.x, 0.5f, 1e-6f);
    EXPECT_NEAR(r.y, 0.5f, 1e-6f);
    EXPECT_NEAR(r.z, 0.5f, 1e-6f);
    EXPECT_NEAR(r.w, 0.5f, 1e-6f);
    // Nothing is normalised.
    EXPECT_EQ(ComposeQuat(Quat(0, 0, 0, 2), Quat(0, 0, 0, 3)), Quat(0, 0, 0, 6));
}

}  // namespace
