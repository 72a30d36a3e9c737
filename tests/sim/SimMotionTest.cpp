// The simulated motion: that the model and the frames are what each server sends (a T-pose at
// rest in its own frame and units, physical segment rotations that agree with the positions),
// that the layouts keep their fixed order, and that the walker's own pose is a walk
// (SimWalkTest drives a Biped with it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/pallux-sim/SegmentLayout.h"
#include "tools/pallux-sim/SimScene.h"
#include "tools/pallux-sim/WalkMotion.h"

namespace ostra::sim {
namespace {

Vec3 Of(Point p) {
    return {p.x, p.y, p.z};
}

void ExpectNear(Vec3 a, Vec3 b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

struct Server {
    App app;
    bool toes;
    double perMetre;  // streamed units per metre
    double facing;    // the rest pose faces +z (1) or -z (-1); its left side is towards facing * x
};
const Server kServers[] = {{App::Halden, false, 1.0, -1.0},
                           {App::Ostra, false, 1000.0, 1.0},
                           {App::Ostra, true, 1000.0, 1.0}};

SimOptions OptionsOf(const Server& sv) {
    SimOptions o;
    o.app = sv.app;
    o.toes = sv.toes;
    return o;
}

// The model definition holds the rest pose as a server has it: y up in its own units, a T-pose
// facing the server's way.
TEST(SimMotion, ModelHoldsATPoseInEachServersFrame) {
    for (const Server& sv : kServers) {
        SimScene scene(OptionsOf(sv));
        const std::vector<SegmentTemplate>& layout = SegmentLayout(sv.app, sv.toes);
        const SkeletonDef& sk = scene.Model().skeletons.at(0);
        ASSERT_EQ(sk.segments.size(), layout.size());
        // Rest positions, summed from the offsets to the root.
        std::vector<Vec3> at(layout.size());
        for (size_t s = 0; s < layout.size(); ++s) {
            at[s] = Of(sk.segments[s].offset) * (1.0 / sv.perMetre);
            if (layout[s].parent >= 0) {
                at[s] = at[s] + at[static_cast<size_t>(layout[s].parent)];
            }
        }
        auto find = [&](int joint) {
            for (size_t s = 0; s < layout.size(); ++s) {
                if (layout[s].joint == joint && !layout[s].endSite) {
                    return at[s];
                }
            }
            ADD_FAILURE() << "no segment for joint " << joint;
            return Vec3{};
        };
        const std::string name = sv.app == App::Halden ? "Halden" : "Ostra";
        EXPECT_NEAR(find(kHips).y, 0.95, 1e-6) << name;
        EXPECT_GT(find(kHead).y, find(kNeck).y) << name;
        // Arms level and out: the left hand on the left, the right on the right.
        EXPECT_NEAR(find(kLHand).y, find(kLShoulder).y, 1e-6) << name;
        EXPECT_NEAR(find(kLHand).y, find(kRHand).y, 1e-6) << name;
        EXPECT_GT(sv.facing * (find(kLHand).x - find(kRHand).x), 1.2) << name;
        // Legs straight down, toes ahead of the ankles.
        EXPECT_NEAR(find(kLFoot).x, find(kLThigh).x, 1e-6) << name;
        EXPECT_NEAR(find(kLFoot).y, 0.05, 1e-6) << name;
        for (size_t s = 0; s < layout.size(); ++s) {
            const int parent = layout[s].parent;
            if (parent >= 0 && layout[static_cast<size_t>(parent)].joint == kLFoot) {
                EXPECT_GT(sv.facing * (at[s].z - find(kLFoot).z), 0.1) << name << " toes ahead";
            }
        }
    }
}

// Every streamed orientation is the segment's physical rotation from the rest pose, in the
// server's frame: it carries each child's rest offset to where the child is streamed. A
// left-hand server sends its inverse, and so do its props.
TEST(SimMotion, SegmentRotationsCarryTheRestOffsetsToTheStreamedPositions) {
    for (RotationSense sense : {RotationSense::RightHand, RotationSense::LeftHand}) {
        const std::string senseName = sense == RotationSense::LeftHand ? " left-hand" : "";
        for (const Server& sv : kServers) {
            SimOptions options = OptionsOf(sv);
            options.rotationSense = sense;
            SimScene scene(options);
            SimOptions rightHand = OptionsOf(sv);
            SimScene reference(rightHand);
            const std::vector<SegmentTemplate>& layout = SegmentLayout(sv.app, sv.toes);
            const SkeletonDef& def = scene.Model().skeletons.at(0);
            for (int64_t index : {0, 17, 40, 77}) {
                FrameSample f, r;
                scene.Capture(index, static_cast<int32_t>(index), f);
                reference.Capture(index, static_cast<int32_t>(index), r);
                const std::vector<RigidBodySample>& seg = f.skeletons.at(0).segments;
                for (size_t s = 0; s < layout.size(); ++s) {
                    const int parent = layout[s].parent;
                    if (parent < 0) {
                        continue;
                    }
                    const RigidBodySample& p = seg[static_cast<size_t>(parent)];
                    Quat q{p.qx, p.qy, p.qz, p.qw};
                    if (sense == RotationSense::LeftHand) {
                        q = Conjugate(q);
                    }
                    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-5);
                    ExpectNear(Of(seg[s].position) - Of(p.position),
                               Rotate(q, Of(def.segments[s].offset)), 2e-5 * sv.perMetre,
                               layout[s].name + senseName);
                }
                // The prop: the same place, its rotation inverted for a left-hand server.
                const RigidBodySample& prop = f.rigidBodies.at(0);
                const RigidBodySample& same = r.rigidBodies.at(0);
                const double k = sense == RotationSense::LeftHand ? -1.0 : 1.0;
                EXPECT_EQ(prop.position.x, same.position.x);
                EXPECT_FLOAT_EQ(prop.qx, static_cast<float>(k * same.qx)) << senseName;
                EXPECT_FLOAT_EQ(prop.qy, static_cast<float>(k * same.qy)) << senseName;
                EXPECT_FLOAT_EQ(prop.qz, static_cast<float>(k * same.qz)) << senseName;
                EXPECT_FLOAT_EQ(prop.qw, same.qw) << senseName;
            }
        }
    }
}

TEST(SimMotion, OstraLayoutsSendTheSegmentsInTheirFixedOrder) {
    // Segment index of each joint, -1 for none.
    const int noToes[kJointCount] = {0,  1,  2,  3,  4,  6,  7,  8,  9,  11, 12,
                                     13, 14, 16, 17, 18, -1, 20, 21, 22, -1};
    const int withToes[kJointCount] = {0,  1,  2,  3,  4,  6,  7,  8,  9,  11, 12,
                                       13, 14, 16, 17, 18, 19, 21, 22, 23, 24};
    struct Case {
        bool toes;
        const int* map;
        size_t segments;
    };
    for (const Case& c : {Case{false, noToes, 24}, Case{true, withToes, 26}}) {
        const std::vector<SegmentTemplate>& layout = SegmentLayout(App::Ostra, c.toes);
        ASSERT_EQ(layout.size(), c.segments);
        for (int joint = 0; joint < kJointCount; ++joint) {
            if (c.map[joint] >= 0) {
                const SegmentTemplate& s = layout[static_cast<size_t>(c.map[joint])];
                EXPECT_EQ(s.joint, joint) << s.name;
                EXPECT_FALSE(s.endSite) << s.name;
            }
        }
    }
    const std::vector<SegmentTemplate>& halden = SegmentLayout(App::Halden, false);
    ASSERT_EQ(halden.size(), 21u);
    for (size_t k = 0; k < halden.size(); ++k) {
        EXPECT_EQ(halden[k].joint, static_cast<int>(k));  // segment number k + 1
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
        const JointPose* b = pose.joints;
        for (int k = 0; k < kJointCount; ++k) {
            ASSERT_LT(Length(b[k].joint - before.joints[k].joint), 0.06) << "joint " << k;
        }
        travelled += Length(b[0].joint - before.joints[0].joint);
        before = pose;
        // Feet stay on or above the floor, and one of them is always near it.
        double lowest = std::min(b[kLFoot].joint.y, b[kRFoot].joint.y);
        ASSERT_GT(lowest, 0.0);
        ASSERT_LT(lowest, 0.12);
        ASSERT_GT(std::min(b[kLToe].end.y, b[kRToe].end.y), -0.03);
        ASSERT_GT(b[kHead].end.y, 1.6);
    }
    EXPECT_NEAR(travelled / (steps * dt), 1.15, 0.25);  // walking speed, m/s
    // Walkers have circles of their own.
    EXPECT_GT(Length(ComputeWalk(0, 1).joints[0].joint - ComputeWalk(0, 0).joints[0].joint), 3.0);
}

// The walk plants its feet, measured from what each server streams (its own units and frame,
// floor at height 0, y up): at every frame one foot stands, its lowest streamed point within
// 1 cm of the floor and moving under 5 cm/s, while the hips pass over it; the feet take turns;
// toes point the way the walker goes and the knees bend forward.
TEST(SimMotion, TheStandingFootStaysOnTheFloorWhileTheBodyPassesOverIt) {
    for (const Server& sv : kServers) {
        const std::string name = sv.app == App::Halden ? "Halden"
                                 : sv.toes             ? "Ostra toes"
                                                       : "Ostra";
        SimOptions options = OptionsOf(sv);
        options.rate = 100;
        SimScene scene(options);
        const std::vector<SegmentTemplate>& layout = SegmentLayout(sv.app, sv.toes);
        // Each side's foot segments: the foot and toes with their end sites.
        std::vector<size_t> footSegments[2];
        size_t hipsSegment = 0, kneeSegment[2] = {0, 0}, ankleSegment[2] = {0, 0};
        for (size_t s = 0; s < layout.size(); ++s) {
            const int j = layout[s].joint;
            for (int side = 0; side < 2; ++side) {
                const int foot = side == 0 ? kLFoot : kRFoot;
                if (j == foot || j == foot + 1)
                    footSegments[side].push_back(s);
                if (j == foot && !layout[s].endSite)
                    ankleSegment[side] = s;
                if (j == foot - 1 && !layout[s].endSite)
                    kneeSegment[side] = s;
            }
            if (j == kHips)
                hipsSegment = s;
        }
        auto metres = [&](Point p) { return Of(p) * (1.0 / sv.perMetre); };
        const double dt = 1.0 / options.rate;
        FrameSample before;
        scene.Capture(0, 0, before);
        int standing[2] = {0, 0}, frames = 0;
        double worstHeight = 0, worstSpeed = 0, hipsTravel = 0;
        for (int64_t i = 1; i <= 330; ++i) {
            FrameSample f;
            scene.Capture(i, static_cast<int32_t>(i), f);
            const auto& seg = f.skeletons.at(0).segments;
            const auto& was = before.skeletons.at(0).segments;
            // The foot that stands: the stiller of the two, which must be on the floor.
            double standingHeight = 1e9, bestSpeed = 1e9;
            int who = 0;
            for (int side = 0; side < 2; ++side) {
                size_t low = footSegments[side].front();
                for (size_t s : footSegments[side]) {
                    if (metres(seg[s].position).y < metres(seg[low].position).y)
                        low = s;
                }
                const double height = std::fabs(metres(seg[low].position).y);
                const double speed =
                    Length(metres(seg[low].position) - metres(was[low].position)) / dt;
                if (speed < bestSpeed) {
                    standingHeight = height, bestSpeed = speed, who = side;
                }
                // No part of a foot goes through the floor.
                EXPECT_GT(metres(seg[low].position).y, -0.002) << name << " frame " << i;
            }
            worstHeight = std::max(worstHeight, standingHeight);
            worstSpeed = std::max(worstSpeed, bestSpeed);
            ++standing[who];
            ++frames;
            const Vec3 hips = metres(seg[hipsSegment].position);
            const Vec3 hipsWas = metres(was[hipsSegment].position);
            hipsTravel += std::sqrt((hips.x - hipsWas.x) * (hips.x - hipsWas.x) +
                                    (hips.z - hipsWas.z) * (hips.z - hipsWas.z));
            // Toes ahead of the ankles along the way the hips go; knees ahead of the line from
            // hip to ankle.
            const Vec3 way{hips.x - hipsWas.x, 0, hips.z - hipsWas.z};  // along the floor
            for (int side = 0; side < 2; ++side) {
                const Vec3 ankle = metres(seg[ankleSegment[side]].position);
                const Vec3 toe = metres(seg[footSegments[side].back()].position);
                EXPECT_GT(Dot(toe - ankle, way), 0.0) << name << " toes forward, frame " << i;
                const Vec3 knee = metres(seg[kneeSegment[side]].position);
                const Vec3 thigh = metres(seg[kneeSegment[side] - 1].position);
                const Vec3 mid = (thigh + ankle) * 0.5;
                EXPECT_GE(Dot(knee - mid, way), -1e-4) << name << " knee forward, frame " << i;
            }
            before = f;
        }
        EXPECT_LE(worstHeight, 0.01) << name;
        EXPECT_LT(worstSpeed, 0.05) << name;
        EXPECT_GT(standing[0], frames / 4) << name << ": the left foot takes its turns";
        EXPECT_GT(standing[1], frames / 4) << name << ": the right foot takes its turns";
        EXPECT_NEAR(hipsTravel / (330 * dt), 1.0, 0.1) << name << ": the hips' speed, m/s";
    }
}

}  // namespace
}  // namespace ostra::sim
