// CRigidBody: drives one scene node with one PoseTable entry (a tracked rigid body or any one
// skeleton segment), relative to the node's rest rotation and scale.
#pragma once

#include "client/RotationSense.h"
#include "host/HostTime.h"
#include "host/Matrix3.h"
#include "host/SceneNode.h"
#include "retarget/PoseRecords.h"

class CRigidBody {
public:
    CRigidBody();
    virtual ~CRigidBody();
    CRigidBody(const CRigidBody&) = delete;
    CRigidBody& operator=(const CRigidBody&) = delete;

    // Remembers the node and its transform at time 0 without translation. 0 without a node.
    int AttachNode(int poseIndex, ISceneNode* node);
    // Sets the node's transform at t to RestTransform * (R * T): rest rotation and scale, then
    // the streamed rotation, then the placed position. keyFlag is not used: keys come from the
    // host's animate mode.
    void ApplyPose(int isHalden, TimeTicks t, int keyFlag);
    // The same from entry PoseIndex of `pose` (PoseTable's entry is copied out and applied this
    // way); nothing when `pose` does not hold that entry.
    void ApplyPose(int isHalden, const ostra::retarget::PoseRecords& pose, TimeTicks t,
                   int keyFlag);
    // Sets the node's transform at t to RestTransform, attached or not.
    void ResetPose(TimeTicks t);
    // Axis 1 sets OffsetX, 2 OffsetY, 3 OffsetZ; others are ignored.
    void SetOffset(int axis, int value);
    // The rotation sense of the server (ePalluxRotationSense) that the streamed rotations are
    // read in from the next application on; unknown at first, read as the left-hand rule.
    // [main thread]
    void SetRotationSense(int sense) { rotationSense_ = sense; }
    int RotationSense() const { return rotationSense_; }

    bool bAttached;
    int PoseIndex;
    int OffsetX, OffsetY, OffsetZ;
    float ScaleXY, ScaleZ;
    Matrix3 RestTransform;  // meaningful once attached
    ISceneNode* Node;

private:
    int rotationSense_ = PalluxRotationSenseUnknown;
};
