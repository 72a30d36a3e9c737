// Driving a scene node with one pose record relative to its rest transform.
#include "RetargetFixture.h"
#include "retarget/CRigidBody.h"

namespace ostra::retarget {
namespace {

using RigidBody = RetargetTest;

// Attaches a rigid body to a scene node, loads one or two pose records and checks the transform
// the node ends up with. The expected result is built in a fixed order: the node's rest rotation
// and scale, the streamed rotation, then the converted position with its scale and offsets.
// Records come either from the shared pose table or from a block passed straight to ApplyPose, and
// an index outside its source must leave the node where it was.
Matrix3 Translation(float x, float y, float z) {
    Matrix3 m;
    m.SetTranslate(Point3(x, y, z));
    return m;
}

TEST_F(RigidBody, AttachKeepsTheRestRotationAndScaleWithoutTranslation) {
    ostra::standin::Node* box = scene.CreateNode("Box");
    box->SetNodeTransform(0, Translation(5, 6, 7));
    CRigidBody body;
    EXPECT_EQ(body.AttachNode(3, nullptr), 0);
    EXPECT_FALSE(body.bAttached);
    ASSERT_EQ(body.AttachNode(3, box), 1);
    EXPECT_TRUE(body.bAttached);
    EXPECT_EQ(body.PoseIndex, 3);
    EXPECT_EQ(body.RestTransform, Matrix3::Identity());
    // The rest transform has lost the (5, 6, 7) it was attached with, so resetting moves the node
    // to the origin.
    body.ResetPose(0);
    EXPECT_EQ(box->WorldPosition(0), Point3(0, 0, 0));

    // A body that was never attached has no node; both calls must simply return.
    CRigidBody never;
    never.ResetPose(0);
    never.ApplyPose(ServerOstra, 0, 0);
}

TEST_F(RigidBody, StreamedRecordPlacesTheNodePerServer) {
    struct Case {
        int isHalden;
        Point3 position;
    };
    const sRigidBodySample record = Record(7, 100, 200, 300);
    // Ostra's millimetres are divided by 10 and Halden's metres multiplied by 100. Ostra's (x, y,
    // z) becomes (-x, z, y) and Halden's (x, -z, y), so y = 200 gives a height of 20 or 20000.
    for (const Case& c : {Case{ServerOstra, Point3(-10, 30, 20)},
                          Case{ServerHalden, Point3(10000, -30000, 20000)}}) {
        scene.Reset();
        ostra::standin::Node* box = scene.CreateNode("Box");
        CRigidBody body;
        ASSERT_EQ(body.AttachNode(0, box), 1);
        LoadPoseFromRecords(c.isHalden, 1, &record);
        body.ApplyPose(c.isHalden, 0, 0);
        const Matrix3 tm = box->GetNodeTransform(0);
        EXPECT_EQ(tm.GetTranslate(), c.position) << c.isHalden;
        // Turned by S = (0, 0, 1, 0): half a turn about z.
        EXPECT_EQ(tm.GetRow(0), Point3(-1, 0, 0));
        EXPECT_EQ(tm.GetRow(1), Point3(0, -1, 0));
        EXPECT_EQ(tm.GetRow(2), Point3(0, 0, 1));
    }
}

TEST_F(RigidBody, RestRotationAndScaleComeFirstThenTheStreamedRotationThenThePosition) {
    ostra::standin::Node* box = scene.CreateNode("Box");
    Matrix3 rest;  // scale 2, then a quarter turn about x (left-hand rule: y turns to -z)
    rest.SetRotate(Quat(0.70710678f, 0, 0, 0.70710678f));
    Matrix3 scale;
    scale.SetRow(0, Point3(2, 0, 0));
    scale.SetRow(1, Point3(0, 2, 0));
    scale.SetRow(2, Point3(0, 0, 2));
    // Transforms apply left to right to row vectors. The final (1, 1, 1) must be dropped on
    // attach; if kept, the point below would end at (-11, 29, 19).
    box->SetNodeTransform(0, scale * rest * Translation(1, 1, 1));
    CRigidBody body;
    ASSERT_EQ(body.AttachNode(0, box), 1);
    const sRigidBodySample record = Record(7, 100, 200, 300);
    LoadPoseFromRecords(ServerOstra, 1, &record);
    body.ApplyPose(ServerOstra, 0, 0);
    // (0, 1, 0) -> scaled (0, 2, 0) -> quarter turn about x (0, 0, -2) -> half turn about z
    // (0, 0, -2) -> moved to (-10, 30, 18).
    const Point3 p = box->GetNodeTransform(0).PointTransform(Point3(0, 1, 0));
    EXPECT_NEAR((p - Point3(-10, 30, 18)).Length(), 0.0f, 1e-5f);
}

TEST_F(RigidBody, ScalesOffsetsAndIndexBounds) {
    ostra::standin::Node* box = scene.CreateNode("Box");
    CRigidBody body;
    ASSERT_EQ(body.AttachNode(0, box), 1);
    // Zero removes the streamed x and y but not the height, and offsets are added after scaling,
    // so 5 and 7 survive. Offset index 1 is x, 2 is y, and 0 is ignored.
    body.ScaleXY = 0.0f;
    body.SetOffset(1, 5);
    body.SetOffset(2, 7);
    body.SetOffset(0, 99);
    const sRigidBodySample records[] = {Record(1, 100, 200, 300), Record(2, 400, 500, 600)};
    LoadPoseFromRecords(ServerOstra, 2, records);
    body.ApplyPose(ServerOstra, 0, 0);
    EXPECT_EQ(box->WorldPosition(0), Point3(5, 7, 20));
    body.PoseIndex = 1;
    body.ApplyPose(ServerOstra, 0, 0);
    EXPECT_EQ(box->WorldPosition(0), Point3(5, 7, 50));

    for (int index : {2, -1}) {  // the count, and below 0: nothing changes
        body.PoseIndex = index;
        body.ApplyPose(ServerOstra, 0, 0);
        EXPECT_EQ(box->WorldPosition(0), Point3(5, 7, 50)) << index;
    }

    // Records handed over (the key pass) answer for their own entries only: here 7 and 8.
    const PoseRecords pose{records, 7, 2};
    // Index 0 would be valid as a plain array position and would move the node to height 20, so
    // this also shows that indices count from the block's first entry, 7.
    for (int index : {6, 9, -1, 0}) {
        body.PoseIndex = index;
        body.ApplyPose(ServerOstra, pose, 0, 0);
        EXPECT_EQ(box->WorldPosition(0), Point3(5, 7, 50)) << index;
    }
    body.PoseIndex = 7;
    body.ApplyPose(ServerOstra, pose, 0, 0);
    EXPECT_EQ(box->WorldPosition(0), Point3(5, 7, 20));
    body.PoseIndex = 8;
    body.ApplyPose(ServerOstra, pose, 0, 0);
    EXPECT_EQ(box->WorldPosition(0), Point3(5, 7, 50));
}

TEST_F(RigidBody, KeyFlagLeavesKeysToTheAnimateMode) {
    ostra::standin::Node* box = scene.CreateNode("Box");
    CRigidBody body;
    ASSERT_EQ(body.AttachNode(0, box), 1);
    const sRigidBodySample record = Record(1, 100, 200, 300, 0.1f, 0.2f, 0.3f, 0.9f);
    LoadPoseFromRecords(ServerOstra, 1, &record);
    body.ApplyPose(ServerOstra, 96, 0);
    const Matrix3 unkeyed = box->GetNodeTransform(96);
    // With animate mode off, even a set key flag creates no key and gives the same transform.
    body.ApplyPose(ServerOstra, 96, 1);
    EXPECT_EQ(box->GetNodeTransform(96), unkeyed);
    EXPECT_TRUE(box->Keys().empty());

    AnimateOn();
    body.ApplyPose(ServerOstra, 96, 0);
    // Switched off before the checks, since a failing ASSERT returns from the test at once and
    // would leave it on.
    AnimateOff();
    ASSERT_EQ(box->Keys().size(), 1u);
    EXPECT_EQ(box->Keys()[0].time, 96);
}

}  // namespace
}  // namespace ostra::retarget
