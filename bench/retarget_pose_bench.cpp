// The pose table's cost on the data thread, and one preview tick's cost per figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/standin/Scene.h"
#include "retarget/CRigidBody.h"
#include "retarget/CSkeleton.h"
#include "retarget/PoseTable.h"
#include "retarget/ServerTypes.h"

namespace {

// The index shifts position and qx so that records differ: i = 3 gives x 30, y 903 and qx 0.03.
// The quaternion is only roughly of unit length.
sRigidBodySample Segment(int id, int i) {
    sRigidBodySample r{};
    r.id = id;
    r.x = 10.0f * i, r.y = 900.0f + i, r.z = 30.0f;
    r.qx = 0.01f * i, r.qy = 0.1f, r.qz = 0.2f, r.qw = 0.97f;
    return r;
}

// Ten skeletons and ten rigid bodies: every figure slot in use.
void BM_LoadPoseFromFrame(benchmark::State& state) {
    // The benchmark argument doubles as a flag: non-zero gives 21 segments per skeleton, zero
    // gives 26.
    const int isHalden = static_cast<int>(state.range(0));
    const int segments = isHalden ? 21 : 26;
    std::unique_ptr<sFrameOfMocapData> frame(new sFrameOfMocapData());
    // Sized once up front because the frame's skeletons point into this buffer; growing it later
    // would leave those pointers dangling. With 21 segments, skeleton 2 starts at element 42.
    std::vector<sRigidBodySample> storage(static_cast<size_t>(10 * segments));
    for (int s = 0; s < 10; ++s) {
        for (int i = 0; i < segments; ++i) {
            storage[static_cast<size_t>(s * segments + i)] = Segment(i + 1, i);
        }
        frame->skeletons[s] = sSkeletonSample{s, segments, storage.data() + s * segments};
    }
    frame->skeletonCount = 10;
    for (int i = 0; i < 10; ++i) {
        frame->rigidBodies[i] = Segment(100 + i, i);
    }
    frame->rigidBodyCount = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadPoseFromFrame(isHalden, frame.get()));
    }
}
BENCHMARK(BM_LoadPoseFromFrame)->Arg(ServerHalden)->Arg(ServerOstra);

void BM_SkeletonApplyPose(benchmark::State& state) {
    const int isHalden = static_cast<int>(state.range(0));
    ostra::standin::Scene& scene = ostra::standin::TheScene();
    scene.Reset();
    CSkeleton skeleton;
    skeleton.AttachBiped(SkeletonWithToes, 0, scene.CreateBiped("Bench")->Root());
    std::vector<sRigidBodySample> block;
    for (int i = 0; i < 26; ++i) {
        // Ids wrap after 21 while the pose keeps following i: record 20 has id 21, record 21 has
        // id 1 again but x 210.
        block.push_back(Segment(i % 21 + 1, i));
    }
    // Loaded once, outside the loop, so the timing covers ApplyPose alone, repeated on an
    // unchanged pose.
    LoadPoseFromRecords(isHalden, 26, block.data());
    for (auto _ : state) {
        skeleton.ApplyPose(isHalden, 0, 0);
    }
    scene.Reset();
}
BENCHMARK(BM_SkeletonApplyPose)->Arg(ServerHalden)->Arg(ServerOstra);

void BM_RigidBodyApplyPose(benchmark::State& state) {
    ostra::standin::Scene& scene = ostra::standin::TheScene();
    scene.Reset();
    CRigidBody body;
    // Position 0 is where the single record loaded below lands; its id is 1.
    body.AttachNode(0, scene.CreateNode("Bench"));
    const sRigidBodySample record = Segment(1, 3);
    LoadPoseFromRecords(ServerOstra, 1, &record);
    for (auto _ : state) {
        body.ApplyPose(ServerOstra, 0, 0);
    }
    scene.Reset();
}
BENCHMARK(BM_RigidBodyApplyPose);

}  // namespace
