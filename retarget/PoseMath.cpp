#include "retarget/PoseMath.h"

namespace {
// Streamed positions to scene units. Halden's root and rigid-body positions take the further
// factor; its other bone positions only give directions, so they never do.
constexpr float kUnit = 0.1f;
constexpr float kHaldenRoot = 1000.0f;
}  // namespace

Quat ComposeQuat(const Quat& s, const Quat& c) {
    Quat r;
    r.x = s.w * c.x + s.x * c.w + s.z * c.y - s.y * c.z;
    r.y = s.w * c.y + s.y * c.w + s.x * c.z - s.z * c.x;
    r.z = s.w * c.z + s.z * c.w + s.y * c.x - s.x * c.y;
    r.w = s.w * c.w - s.x * c.x - s.y * c.y - s.z * c.z;
    return r;
}

ostra::retarget::ScenePose ConvertPoseRecord(const sRigidBodySample& record, int isHalden,
                                             int sense) {
    float x = record.x, y = record.y, z = record.z;
    float qx = record.qx, qy = record.qy, qz = record.qz, qw = record.qw;
    if (isHalden) {
        x = -x;
        z = -z;
        qx = -qx;
        qz = -qz;
    }
    ostra::retarget::ScenePose pose;
    pose.P.x = -x * kUnit;
    pose.P.y = z * kUnit;
    pose.P.z = y * kUnit;
    // The rotation carried into scene axes, after the fixed half turn about z that the
    // calibration rows expect. The host turns by the left-hand rule: a server that does too
    // gives it as it stands; a right-hand server's rotation goes to the host conjugated.
    if (sense == PalluxRotationSenseRightHand) {
        pose.S = Quat(qz, qx, qw, qy);
    } else {
        pose.S = Quat(-qz, -qx, qw, -qy);
    }
    return pose;
}

Point3 PlaceRootPosition(Point3 P, int isHalden, float scaleXY, float scaleZ, int offsetX,
                         int offsetY, int offsetZ) {
    if (isHalden) {
        P.x = P.x * kHaldenRoot;
        P.y = P.y * kHaldenRoot;
        P.z = P.z * kHaldenRoot;
    }
    P.x = P.x * scaleXY;
    P.y = P.y * scaleXY;
    P.z = P.z * scaleZ;
    P.x = P.x + static_cast<float>(offsetX);
    P.y = P.y + static_cast<float>(offsetY);
    P.z = P.z + static_cast<float>(offsetZ);
    return P;
}
