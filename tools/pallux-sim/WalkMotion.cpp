#include "tools/pallux-sim/WalkMotion.h"

namespace palluxsim {

const int kBoneParent[kBoneCount] = {-1, 0,  1, 2,  3,  2,  5, 6,  7,  2, 9,
                                     10, 11, 0, 13, 14, 15, 0, 17, 18, 19};

namespace {

// Rest offsets from the parent's joint, and each bone's own end, in the rest pose.
const Vec3 kRestOffset[kBoneCount] = {
    {0, 0, 95},    // Pelvis: above the ground
    {0, 0, 8},     // Spine
    {0, 0, 18},    // Spine2
    {0, 0, 24},    // Neck
    {0, 0, 10},    // Head
    {2, 0, 21},    // L Clavicle, from Spine2
    {15, 0, 0},    // L UpperArm
    {28, 0, 0},    // L ForeArm
    {25, 0, 0},    // L Hand
    {-2, 0, 21},   // R Clavicle
    {-15, 0, 0},   // R UpperArm
    {-28, 0, 0},   // R ForeArm
    {-25, 0, 0},   // R Hand
    {9, 0, -6},    // L Thigh, from the pelvis
    {0, 0, -42},   // L Calf
    {0, 0, -42},   // L Foot: the ankle, 5 cm above the ground
    {0, -13, -5},  // L Toe0
    {-9, 0, -6},   // R Thigh
    {0, 0, -42},   // R Calf
    {0, 0, -42},   // R Foot
    {0, -13, -5},  // R Toe0
};

const Vec3 kTip[kBoneCount] = {
    {0, 0, 8},   {0, 0, 18},   {0, 0, 24},  {0, 0, 10},  {0, 0, 20},  {15, 0, 0},   {28, 0, 0},
    {25, 0, 0},  {18, 0, 0},   {-15, 0, 0}, {-28, 0, 0}, {-25, 0, 0}, {-18, 0, 0},  {0, 0, -42},
    {0, 0, -42}, {0, -13, -5}, {0, -6, 0},  {0, 0, -42}, {0, 0, -42}, {0, -13, -5}, {0, -6, 0},
};

constexpr double kCycle = 1.1;       // seconds per two steps
constexpr double kHipSwing = 22.0;   // degrees either way
constexpr double kLegLength = 84.0;  // thigh and calf
constexpr double kRadius = 300.0;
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
    a.toe = Deg(-0.8 * push);          // toes stay on the ground while the heel rises
    return a;
}

// Forward kinematics from the root joint and each bone's rotation relative to its parent.
WalkPose Chain(Vec3 root, const Quat (&local)[kBoneCount]) {
    WalkPose pose;
    pose.bones[0].joint = root;
    pose.bones[0].deviation = local[0];
    // Parents come before their children in bone-type order.
    for (int b = 1; b < kBoneCount; ++b) {
        const BonePose& parent = pose.bones[kBoneParent[b]];
        pose.bones[b].deviation = parent.deviation * local[b];
        pose.bones[b].joint = parent.joint + Rotate(parent.deviation, kRestOffset[b]);
    }
    for (int b = 0; b < kBoneCount; ++b) {
        pose.bones[b].end = pose.bones[b].joint + Rotate(pose.bones[b].deviation, kTip[b]);
    }
    return pose;
}

}  // namespace

WalkPose RestPose() {
    Quat local[kBoneCount];
    return Chain(kRestOffset[0], local);
}

WalkPose ComputeWalk(double t, int walker) {
    t += 0.37 * walker;
    Vec3 centre{800.0 * (walker % 5), -800.0 * (walker / 5), 0};
    double heading = -kSpeed / kRadius * t;  // clockwise seen from above, left side outwards

    double left = Frac(t / kCycle);
    double right = Frac(left + 0.5);
    LegAngles l = Leg(left);
    LegAngles r = Leg(right);

    double yaw = Deg(-5.0 * std::cos(2 * kPi * left));  // hip of the forward leg leads
    double roll = Deg(2.0 * std::sin(2 * kPi * left));
    double sway = 2.0 * std::sin(2 * kPi * left);  // over the stance foot
    double bob = -2.0 * std::cos(4 * kPi * left);  // lowest at heel strikes
    double armL = Deg(18.0 * std::cos(2 * kPi * right));
    double armR = Deg(18.0 * std::cos(2 * kPi * left));
    double elbowL = Deg(15.0 + 5.0 * (1 + std::cos(2 * kPi * right)));
    double elbowR = Deg(15.0 + 5.0 * (1 + std::cos(2 * kPi * left)));

    Quat local[kBoneCount];
    local[0] = RotZ(heading) * RotZ(yaw) * RotY(roll);
    local[1] = RotZ(-0.6 * yaw) * RotX(Deg(4));  // lean forward, shoulders counter the hips
    local[2] = RotZ(-0.6 * yaw);
    local[3] = RotX(Deg(-2));
    local[4] = RotZ(0.2 * yaw) * RotX(Deg(-2));
    local[6] = RotX(-armL) * RotY(Deg(82));  // arms down from the T-pose, then swinging
    local[7] = RotZ(-elbowL);
    local[10] = RotX(-armR) * RotY(Deg(-82));
    local[11] = RotZ(elbowR);
    const LegAngles* legs[2] = {&l, &r};
    for (int side = 0; side < 2; ++side) {
        int thigh = side == 0 ? 13 : 17;
        local[thigh] = RotX(-legs[side]->hip);
        local[thigh + 1] = RotX(legs[side]->knee);
        local[thigh + 2] = RotX(legs[side]->ankle);
        local[thigh + 3] = RotX(legs[side]->toe);
    }

    Vec3 lateral = Rotate(RotZ(heading), {1, 0, 0});
    return Chain(centre + lateral * (kRadius + sway) + Vec3{0, 0, kRestOffset[0].z + bob}, local);
}

PropPose ComputeProp(double t, int prop) {
    double angle = 0.8 * t + 2.4 * prop;
    double radius = 120.0 + 25.0 * (prop % 4);
    PropPose pose;
    pose.position = {radius * std::cos(angle), radius * std::sin(angle),
                     100.0 + 10.0 * std::sin(2 * angle) + 15.0 * (prop % 3)};
    pose.deviation = RotZ(1.5 * angle) * RotX(Deg(15.0) * std::sin(angle));
    return pose;
}

}  // namespace palluxsim
