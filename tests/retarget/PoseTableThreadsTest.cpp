// The data thread fills the pose table while the user-interface thread applies it to figures;
// a key pass hands its recorded frame to the figure past the table, so live frames cannot
// come between.
#include <atomic>
#include <thread>

#include "RetargetFixture.h"
#include "retarget/CRigidBody.h"

using namespace ostra::retarget;

namespace {

// Runs a writer thread that keeps loading stamped frames while the main thread copies the table
// and applies it to a figure and a rigid body. Each frame has a single number in all its fields,
// so a copy that mixes two frames is detected. The main thread then holds the table, checks that
// recorded entries survive further live loads, releases it and checks that live frames return.
constexpr int kSegments = 26;
constexpr int kBodies = 4;
constexpr int kEntries = kSegments + kBodies;

// Every field of every record of frame f carries f, so a torn entry or block shows.
void Stamp(sRigidBodySample& r, int f) {
    const float v = static_cast<float>(f);
    r = Record(f, v, v, v, v, v, v, v);
}

bool WholeBlock(const sRigidBodySample* block, int n) {
    for (int i = 0; i < n; ++i) {
        const sRigidBodySample& r = block[i];
        const float v = static_cast<float>(block[0].id);
        if (r.id != block[0].id || r.x != v || r.y != v || r.z != v || r.qx != v || r.qy != v ||
            r.qz != v || r.qw != v) {
            return false;
        }
    }
    return true;
}

using PoseTableThreads = RetargetTest;

TEST_F(PoseTableThreads, ReadersSeeWholeFramesWhileTheDataThreadFills) {
    AttachedDancer d = AttachDancer(scene, "Dancer", SkeletonWithToes);
    ostra::standin::Node* box = scene.CreateNode("Box");
    CRigidBody body;
    ASSERT_EQ(body.AttachNode(kSegments, box), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread data([&] {
        auto frame = NewFrame();
        std::vector<sRigidBodySample> segments(kSegments);
        frame->skeletonCount = 1;
        frame->skeletons[0].rigidBodyCount = kSegments;
        frame->skeletons[0].rigidBodies = segments.data();
        frame->rigidBodyCount = kBodies;
        for (int f = 1; !stop.load() && f < 10000000; ++f) {
            for (sRigidBodySample& s : segments) {
                Stamp(s, f);
            }
            for (int i = 0; i < kBodies; ++i) {
                Stamp(frame->rigidBodies[i], f);
            }
            LoadPoseFromFrame(ServerOstra, frame.get());
            written.store(f);
        }
    });

    sRigidBodySample block[kEntries];
    int torn = 0;
    for (int i = 0; i < 300 || written.load() < 200; ++i) {
        if (PoseTable.CopyEntries(0, kEntries, block) && !WholeBlock(block, kEntries)) {
            ++torn;
        }
        d.skeleton->ApplyPose(ServerOstra, 0, 0);
        body.ApplyPose(ServerOstra, 0, 0);
    }

    // A key pass: the recorded frame goes to the figure while live frames keep coming, and
    // the figure is driven exactly as a twin that sees no live frames.
    std::vector<sRigidBodySample> recorded(kEntries);
    for (sRigidBodySample& r : recorded) {
        Stamp(r, -1);
    }
    const PoseRecords pose{recorded.data(), 0, kEntries};
    const size_t callsBefore = d.calls->calls.size();
    const int before = written.load();
    for (int pass = 0; pass < 50 || written.load() < before + 3; ++pass) {
        d.skeleton->ApplyPose(ServerOstra, pose, 96, 1);
    }
    const int released = written.load();
    while (written.load() < released + 3) {
        std::this_thread::yield();
    }
    stop.store(true);
    data.join();

    EXPECT_EQ(torn, 0);
    ASSERT_TRUE(PoseTable.CopyEntries(0, kEntries, block));
    EXPECT_GT(block[0].id, 0);
    EXPECT_TRUE(HasKeyAt(d.rig->BoneNode("Head"), "rotation", 96));

    AttachedDancer twin = AttachDancer(scene, "Twin", SkeletonWithToes);
    twin.skeleton->ApplyPose(ServerOstra, pose, 96, 1);
    const std::vector<BipedCalls::Call>& seen = d.calls->calls;
    const std::vector<BipedCalls::Call>& expected = twin.calls->calls;
    ASSERT_FALSE(expected.empty());
    ASSERT_GE(seen.size(), callsBefore + expected.size());
    EXPECT_EQ((seen.size() - callsBefore) % expected.size(), 0u);
    for (size_t i = callsBefore; i < seen.size(); ++i) {
        const BipedCalls::Call& a = seen[i];
        const BipedCalls::Call& b = expected[(i - callsBefore) % expected.size()];
        ASSERT_EQ(a.rotation, b.rotation) << i;
        EXPECT_EQ(a.p, b.p) << i;
        EXPECT_EQ(a.q, b.q) << i;
    }
}

}  // namespace
