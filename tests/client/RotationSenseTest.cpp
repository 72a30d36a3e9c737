// The rotation sense measured from hand-built model definitions and frames: a small figure of
// six segments whose segments' positions follow from its rotations by forward kinematics,
// streamed by a server of either sense, in millimetres or in metres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "client/RotationSense.h"

namespace ostra::client {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct V {
    double x = 0, y = 0, z = 0;
};
V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Unit quaternions, scalar last; a * b turns by b first (right-hand rule, column vectors).
struct Q {
    double x = 0, y = 0, z = 0, w = 1;
};
Q operator*(Q a, Q b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Q Conj(Q q) {
    return {-q.x, -q.y, -q.z, q.w};
}
Q About(V axis, double degrees) {
    const double h = degrees * kPi / 360.0;
    return {axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
}
V Turn(Q q, V v) {
    const Q r = q * Q{v.x, v.y, v.z, 0} * Conj(q);
    return {r.x, r.y, r.z};
}

// The figure: segment ids 1..6 under skeleton 7, parents by id, offsets in millimetres (y up).
constexpr int kSegments = 6;
constexpr int kSkeletonId = 7;
const int kParent[kSegments] = {-1, 0, 1, 2, 0, 4};  // hips, spine, arm, forearm, thigh, shin
const V kOffset[kSegments] = {{0, 950, 0}, {0, 300, 0},  {180, 150, 0},
                              {280, 0, 0}, {90, -60, 0}, {0, -420, 0}};
int SegmentId(int s) {
    return (kSkeletonId << 16) | (s + 1);
}

// The model definition as a server sends it, scaled to its unit.
struct Model {
    sDataDescriptions defs{};
    sSkeletonDef skeleton{};
    sRigidBodyDef prop{};
    explicit Model(double unit, bool withSkeleton = true) {
        prop.id = 100;
        defs.entries[0] = {DESC_RIGID_BODY, &prop};
        defs.descriptionCount = 1;
        if (!withSkeleton) {
            return;
        }
        skeleton.id = kSkeletonId;
        skeleton.rigidBodyCount = kSegments;
        for (int s = 0; s < kSegments; ++s) {
            sRigidBodyDef& d = skeleton.rigidBodies[s];
            d.id = SegmentId(s);
            d.secondId = kParent[s] < 0 ? 0 : SegmentId(kParent[s]);
            d.x = static_cast<float>(kOffset[s].x * unit);
            d.y = static_cast<float>(kOffset[s].y * unit);
            d.z = static_cast<float>(kOffset[s].z * unit);
        }
        defs.entries[1] = {DESC_SKELETON, &skeleton};
        defs.descriptionCount = 2;
    }
};

// Each segment's rotation (segment to world) away from the rest pose at step i; `amount` 0
// keeps the figure at rest.
void Rotations(int i, double amount, Q (&world)[kSegments]) {
    const double t = 0.05 * i;
    Q local[kSegments];
    local[0] = About({0, 1, 0}, amount * 40 * std::sin(t)) * About({0, 0, 1}, amount * 5);
    local[1] = About({1, 0, 0}, amount * (10 + 8 * std::sin(2 * t)));
    local[2] = About({0, 0, 1}, -amount * (70 + 10 * std::sin(t)));
    local[3] = About({0, 1, 0}, amount * 25);
    local[4] = About({1, 0, 0}, -amount * 30 * std::sin(t));
    local[5] = About({1, 0, 0}, amount * 40);
    for (int s = 0; s < kSegments; ++s) {
        world[s] = kParent[s] < 0 ? local[s] : world[kParent[s]] * local[s];
    }
}

// One frame streamed by a server of `sense`: positions by forward kinematics, in `unit`.
struct Stream {
    std::unique_ptr<sFrameOfMocapData> frame{new sFrameOfMocapData()};
    std::vector<sRigidBodySample> segments = std::vector<sRigidBodySample>(kSegments);
    std::vector<int> order;  // frame slot -> segment

    Stream() {
        for (int s = 0; s < kSegments; ++s) {
            order.push_back(s);
        }
    }
    sFrameOfMocapData& Make(int i, int sense, double unit, double amount = 1.0,
                            double jitterMm = 0.0) {
        Q world[kSegments];
        Rotations(i, amount, world);
        V at[kSegments];
        for (int s = 0; s < kSegments; ++s) {
            at[s] = kParent[s] < 0 ? kOffset[s] + V{0, 0, 20.0 * i}
                                   : at[kParent[s]] + Turn(world[kParent[s]], kOffset[s]);
        }
        for (int slot = 0; slot < kSegments; ++slot) {
            const int s = order[static_cast<size_t>(slot)];
            const Q q = sense == PalluxRotationSenseLeftHand ? Conj(world[s]) : world[s];
            // A small reproducible wobble, as a tracker's noise.
            const double j = jitterMm * std::sin(1.7 * i + 3.1 * s);
            sRigidBodySample& r = segments[static_cast<size_t>(slot)];
            r = sRigidBodySample();
            r.id = SegmentId(s);
            r.x = static_cast<float>((at[s].x + j) * unit);
            r.y = static_cast<float>((at[s].y - j) * unit);
            r.z = static_cast<float>((at[s].z + j) * unit);
            r.qx = static_cast<float>(q.x), r.qy = static_cast<float>(q.y);
            r.qz = static_cast<float>(q.z), r.qw = static_cast<float>(q.w);
        }
        frame->frameNumber = i;
        frame->skeletonCount = 1;
        frame->skeletons[0] = {kSkeletonId, kSegments, segments.data()};
        frame->rigidBodyCount = 1;
        frame->rigidBodies[0].id = 100;
        frame->rigidBodies[0].qw = 1;
        return *frame;
    }
};

struct SenseCase {
    int sense;
    double unit;  // stream units per millimetre
};

class MovingFigure : public ::testing::TestWithParam<SenseCase> {};

TEST_P(MovingFigure, DecidesTheServersSenseOnceEnoughFramesTell) {
    const SenseCase c = GetParam();
    Model model(c.unit);
    RotationSenseMeter meter;
    meter.SetDescriptions(model.defs);
    meter.SetMillimetresPerUnit(1.0 / c.unit);
    Stream stream;
    for (int i = 0; i < RotationSenseMeter::kMinFrames - 1; ++i) {
        meter.AddFrame(stream.Make(i, c.sense, c.unit));
    }
    EXPECT_EQ(meter.Report().sense, PalluxRotationSenseUnknown) << "too few frames";
    EXPECT_EQ(meter.Report().framesUsed, RotationSenseMeter::kMinFrames - 1);
    meter.AddFrame(stream.Make(RotationSenseMeter::kMinFrames - 1, c.sense, c.unit));
    const sRotationSenseReport r = meter.Report();
    EXPECT_EQ(r.sense, c.sense);
    EXPECT_EQ(r.framesUsed, RotationSenseMeter::kMinFrames);
    const double fit =
        c.sense == PalluxRotationSenseRightHand ? r.residualRightMm : r.residualLeftMm;
    const double off =
        c.sense == PalluxRotationSenseRightHand ? r.residualLeftMm : r.residualRightMm;
    EXPECT_LT(fit, 0.2) << "float rounding only";
    EXPECT_GT(off, 50.0) << "a bone's length astray";
    // Decided: later frames change nothing, not even ones that would say otherwise.
    const int other = c.sense == PalluxRotationSenseRightHand ? PalluxRotationSenseLeftHand
                                                              : PalluxRotationSenseRightHand;
    for (int i = 0; i < 100; ++i) {
        meter.AddFrame(stream.Make(100 + i, other, c.unit));
    }
    EXPECT_EQ(meter.Report().sense, c.sense);
    EXPECT_EQ(meter.Report().framesUsed, RotationSenseMeter::kMinFrames);
}

INSTANTIATE_TEST_SUITE_P(
    Senses, MovingFigure,
    ::testing::Values(SenseCase{PalluxRotationSenseRightHand, 1.0},    // millimetres
                      SenseCase{PalluxRotationSenseLeftHand, 1.0},     //
                      SenseCase{PalluxRotationSenseRightHand, 0.001},  // metres
                      SenseCase{PalluxRotationSenseLeftHand, 0.001}),
    [](const ::testing::TestParamInfo<SenseCase>& info) {
        return std::string(info.param.sense == PalluxRotationSenseRightHand ? "RightHand"
                                                                            : "LeftHand") +
               (info.param.unit == 1.0 ? "Millimetres" : "Metres");
    });

// Streams that cannot tell, or that fit neither reading, leave it unknown however long.
TEST(RotationSenseMeter, StaysUnknownWhereTheDataCannotTell) {
    struct Case {
        const char* what;
        bool skeletonDefined;
        double amount;  // 0: at rest
        bool localPositions;
        int framesUsed;  // -1: some
    };
    const Case cases[] = {
        {"a figure at rest", true, 0.0, false, 0},
        {"hardly moving", true, 0.01, false, 0},
        {"no skeleton in the model", false, 1.0, false, 0},
        {"positions that are not where the rotations say", true, 1.0, true, -1},
    };
    for (const Case& c : cases) {
        for (int sense : {PalluxRotationSenseRightHand, PalluxRotationSenseLeftHand}) {
            Model model(1.0, c.skeletonDefined);
            RotationSenseMeter meter;
            meter.SetDescriptions(model.defs);
            Stream stream;
            for (int i = 0; i < 300; ++i) {
                sFrameOfMocapData& f = stream.Make(i, sense, 1.0, c.amount);
                if (c.localPositions) {
                    for (int s = 1; s < kSegments; ++s) {  // each relative to its parent
                        stream.segments[static_cast<size_t>(s)].x =
                            static_cast<float>(kOffset[s].x);
                        stream.segments[static_cast<size_t>(s)].y =
                            static_cast<float>(kOffset[s].y);
                        stream.segments[static_cast<size_t>(s)].z =
                            static_cast<float>(kOffset[s].z);
                    }
                }
                meter.AddFrame(f);
            }
            const sRotationSenseReport r = meter.Report();
            EXPECT_EQ(r.sense, PalluxRotationSenseUnknown) << c.what;
            if (c.framesUsed >= 0) {
                EXPECT_EQ(r.framesUsed, c.framesUsed) << c.what;
            } else {
                EXPECT_GT(r.framesUsed, RotationSenseMeter::kMinFrames) << c.what;
            }
            if (c.amount == 0.0) {
                EXPECT_EQ(r.residualRightMm, 0.0) << c.what;
                EXPECT_EQ(r.residualLeftMm, 0.0) << c.what;
            }
        }
    }
}

TEST(RotationSenseMeter, AStreamWithoutModelDefinitionsOrSkeletonsStaysUnknown) {
    RotationSenseMeter meter;
    Stream stream;
    for (int i = 0; i < 100; ++i) {
        meter.AddFrame(stream.Make(i, PalluxRotationSenseRightHand, 1.0));
    }
    EXPECT_EQ(meter.Report().sense, PalluxRotationSenseUnknown) << "no descriptions";

    // A rigid-body-only stream: moving props, no skeleton anywhere.
    Model props(1.0, false);
    meter.SetDescriptions(props.defs);
    std::unique_ptr<sFrameOfMocapData> frame(new sFrameOfMocapData());
    for (int i = 0; i < 200; ++i) {
        frame->frameNumber = i;
        frame->rigidBodyCount = 1;
        const Q q = About({0, 1, 0}, 2.0 * i);
        sRigidBodySample& rb = frame->rigidBodies[0];
        rb.id = 100;
        rb.x = static_cast<float>(i), rb.y = 1000, rb.z = 0;
        rb.qx = static_cast<float>(q.x), rb.qy = static_cast<float>(q.y);
        rb.qz = static_cast<float>(q.z), rb.qw = static_cast<float>(q.w);
        meter.AddFrame(*frame);
    }
    EXPECT_EQ(meter.Report().sense, PalluxRotationSenseUnknown);
    EXPECT_EQ(meter.Report().framesUsed, 0);
}

// A still figure away from its rest pose tells as well as a moving one; tracker noise of a
// millimetre and segments sent in another order than defined change nothing.
TEST(RotationSenseMeter, DecidesFromAStillPoseNoiseAndAnyOrder) {
    for (int sense : {PalluxRotationSenseRightHand, PalluxRotationSenseLeftHand}) {
        Model model(1.0);
        RotationSenseMeter meter;
        meter.SetDescriptions(model.defs);
        Stream stream;
        stream.order = {3, 5, 0, 2, 1, 4};
        for (int i = 0; i < RotationSenseMeter::kMinFrames; ++i) {
            sFrameOfMocapData& f = stream.Make(7, sense, 1.0, 1.0, 1.0);
            f.frameNumber = i;
            meter.AddFrame(f);
        }
        EXPECT_EQ(meter.Report().sense, sense);
    }
}

// Reset forgets the decision and the evidence; the descriptions stay. A server restarted as
// the other kind is then measured anew. Other definitions forget too.
TEST(RotationSenseMeter, ResetMeasuresAgain) {
    Model model(1.0);
    RotationSenseMeter meter;
    meter.SetDescriptions(model.defs);
    Stream stream;
    for (int i = 0; i < 40; ++i) {
        meter.AddFrame(stream.Make(i, PalluxRotationSenseRightHand, 1.0));
    }
    ASSERT_EQ(meter.Report().sense, PalluxRotationSenseRightHand);
    meter.Reset();
    const sRotationSenseReport cleared = meter.Report();
    EXPECT_EQ(cleared.sense, PalluxRotationSenseUnknown);
    EXPECT_EQ(cleared.framesUsed, 0);
    EXPECT_EQ(cleared.residualRightMm, 0.0);
    for (int i = 0; i < 40; ++i) {
        meter.AddFrame(stream.Make(i, PalluxRotationSenseLeftHand, 1.0));
    }
    EXPECT_EQ(meter.Report().sense, PalluxRotationSenseLeftHand);
    // The same definitions asked for again keep the decision; other ones forget it.
    meter.SetDescriptions(model.defs);
    EXPECT_EQ(meter.Report().sense, PalluxRotationSenseLeftHand);
    model.skeleton.rigidBodies[3].x += 1.0f;
    meter.SetDescriptions(model.defs);
    EXPECT_EQ(meter.Report().sense, PalluxRotationSenseUnknown);
    EXPECT_EQ(meter.Report().framesUsed, 0);
}

// Whatever a frame or a definition holds, the meter reads only what is counted and stays
// sound: negative and huge counts, missing arrays, segments that are not there, a parent that
// names itself, values that are not numbers.
TEST(RotationSenseMeter, ReadsOnlyWhatFramesAndDefinitionsHold) {
    Model model(1.0);
    model.skeleton.rigidBodies[1].secondId = model.skeleton.rigidBodies[1].id;  // itself
    model.skeleton.rigidBodies[2].x = std::nanf("");
    RotationSenseMeter meter;
    sDataDescriptions odd = model.defs;
    odd.descriptionCount = 100000;  // entries past the second are zero: type 0, no def
    meter.SetDescriptions(odd);
    sSkeletonDef huge = model.skeleton;
    huge.rigidBodyCount = 1 << 30;
    sDataDescriptions hugeDefs{};
    hugeDefs.descriptionCount = 1;
    hugeDefs.entries[0] = {DESC_SKELETON, &huge};
    RotationSenseMeter hugeMeter;
    hugeMeter.SetDescriptions(hugeDefs);  // reads its 200 segments, no more

    Stream stream;
    for (int i = 0; i < 200; ++i) {
        sFrameOfMocapData& f = stream.Make(i, PalluxRotationSenseRightHand, 1.0);
        switch (i % 5) {
            case 0:
                f.skeletonCount = -3;
                break;
            case 1:
                f.skeletons[0].rigidBodies = nullptr;
                break;
            case 2:
                f.skeletons[0].rigidBodyCount = 2;  // the others are not there
                break;
            case 3:
                stream.segments[0].qw = std::nanf("");
                stream.segments[0].qx = stream.segments[0].qy = stream.segments[0].qz = 0;
                break;
            default:
                break;
        }
        meter.AddFrame(f);
        hugeMeter.AddFrame(f);
    }
    // The frames left whole still tell (the segments under the odd ones sit out).
    EXPECT_EQ(meter.Report().sense, PalluxRotationSenseRightHand);
    EXPECT_EQ(hugeMeter.Report().sense, PalluxRotationSenseRightHand);
}

// The decision in words, as the trace and the listener give it: millimetres below ten
// centimetres, centimetres above.
TEST(RotationSenseMeter, DescribesTheDecisionWithItsFigures) {
    struct Case {
        sRotationSenseReport report;
        const char* text;
    };
    const Case cases[] = {
        {{PalluxRotationSenseRightHand, 120, 0.3, 410.0},
         "Rotation sense of the stream: right-hand (over 120 frames: 0.3 mm against 41.0 cm the "
         "other way)."},
        {{PalluxRotationSenseLeftHand, 30, 95.04, 0.04},
         "Rotation sense of the stream: left-hand (over 30 frames: 0.0 mm against 95.0 mm the "
         "other way)."},
        {{PalluxRotationSenseUnknown, 12, 3.0, 4.0},
         "Rotation sense of the stream: not known yet (12 frames tell)."},
    };
    for (const Case& c : cases) {
        char text[160];
        RotationSenseMeter::Describe(c.report, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    char small[8];
    RotationSenseMeter::Describe(cases[0].report, small, sizeof small);
    EXPECT_STREQ(small, "Rotatio") << "cut to fit, NUL-ended";
    EXPECT_STREQ(RotationSenseMeter::SenseName(PalluxRotationSenseLeftHand), "left-hand");
    EXPECT_EQ(RotationSenseMeter::SenseName(PalluxRotationSenseUnknown), nullptr);
}

}  // namespace
}  // namespace ostra::client
