/*
 * Works out whether a stream's quaternions turn vectors by the right-hand or the left-hand rule,
 * by testing both readings against the skeletons' own geometry. SetDescriptions stores each
 * measured segment's parent and offset; AddFrame turns that offset by the parent's streamed
 * rotation both ways and sums how far each result lies from the actual parent-to-child vector.
 * Decide then settles the sense once one reading fits and the other clearly does not. Frames that
 * come before a skeleton is described add nothing, and once the sense is settled frames are
 * ignored until Reset or changed descriptions.
 */
#include "client/RotationSense.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace ostra::client {

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};

Vec Sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Norm2(Vec v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// v turned by the unit quaternion (x, y, z, w) under the right-hand rule, q v q*; `inverse`
// turns it by q* instead, q* v q.
Vec Turn(const double q[4], Vec v, bool inverse) {
    // Negating x, y and z gives the inverse of a unit quaternion. With q = (0, 0, 0.707, 0.707), a
    // quarter turn about z, (1, 0, 0) becomes (0, 1, 0), or (0, -1, 0) when inverse.
    const double s = inverse ? -1.0 : 1.0;
    const double x = s * q[0], y = s * q[1], z = s * q[2], w = q[3];
    // t = 2 (u x v); v' = v + w t + u x t
    const double tx = 2 * (y * v.z - z * v.y);
    const double ty = 2 * (z * v.x - x * v.z);
    const double tz = 2 * (x * v.y - y * v.x);
    return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz),
            v.z + w * tz + (x * ty - y * tx)};
}

// One NaN or infinity would stay in the running sums and spoil later decisions, so such samples
// are left out.
bool Finite(const sRigidBodySample& s) {
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.qx) &&
           std::isfinite(s.qy) && std::isfinite(s.qz) && std::isfinite(s.qw);
}

constexpr int kNoParent = -1;

}  // namespace

struct RotationSenseMeter::Model {
    struct Segment {
        int id = 0;
        int parent = kNoParent;  // index in the skeleton's segments
        Vec offset;
        bool operator==(const Segment& o) const {
            return id == o.id && parent == o.parent && offset.x == o.offset.x &&
                   offset.y == o.offset.y && offset.z == o.offset.z;
        }
    };
    struct Skeleton {
        int id = 0;
        std::vector<Segment> segments;
        // Exact and dependent on order: the same segments listed differently count as a changed
        // model.
        bool operator==(const Skeleton& o) const { return id == o.id && segments == o.segments; }
    };
    std::vector<Skeleton> skeletons;
};

RotationSenseMeter::RotationSenseMeter() : model_(new Model()) {}

RotationSenseMeter::~RotationSenseMeter() {
    delete model_;
}

// The model and the unit scale survive; only the measurements and the verdict go.
void RotationSenseMeter::Reset() {
    evidence_ = Evidence();
    sense_ = PalluxRotationSenseUnknown;
}

// The scale affects only the millimetres in Report; the decision works with ratios and holds in
// any unit. A rejected value leaves the earlier scale in place.
void RotationSenseMeter::SetMillimetresPerUnit(double millimetres) {
    if (std::isfinite(millimetres) && millimetres > 0) {
        millimetresPerUnit_ = millimetres;
    }
}

void RotationSenseMeter::SetDescriptions(const sDataDescriptions& defs) {
    std::vector<Model::Skeleton> read;
    const int count =
        defs.descriptionCount < kMaxDescriptions ? defs.descriptionCount : kMaxDescriptions;
    for (int i = 0; i < count; ++i) {
        const sDescriptionEntry& entry = defs.entries[i];
        if (entry.type != DESC_SKELETON || entry.def == nullptr) {
            continue;
        }
        const sSkeletonDef& def = *static_cast<const sSkeletonDef*>(entry.def);
        Model::Skeleton skeleton;
        skeleton.id = def.id;
        int n = def.rigidBodyCount;
        // The cap also keeps at[] in AddFrame large enough for these segments. A segment whose
        // parent lies beyond the cap is left without one.
        n = n < 0 ? 0 : (n > kMeasuredSegments ? kMeasuredSegments : n);
        skeleton.segments.resize(static_cast<size_t>(n));
        for (int s = 0; s < n; ++s) {
            const sRigidBodyDef& seg = def.rigidBodies[s];
            Model::Segment& out = skeleton.segments[static_cast<size_t>(s)];
            out.id = seg.id;
            out.offset = {seg.x, seg.y, seg.z};
            // The parent is the segment whose id is secondId; none for the root (and for a
            // segment that names itself or no segment of the skeleton).
            for (int p = 0; p < n; ++p) {
                if (p != s && def.rigidBodies[p].id == seg.secondId) {
                    out.parent = p;
                    break;
                }
            }
            // Clearing the parent takes this segment out of the measurement, yet its children can
            // still use it, as they need only its streamed pose.
            if (!(std::isfinite(out.offset.x) && std::isfinite(out.offset.y) &&
                  std::isfinite(out.offset.z))) {
                out.parent = kNoParent;
            }
        }
        read.push_back(std::move(skeleton));
    }
    // Identical descriptions keep the evidence gathered so far; changed ones discard it, because
    // it was measured against the old offsets.
    if (read == model_->skeletons) {
        return;
    }
    model_->skeletons = std::move(read);
    Reset();
}

void RotationSenseMeter::AddFrame(const sFrameOfMocapData& frame) {
    if (sense_ != PalluxRotationSenseUnknown || model_->skeletons.empty()) {
        return;
    }
    int skeletons = frame.skeletonCount;
    skeletons =
        skeletons < 0 ? 0 : (skeletons > kMeasuredSkeletons ? kMeasuredSkeletons : skeletons);
    bool counted = false;
    // Gathered apart so that framesUsed rises by one per contributing frame, however many segments
    // counted.
    Evidence frameEvidence;
    for (int k = 0; k < skeletons; ++k) {
        const sSkeletonSample& sample = frame.skeletons[k];
        if (sample.rigidBodies == nullptr || sample.rigidBodyCount <= 0) {
            continue;
        }
        const Model::Skeleton* skeleton = nullptr;
        for (const Model::Skeleton& s : model_->skeletons) {
            if (s.id == sample.id) {
                skeleton = &s;
                break;
            }
        }
        if (skeleton == nullptr) {
            continue;
        }
        const int n = static_cast<int>(skeleton->segments.size());
        const int streamed =
            sample.rigidBodyCount < kMeasuredSegments ? sample.rigidBodyCount : kMeasuredSegments;
        // Where each defined segment is in the frame: servers send them in definition order,
        // so look there first and search only when the ids say otherwise.
        int at[kMeasuredSegments];
        for (int s = 0; s < n; ++s) {
            const int id = skeleton->segments[static_cast<size_t>(s)].id;
            at[s] = -1;
            if (s < streamed && sample.rigidBodies[s].id == id) {
                at[s] = s;
                continue;
            }
            for (int f = 0; f < streamed; ++f) {
                if (sample.rigidBodies[f].id == id) {
                    at[s] = f;
                    break;
                }
            }
        }
        for (int s = 0; s < n; ++s) {
            const Model::Segment& seg = skeleton->segments[static_cast<size_t>(s)];
            // The kNoParent test must come before seg.parent is used as an index. A segment
            // missing from the frame, or whose parent is missing, is skipped.
            if (seg.parent == kNoParent || at[s] < 0 || at[seg.parent] < 0) {
                continue;
            }
            const sRigidBodySample& child = sample.rigidBodies[at[s]];
            const sRigidBodySample& parent = sample.rigidBodies[at[seg.parent]];
            if (!Finite(child) || !Finite(parent)) {
                continue;
            }
            const double len2 = Norm2(seg.offset);
            double q[4] = {parent.qx, parent.qy, parent.qz, parent.qw};
            const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            // A zero offset has no direction to compare, and a quaternion this short cannot be
            // normalised reliably for Turn.
            if (len2 <= 0 || !(qn > 1e-6)) {
                continue;
            }
            for (double& c : q) {
                c /= qn;
            }
            const Vec bone = Sub({child.x, child.y, child.z}, {parent.x, parent.y, parent.z});
            // The two readings coincide when the parent is unturned, makes a half turn or turns
            // about the offset itself.
            const Vec right = Turn(q, seg.offset, false);
            const Vec left = Turn(q, seg.offset, true);
            // Only where the two readings put the segment apart does it tell anything.
            if (Norm2(Sub(right, left)) < kTellApart * kTellApart * len2) {
                continue;
            }
            // For an offset of (100, 0, 0), a parent turned a quarter about z and a child at (0,
            // 98, 0) from it, this adds 4 to sumRight, 39204 to sumLeft and 10000 to sumOffset.
            frameEvidence.sumRight += Norm2(Sub(bone, right));
            frameEvidence.sumLeft += Norm2(Sub(bone, left));
            frameEvidence.sumOffset += len2;
            ++frameEvidence.pieces;
            counted = true;
        }
    }
    if (!counted) {
        return;
    }
    evidence_.sumRight += frameEvidence.sumRight;
    evidence_.sumLeft += frameEvidence.sumLeft;
    evidence_.sumOffset += frameEvidence.sumOffset;
    evidence_.pieces += frameEvidence.pieces;
    ++evidence_.framesUsed;
    Decide();
}

void RotationSenseMeter::Decide() {
    if (evidence_.framesUsed < kMinFrames || evidence_.sumOffset <= 0) {
        return;
    }
    // Shares of the bones' length, root mean square over the counted pieces.
    const double right = std::sqrt(evidence_.sumRight / evidence_.sumOffset);
    // With sums of 4, 39204 and 10000 the shares are right = 0.02 and left = 1.98, whatever the
    // unit.
    const double left = std::sqrt(evidence_.sumLeft / evidence_.sumOffset);
    // One reading must fit closely, the other miss badly, and the gap be wide in proportion.
    // Otherwise the sense stays unknown and later frames add to the same sums.
    const auto fits = [](double small, double large) {
        return small <= kSmall && large >= kLarge && large >= kLargeOverSmall * small;
    };
    if (fits(right, left)) {
        sense_ = PalluxRotationSenseRightHand;
    } else if (fits(left, right)) {
        sense_ = PalluxRotationSenseLeftHand;
    }
}

sRotationSenseReport RotationSenseMeter::Report() const {
    sRotationSenseReport report;
    report.sense = sense_;
    report.framesUsed = evidence_.framesUsed;
    // The fallback of 1 gives residuals of 0 before anything has counted. Unlike in Decide, the
    // result is a distance per piece, not a share of length.
    const double pieces = evidence_.pieces > 0 ? static_cast<double>(evidence_.pieces) : 1.0;
    report.residualRightMm = std::sqrt(evidence_.sumRight / pieces) * millimetresPerUnit_;
    report.residualLeftMm = std::sqrt(evidence_.sumLeft / pieces) * millimetresPerUnit_;
    return report;
}

const char* RotationSenseMeter::SenseName(int sense) {
    switch (sense) {
        case PalluxRotationSenseRightHand:
            return "right-hand";
        case PalluxRotationSenseLeftHand:
            return "left-hand";
        default:
            return nullptr;
    }
}

namespace {

// Millimetres below a centimetre's tenfold, centimetres above.
void Length(double mm, char* text, int size) {
    // Written as a negation so that NaN takes the centimetre branch; 99.9 prints as "99.9 mm" and
    // 100 as "10.0 cm".
    if (!(mm < 100.0)) {
        std::snprintf(text, static_cast<size_t>(size), "%.1f cm", mm / 10.0);
    } else {
        std::snprintf(text, static_cast<size_t>(size), "%.1f mm", mm);
    }
}

}  // namespace

void RotationSenseMeter::Describe(const sRotationSenseReport& report, char* text, int size) {
    if (text == nullptr || size <= 0) {
        return;
    }
    const char* name = SenseName(report.sense);
    if (name == nullptr) {
        std::snprintf(text, static_cast<size_t>(size),
                      "Rotation sense of the stream: not known yet (%d frames tell).",
                      report.framesUsed);
        return;
    }
    const bool right = report.sense == PalluxRotationSenseRightHand;
    char fit[32], off[32];
    // The settled sense picks which residual is shown as the fit; the other goes in as the
    // comparison.
    Length(right ? report.residualRightMm : report.residualLeftMm, fit, sizeof fit);
    Length(right ? report.residualLeftMm : report.residualRightMm, off, sizeof off);
    std::snprintf(text, static_cast<size_t>(size),
                  "Rotation sense of the stream: %s (over %d frames: %s against %s the other way).",
                  name, report.framesUsed, fit, off);
}

}  // namespace ostra::client
