// The simulated motion: that a client's conversion of the streamed records gives back what
// the simulator meant, that the skeleton layouts follow what the Biped mapping expects, and
// that the walker's own pose is a walk (SimWalkTest drives a Biped with it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/pallux-sim/SegmentLayout.h"
#include "tools/pallux-sim/ServerAxes.h"
#include "tools/pallux-sim/SimScene.h"
#include "tools/pallux-sim/WalkMotion.h"

namespace palluxsim {
namespace {

// What the client does with a pose record: scene position (root placement for the root) and
// the rotation handed to the host.
struct Converted {
    Vec3 p;
    Quat s;
};

Converted ClientConversion(const RigidBodySample& r, App app, bool root) {
    double x = r.position.x, y = r.position.y, z = r.position.z;
    double qx = r.qx, qy = r.qy, qz = r.qz, qw = r.qw;
    if (app == App::Halden) {
        x = -x;
        z = -z;
        qx = -qx;
        qz = -qz;
    }
    Converted c;
    c.p = {-x * 0.1, z * 0.1, y * 0.1};
    if (root && app == App::Halden) {
        c.p = c.p * 1000.0;
    }
    c.s = {-qz, -qx, qw, -qy};
    return c;
}

void ExpectNear(Vec3 a, Vec3 b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(SimMotion, ClientConversionGivesBackPositionAndRotation) {
    const Vec3 points[] = {{120, -35, 95}, {-4, 300, 0.5}};
    const Quat turns[] = {RotZ(0.3) * RotX(-0.4), RotY(2.5) * RotZ(-1.2), Quat{}};
    for (App app : {App::Halden, App::Ostra}) {
        for (const Vec3& p : points) {
            for (const Quat& w : turns) {
                RigidBodySample r;
                r.position = ToServerPoint(app, p);
                ToServerRotation(app, w, r);
                Converted root = ClientConversion(r, app, true);
                ExpectNear(root.p, p, 1e-3);
                EXPECT_NEAR(root.s.x, w.x, 1e-7);
                EXPECT_NEAR(root.s.y, w.y, 1e-7);
                EXPECT_NEAR(root.s.z, w.z, 1e-7);
                EXPECT_NEAR(root.s.w, w.w, 1e-7);
                // Other segments give directions only: the same point, a thousandth of it for
                // Halden.
                Converted other = ClientConversion(r, app, false);
                ExpectNear(other.p * (app == App::Halden ? 1000.0 : 1.0), p, 1e-3);
            }
        }
    }
}

TEST(SimMotion, OstraLayoutsPutEachBoneWhereTheBipedMappingReadsIt) {
    // Record index read for bone types 0 to 20, -1 for none.
    const int noToes[kBoneCount] = {0,  1,  2,  3,  4,  6,  7,  8,  9,  11, 12,
                                    13, 14, 16, 17, 18, -1, 20, 21, 22, -1};
    const int withToes[kBoneCount] = {0,  1,  2,  3,  4,  6,  7,  8,  9,  11, 12,
                                      13, 14, 16, 17, 18, 19, 21, 22, 23, 24};
    struct Case {
        bool toes;
        const int* map;
        size_t segments;
    };
    for (const Case& c : {Case{false, noToes, 24}, Case{true, withToes, 26}}) {
        const std::vector<SegmentTemplate>& layout = SegmentLayout(App::Ostra, c.toes);
        ASSERT_EQ(layout.size(), c.segments);
        for (int bone = 0; bone < kBoneCount; ++bone) {
            if (c.map[bone] >= 0) {
                const SegmentTemplate& s = layout[static_cast<size_t>(c.map[bone])];
                EXPECT_EQ(s.bone, bone) << s.name;
                EXPECT_FALSE(s.endSite) << s.name;
            }
        }
    }
    const std::vector<SegmentTemplate>& halden = SegmentLayout(App::Halden, false);
    ASSERT_EQ(halden.size(), 21u);
    for (size_t k = 0; k < halden.size(); ++k) {
        EXPECT_EQ(halden[k].bone, static_cast<int>(k));  // segment number k + 1
    }
}

TEST(SimMotion, HaldenSegmentsAreNumberedOneToTwentyOneUnderTheirSkeleton) {
    SimOptions o;
    o.skeletons = 2;
    SimScene scene(o);
    FrameSample f;
    scene.Capture(3, 3, f);
    ASSERT_EQ(f.skeletons.size(), 2u);
    for (const SkeletonSample& sk : f.skeletons) {
        ASSERT_EQ(sk.segments.size(), 21u);
        for (size_t k = 0; k < 21; ++k) {
            EXPECT_EQ(sk.segments[k].id & 0xFFFF, static_cast<int32_t>(k + 1));
            EXPECT_EQ(sk.segments[k].id >> 16, sk.id);
        }
    }
}

double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}

// How the figure moves through the scene; the posture it gives a Biped is SimWalkTest's.
TEST(SimMotion, TheWalkerMovesSmoothlyOverTheFloor) {
    const double dt = 0.01;
    const int steps = 330;  // three gait cycles, across the cycle boundaries
    WalkPose before = ComputeWalk(0, 0);
    double travelled = 0;
    for (int i = 1; i <= steps; ++i) {
        WalkPose pose = ComputeWalk(i * dt, 0);
        const BonePose* b = pose.bones;
        for (int k = 0; k < kBoneCount; ++k) {
            ASSERT_LT(Length(b[k].joint - before.bones[k].joint), 6.0) << "bone " << k;
        }
        travelled += Length(b[0].joint - before.bones[0].joint);
        before = pose;
        // Feet stay on or above the floor, and one of them is always near it.
        double lowest = std::min(b[15].joint.z, b[19].joint.z);
        ASSERT_GT(lowest, 0.0);
        ASSERT_LT(lowest, 12.0);
        ASSERT_GT(std::min(b[16].end.z, b[20].end.z), -3.0);
        ASSERT_GT(b[4].end.z, 160.0);
    }
    EXPECT_NEAR(travelled / (steps * dt), 115.0, 25.0);  // walking speed, cm/s
    // Walkers have circles of their own.
    EXPECT_GT(Length(ComputeWalk(0, 1).bones[0].joint - ComputeWalk(0, 0).bones[0].joint), 300.0);
}

}  // namespace
}  // namespace palluxsim
