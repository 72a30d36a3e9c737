#include "tools/pallux-sim/WalkMotion.h"

namespace ostra::sim {

const int kJointParent[kJointCount] = {
    -1,         kHips,     kSpine, kChest,     kNeck,      kChest,    kLShoulder,
    kLUpperArm, kLForeArm, kChest, kRShoulder, kRUpperArm, kRForeArm, kHips,
    kLThigh,    kLShin,    kLFoot, kHips,      kRThigh,    kRShin,    kRFoot};

namespace {

// Rest offsets from the parent's joint (the hips' from the origin), and each segment's own
// end, in the rest pose; metres.
const Vec3 kRestOffset[kJointCount] = {
    {0, 0.95, 0},       // Hips: above the floor
    {0, 0.08, 0},       // Spine
    {0, 0.18, 0},       // Chest
    {0, 0.24, 0},       // Neck
    {0, 0.10, 0},       // Head
    {0.02, 0.21, 0},    // L Shoulder, from the chest
    {0.15, 0, 0},       // L UpperArm
    {0.28, 0, 0},       // L ForeArm
    {0.25, 0, 0},       // L Hand
    {-0.02, 0.21, 0},   // R Shoulder
    {-0.15, 0, 0},      // R UpperArm
    {-0.28, 0, 0},      // R ForeArm
    {-0.25, 0, 0},      // R Hand
    {0.09, -0.06, 0},   // L Thigh, from the hips
    {0, -0.42, 0},      // L Shin
    {0, -0.42, 0},      // L Foot: the ankle, 5 cm above the floor
    {0, -0.05, 0.13},   // L Toe
    {-0.09, -0.06, 0},  // R Thigh
    {0, -0.42, 0},      // R Shin
    {0, -0.42, 0},      // R Foot
    {0, -0.05, 0.13},   // R Toe
};

const Vec3 kTip[kJointCount] = {
    {0, 0.08, 0},  {0, 0.18, 0},     {0, 0.24, 0},  {0, 0.10, 0},     {0, 0.20, 0},  {0.15, 0, 0},
    {0.28, 0, 0},  {0.25, 0, 0},     {0.18, 0, 0},  {-0.15, 0, 0},    {-0.28, 0, 0}, {-0.25, 0, 0},
    {-0.18, 0, 0}, {0, -0.42, 0},    {0, -0.42, 0}, {0, -0.05, 0.13}, {0, 0, 0.06},  {0, -0.42, 0},
    {0, -0.42, 0}, {0, -0.05, 0.13}, {0, 0, 0.06},
};

constexpr double kCycle = 1.1;       // seconds per two steps
constexpr double kHipSwing = 22.0;   // degrees either way
constexpr double kLegLength = 0.84;  // thigh and shin
constexpr double kRadius = 3.0;
// Speed at which a stance foot stays put under sinusoidal hip swing.
const double kSpeed = 4.0 * kLegLength * std::sin(Deg(kHipSwing)) / kCycle;

double Frac(double v) {
    return v - std::floor(v);
}

double Sin2(double a) {
    double s = std::sin(a);
    return s * s;
}

// 0 outside [from, to], a smooth bump of height 1 inside.
double Bump(double phase, double from, double to) {
    if (phase <= from || phase >= to) {
        return 0.0;
    }
    return Sin2(kPi * (phase - from) / (to - from));
}

struct LegAngles {
    double hip, knee, ankle, toe;  // radians; hip forward, knee and ankle flexion positive
};

// Phase 0 is heel strike with the leg furthest forward, 0.5 toe-off.
LegAngles Leg(double phase) {
    LegAngles a;
    double hip = kHipSwing * std::cos(2 * kPi * phase);
    double knee =
        5.0 + (phase < 0.5 ? 12.0 * Sin2(2 * kPi * phase) : 55.0 * Sin2(2 * kPi * (phase - 0.5)));
    double push = 18.0 * Bump(phase, 0.4, 0.7);
    a.hip = Deg(hip);
    a.knee = Deg(knee);
    a.ankle = Deg(hip - knee + push);  // foot level, toes down at push-off
    a.toe = Deg(-0.8 * push);          // toes stay on the floor while the heel rises
    return a;
}

}  // namespace

WalkPose PoseFromJoints(Vec3 root, const Quat (&local)[kJointCount]) {
    WalkPose pose;
    pose.joints[0].joint = root;
    pose.joints[0].rotation = local[0];
    // Parents come before their children in joint order.
    for (int j = 1; j < kJointCount; ++j) {
        const JointPose& parent = pose.joints[kJointParent[j]];
        pose.joints[j].rotation = parent.rotation * local[j];
        pose.joints[j].joint = parent.joint + Rotate(parent.rotation, kRestOffset[j]);
    }
    for (int j = 0; j < kJointCount; ++j) {
        pose.joints[j].end = pose.joints[j].joint + Rotate(pose.joints[j].rotation, kTip[j]);
    }
    return pose;
}

WalkPose RestPose() {
    Quat local[kJointCount];
    return PoseFromJoints(kRestOffset[0], local);
}

WalkPose ComputeWalk(double t, int walker) {
    t += 0.37 * walker;
    const Vec3 centre{8.0 * (walker % 5), 0, 8.0 * (walker / 5)};
    const double heading = kSpeed / kRadius * t;  // counter-clockwise seen from above

    const double left = Frac(t / kCycle);
    const double right = Frac(left + 0.5);
    const LegAngles l = Leg(left);
    const LegAngles r = Leg(right);

    const double yaw = Deg(-5.0 * std::cos(2 * kPi * left));  // hip of the forward leg leads
    const double roll = Deg(2.0 * std::sin(2 * kPi * left));
    const double sway = 0.02 * std::sin(2 * kPi * left);  // over the stance foot
    const double bob = -0.02 * std::cos(4 * kPi * left);  // lowest at heel strikes
    const double armL = Deg(18.0 * std::cos(2 * kPi * right));
    const double armR = Deg(18.0 * std::cos(2 * kPi * left));
    const double elbowL = Deg(15.0 + 5.0 * (1 + std::cos(2 * kPi * right)));
    const double elbowR = Deg(15.0 + 5.0 * (1 + std::cos(2 * kPi * left)));

    Quat local[kJointCount];
    local[kHips] = RotY(heading) * RotY(yaw) * RotZ(roll);
    local[kSpine] = RotY(-0.6 * yaw) * RotX(Deg(4));  // lean forward, shoulders counter the hips
    local[kChest] = RotY(-0.6 * yaw);
    local[kNeck] = RotX(Deg(-2));
    local[kHead] = RotY(0.2 * yaw) * RotX(Deg(-2));
    // Arms down from the T-pose, then swinging forward and back; elbows bend forward.
    local[kLUpperArm] = RotX(-armL) * RotZ(Deg(-82));
    local[kLForeArm] = RotY(-elbowL);
    local[kRUpperArm] = RotX(-armR) * RotZ(Deg(82));
    local[kRForeArm] = RotY(elbowR);
    const LegAngles* legs[2] = {&l, &r};
    const int thighs[2] = {kLThigh, kRThigh};
    for (int side = 0; side < 2; ++side) {
        const int thigh = thighs[side];
        local[thigh] = RotX(-legs[side]->hip);  // forward is about -x
        local[thigh + 1] = RotX(legs[side]->knee);
        local[thigh + 2] = RotX(legs[side]->ankle);
        local[thigh + 3] = RotX(legs[side]->toe);
    }

    const Vec3 leftward = Rotate(RotY(heading), {1, 0, 0});
    const Vec3 hips = centre + leftward * (sway - kRadius) + Vec3{0, kRestOffset[0].y + bob, 0};
    return PoseFromJoints(hips, local);
}

PropPose ComputeProp(double t, int prop) {
    const double angle = 0.8 * t + 2.4 * prop;
    const double radius = 1.2 + 0.25 * (prop % 4);
    PropPose pose;
    pose.position = {radius * std::cos(angle), 1.0 + 0.1 * std::sin(2 * angle) + 0.15 * (prop % 3),
                     radius * std::sin(angle)};
    pose.rotation = RotY(1.5 * angle) * RotX(Deg(15.0) * std::sin(angle));
    return pose;
}

}  // namespace ostra::sim
