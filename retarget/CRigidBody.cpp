/*
 * Turns one streamed record into the transform of one node. AttachNode must succeed before
 * ApplyPose has an effect, and both overloads end in the same conversion and matrix product.
 * Scale, offsets and rotation sense are read at each application, so a change shows from the next
 * pose on.
 */
#include "retarget/CRigidBody.h"

#include "retarget/PoseMath.h"
#include "retarget/PoseTable.h"

CRigidBody::CRigidBody()
    : bAttached(false),
      PoseIndex(0),
      OffsetX(0),
      OffsetY(0),
      OffsetZ(0),
      ScaleXY(1.0f),
      ScaleZ(1.0f),
      RestTransform(),
      Node(nullptr) {}

CRigidBody::~CRigidBody() = default;

int CRigidBody::AttachNode(int poseIndex, ISceneNode* node) {
    bAttached = false;
    Node = nullptr;
    if (!node) {
        return 0;
    }
    PoseIndex = poseIndex;
    RestTransform = node->GetNodeTransform(0);
    // With the rest translation cleared, T alone decides the position; otherwise R would turn the
    // old position and add it to P.
    RestTransform.SetRow(3, Point3(0.0f, 0.0f, 0.0f));
    Node = node;
    bAttached = true;
    return 1;
}

void CRigidBody::ApplyPose(int isHalden, TimeTicks t, int keyFlag) {
    sRigidBodySample entry;
    if (bAttached && Node && PoseTable.CopyEntries(PoseIndex, 1, &entry)) {
        // The copied entry keeps its table index in PoseRecords, so the overload's lookup by
        // PoseIndex finds it.
        ApplyPose(isHalden, ostra::retarget::PoseRecords{&entry, PoseIndex, 1}, t, keyFlag);
    }
}

void CRigidBody::ApplyPose(int isHalden, const ostra::retarget::PoseRecords& pose, TimeTicks t,
                           int /*keyFlag*/) {
    const sRigidBodySample* entry = pose.Block(PoseIndex, 1);
    if (!bAttached || !Node || !entry) {
        return;
    }
    const ostra::retarget::ScenePose scene = ConvertPoseRecord(*entry, isHalden, rotationSense_);
    const Point3 P =
        PlaceRootPosition(scene.P, isHalden, ScaleXY, ScaleZ, OffsetX, OffsetY, OffsetZ);
    Matrix3 T;
    T.SetTranslate(P);
    Matrix3 R;
    R.SetRotate(scene.S);
    const Matrix3 M = RestTransform * (R * T);
    Node->SetNodeTransform(t, M);
}

void CRigidBody::ResetPose(TimeTicks t) {
    if (Node) {
        Node->SetNodeTransform(t, RestTransform);
    }
}

void CRigidBody::SetOffset(int axis, int value) {
    switch (axis) {
        case 1:
            OffsetX = value;
            break;
        case 2:
            OffsetY = value;
            break;
        case 3:
            OffsetZ = value;
            break;
        default:
            break;
    }
}
