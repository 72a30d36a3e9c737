#include "tools/pallux-sim/WalkMotion.h"

#include <algorithm>
#include <cmath>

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

constexpr double kCycle = 1.0;  // seconds per two steps
constexpr double kSpeed = 1.0;  // m/s along the circle
constexpr double kRadius = 3.0;
constexpr double kLimb = 0.42;  // thigh and shin
// A stance leg never straightens beyond this hip-to-ankle distance: the knee keeps a little
// bend, and the hips come down where a straight leg would not reach.
constexpr double kReach = 0.8385;
constexpr double kHipsHeight = 0.9315;  // on average
constexpr double kHipsBob = 0.0125;     // up and down from it, twice a cycle
constexpr double kAnkleHeight = 0.05;   // a foot flat on the floor
// Each foot's gait phase, 0 when it lands: flat on the floor, then rolling over its toes with
// the heel coming up, then swinging to its next footprint.
constexpr double kRollFrom = 0.35;
constexpr double kSwingFrom = 0.6;
constexpr double kFootprintAt = 0.175;     // the hips pass over the ankle in the flat stance
constexpr double kHeelRise = 40.0;         // degrees of roll at toe-off
constexpr double kLift = 0.07;             // the swinging ankle's rise, metres
const Vec3 kToeFromAnkle{0, -0.05, 0.13};  // the foot segment, ankle to toe joint

double Frac(double v) {
    return v - std::floor(v);
}

double Sin2(double a) {
    double s = std::sin(a);
    return s * s;
}

// 0 to 1 with no speed at either end.
double Ease(double u) {
    return 0.5 - 0.5 * std::cos(kPi * std::min(1.0, std::max(0.0, u)));
}

Vec3 Lerp(Vec3 a, Vec3 b, double u) {
    return a + (b - a) * u;
}

double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Unit(Vec3 v) {
    return v * (1.0 / std::sqrt(Dot(v, v)));
}

// The rotation whose columns are the unit axes x, y, z (a right-handed frame).
Quat FromAxes(Vec3 x, Vec3 y, Vec3 z) {
    const double trace = x.x + y.y + z.z;
    Quat q;
    if (trace > 0) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25 * s};
    } else if (x.x > y.y && x.x > z.z) {
        const double s = 2.0 * std::sqrt(1.0 + x.x - y.y - z.z);
        q = {0.25 * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (y.y > z.z) {
        const double s = 2.0 * std::sqrt(1.0 + y.y - x.x - z.z);
        q = {(y.x + x.y) / s, 0.25 * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + z.z - x.x - y.y);
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25 * s, (x.y - y.x) / s};
    }
    return q;
}

// A limb segment's rotation: its rest axis (down, -y) along `down`, its hinge (x) as near the
// walker's left `left` as that allows.
Quat SegmentAlong(Vec3 down, Vec3 left) {
    const Vec3 y = Unit(down * -1.0);
    const Vec3 x = Unit(left - y * Dot(left, y));
    return FromAxes(x, y, Cross(x, y));
}

// Where the walker's path is at time t, and which way it faces there.
struct PathPoint {
    Vec3 at;  // on the floor
    double heading;
    Vec3 left;     // horizontal, unit
    Vec3 forward;  // horizontal, unit
};

PathPoint Path(double t, Vec3 centre) {
    PathPoint p;
    p.heading = kSpeed / kRadius * t;  // counter-clockwise seen from above
    p.left = Rotate(RotY(p.heading), {1, 0, 0});
    p.forward = Rotate(RotY(p.heading), {0, 0, 1});
    p.at = centre + p.left * -kRadius;
    return p;
}

// One foot at time t: where its ankle is and how it is turned, and how its toes are turned.
struct FootPose {
    Vec3 ankle;
    Quat foot;  // the foot segment's rotation
    Quat toes;  // the toe segment's: always flat on the floor
};

// Footprint n of the foot whose phase runs `shift` cycles ahead of the left foot's: the ankle
// where the hips pass over it, at the walker's side, and its heading.
struct Footprint {
    Vec3 ankle;
    double heading;
};

Footprint Print(long n, double shift, double side, Vec3 centre) {
    const PathPoint p = Path((static_cast<double>(n) - shift + kFootprintAt) * kCycle, centre);
    return {p.at + p.left * side + Vec3{0, kAnkleHeight, 0}, p.heading};
}

FootPose Foot(double t, double shift, double side, Vec3 centre) {
    const double cycles = t / kCycle + shift;
    const long n = static_cast<long>(std::floor(cycles));
    const double phase = cycles - static_cast<double>(n);
    const Footprint here = Print(n, shift, side, centre);
    auto rolled = [&](double degrees, double heading, Vec3 toe) {
        FootPose f;
        f.toes = RotY(heading);
        f.foot = f.toes * RotX(Deg(degrees));
        f.ankle = toe - Rotate(f.foot, kToeFromAnkle);
        return f;
    };
    const Vec3 toe = here.ankle + Rotate(RotY(here.heading), kToeFromAnkle);
    if (phase < kRollFrom) {
        return rolled(0, here.heading, toe);
    }
    if (phase < kSwingFrom) {
        // The heel comes up about the planted toes.
        return rolled(kHeelRise * Ease((phase - kRollFrom) / (kSwingFrom - kRollFrom)),
                      here.heading, toe);
    }
    // Off the floor to the next footprint, landing flat and softly.
    const FootPose from = rolled(kHeelRise, here.heading, toe);
    const Footprint next = Print(n + 1, shift, side, centre);
    const double s = (phase - kSwingFrom) / (1.0 - kSwingFrom);
    const double u = Ease(s);
    FootPose f;
    const double heading = here.heading + (next.heading - here.heading) * u;
    f.toes = RotY(heading);
    f.foot = f.toes * RotX(Deg(kHeelRise * (1.0 - u)));
    f.ankle = Lerp(from.ankle, next.ankle, u) + Vec3{0, kLift * Sin2(kPi * s), 0};
    return f;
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
    const PathPoint path = Path(t, centre);
    const double left = Frac(t / kCycle);  // the left foot's phase; the right's half a cycle on
    const double right = Frac(left + 0.5);

    // The feet first: planted where they stand, the body placed over them.
    const int thighs[2] = {kLThigh, kRThigh};
    const double sides[2] = {kRestOffset[kLThigh].x, kRestOffset[kRThigh].x};
    FootPose feet[2];
    for (int side = 0; side < 2; ++side) {
        feet[side] = Foot(t, side == 0 ? 0.0 : 0.5, sides[side], centre);
    }

    const double yaw = Deg(-5.0 * std::cos(2 * kPi * left));  // the hip of the forward leg leads
    const double roll = Deg(2.0 * std::sin(2 * kPi * left));
    const double sway = 0.02 * std::sin(2 * kPi * left);  // over the stance foot
    const Quat hipsTurn = RotY(path.heading) * RotY(yaw) * RotZ(roll);
    Vec3 hips = path.at + path.left * sway;
    // As high as the walker carries them, and no higher than the legs on the floor reach; a
    // foot that has just left the floor lets go of the hips gradually, so that they never jump.
    // Carried highest over the middle of each stance and lowest as the feet change over.
    const double carried =
        kHipsHeight + kHipsBob * std::cos(4 * kPi * (left - kFootprintAt - 0.025));
    const double phases[2] = {left, right};
    double limits[3] = {carried, carried, carried};
    for (int side = 0; side < 2; ++side) {
        const Vec3 thigh = Vec3{hips.x, 0, hips.z} + Rotate(hipsTurn, kRestOffset[thighs[side]]);
        const Vec3 d = feet[side].ankle - thigh;
        const double across = std::sqrt(d.x * d.x + d.z * d.z);
        limits[side + 1] = feet[side].ankle.y +
                           std::sqrt(std::max(0.0, kReach * kReach - across * across)) - thigh.y;
        if (phases[side] >= kSwingFrom) {
            const double s = (phases[side] - kSwingFrom) / (1.0 - kSwingFrom);
            limits[side + 1] += 0.2 * Ease(s / 0.3);
        }
    }
    // The least of the three, its corners rounded: never above any of them.
    constexpr double kRound = 0.004;
    double sum = 0;
    for (double limit : limits) {
        sum += std::exp(-(limit - carried) / kRound);
    }
    hips.y = carried - kRound * std::log(sum);

    const double armL = Deg(18.0 * std::cos(2 * kPi * right));
    const double armR = Deg(18.0 * std::cos(2 * kPi * left));
    const double elbowL = Deg(15.0 + 5.0 * (1 + std::cos(2 * kPi * right)));
    const double elbowR = Deg(15.0 + 5.0 * (1 + std::cos(2 * kPi * left)));

    Quat local[kJointCount];
    local[kHips] = hipsTurn;
    local[kSpine] = RotY(-0.6 * yaw) * RotX(Deg(4));  // lean forward, shoulders counter the hips
    local[kChest] = RotY(-0.6 * yaw);
    local[kNeck] = RotX(Deg(-2));
    local[kHead] = RotY(0.2 * yaw) * RotX(Deg(-2));
    // Arms down from the T-pose, then swinging forward and back against the legs; elbows
    // bend forward.
    local[kLUpperArm] = RotX(-armL) * RotZ(Deg(-82));
    local[kLForeArm] = RotY(-elbowL);
    local[kRUpperArm] = RotX(-armR) * RotZ(Deg(82));
    local[kRForeArm] = RotY(elbowR);
    // Each leg reaches its foot, the knee bending forward in the plane of the walk.
    for (int side = 0; side < 2; ++side) {
        const int thigh = thighs[side];
        const Vec3 hip = hips + Rotate(hipsTurn, kRestOffset[thigh]);
        Vec3 ankle = feet[side].ankle;
        Vec3 reach = ankle - hip;
        if (Dot(reach, reach) > kReach * kReach) {
            // Only a swinging foot is out of reach: it comes up towards the hip.
            reach = Unit(reach) * kReach;
            ankle = hip + reach;
        }
        const double d = std::sqrt(Dot(reach, reach));
        const Vec3 along = Unit(reach);
        const Vec3 ahead = Unit(path.forward - along * Dot(path.forward, along));
        const double bend = std::acos(d / (2 * kLimb));  // at the hip, thigh against reach
        const Vec3 knee = hip + along * (kLimb * std::cos(bend)) + ahead * (kLimb * std::sin(bend));
        const Quat thighTurn = SegmentAlong(knee - hip, path.left);
        const Quat shinTurn = SegmentAlong(ankle - knee, path.left);
        local[thigh] = Conjugate(hipsTurn) * thighTurn;
        local[thigh + 1] = Conjugate(thighTurn) * shinTurn;
        local[thigh + 2] = Conjugate(shinTurn) * feet[side].foot;
        local[thigh + 3] = Conjugate(feet[side].foot) * feet[side].toes;
    }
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
