/*
 * Builds a synthetic capture volume once and then works out the frame for any moment in it, taking
 * the time from the frame index alone. The constructor lays out the model from the options;
 * Capture later walks that model beside the same segment layout, so the names, ids and order in a
 * frame match the definition a client was given. The scene keeps nothing between captures: its
 * methods are const, and frames may be asked for in any order or more than once. Poses are
 * converted to the chosen application's convention as they are stored.
 */
#include "tools/pallux-sim/SimScene.h"

#include <cmath>

#include "tools/pallux-sim/SegmentLayout.h"
#include "tools/pallux-sim/ServerFrame.h"
#include "tools/pallux-sim/WalkMotion.h"

namespace ostra::sim {
namespace {

// Prop markers, in the prop's own frame (metres).
const Vec3 kPropMarkerOffsets[kPropMarkers] = {{0.05, 0, 0}, {-0.03, 0, 0.04}, {0, 0.03, -0.04}};

std::string WalkerName(int i) {
    return "Walker" + std::to_string(i + 1);
}
std::string PropName(int j) {
    return "Prop" + std::to_string(j + 1);
}

// Ids start at 1 while indexes start at 0.
int32_t SkeletonId(int i) {
    return i + 1;
}
// Packs the skeleton id into the high 16 bits and the segment's layout position plus one into the
// low 16, so segments of different walkers never share an id. The third segment of the second
// walker gets (2 << 16) | 3 = 131075.
int32_t SegmentId(int i, size_t segment) {
    return static_cast<int32_t>((static_cast<uint32_t>(SkeletonId(i)) << 16) | (segment + 1));
}
int32_t PropId(int j) {
    return j + 1;
}

// An end site has no joint of its own, so it takes the far end of the joint it names; other
// segments sit at the joint itself.
Vec3 SegmentPoint(const JointPose& joint, const SegmentTemplate& tmpl) {
    return tmpl.endSite ? joint.end : joint.joint;
}

Point Minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

}  // namespace

SimScene::SimScene(const SimOptions& options) : options_(options) {
    version_.major = options.protocolMajor;
    version_.minor = options.protocolMinor;
    // With no skeletons in the model, Capture produces no walkers either, because it loops over
    // the model and not over the options.
    int skeletons = version_.HasSkeletons() ? options.skeletons : 0;
    const std::vector<SegmentTemplate>& layout = SegmentLayout(options.app, options.toes);
    WalkPose rest = RestPose();

    // Marker sets go in walkers first, then props. Capture must add its samples in the same order.
    for (int i = 0; i < skeletons; ++i) {
        MarkerSetDef set;
        set.name = WalkerName(i);
        for (const SegmentTemplate& tmpl : layout) {
            set.markerNames.push_back(set.name + "_" + tmpl.name);
        }
        model_.markerSets.push_back(set);
    }
    for (int j = 0; j < options.rigidBodies; ++j) {
        MarkerSetDef set;
        set.name = PropName(j);
        for (int k = 0; k < kPropMarkers; ++k) {
            set.markerNames.push_back(set.name + "_" + std::to_string(k + 1));
        }
        model_.markerSets.push_back(set);
        RigidBodyDef rb;
        rb.name = PropName(j);
        rb.id = PropId(j);
        model_.rigidBodies.push_back(rb);
    }
    // A second pass over the walkers, with one segment per layout entry in layout order. Capture
    // relies on this when it uses one index for both the layout and the model's segments.
    for (int i = 0; i < skeletons; ++i) {
        SkeletonDef sk;
        sk.name = WalkerName(i);
        sk.id = SkeletonId(i);
        for (size_t s = 0; s < layout.size(); ++s) {
            const SegmentTemplate& tmpl = layout[s];
            RigidBodyDef seg;
            seg.name = tmpl.name;
            seg.id = SegmentId(i, s);
            Point at = ToServerPoint(options.app, SegmentPoint(rest.joints[tmpl.joint], tmpl));
            // A root keeps its rest position as its offset. A child stores the difference from its
            // parent's rest position, with both points converted first so that the subtraction
            // happens in the server's own convention.
            if (tmpl.parent < 0) {
                seg.offset = at;
            } else {
                const SegmentTemplate& up = layout[static_cast<size_t>(tmpl.parent)];
                seg.parentId = SegmentId(i, static_cast<size_t>(tmpl.parent));
                seg.offset =
                    Minus(at, ToServerPoint(options.app, SegmentPoint(rest.joints[up.joint], up)));
            }
            sk.segments.push_back(seg);
        }
        model_.skeletons.push_back(sk);
    }
}

// Capture labels one marker per segment and kPropMarkers per prop, and this sum must follow it.
// Two walkers of 20 segments and one prop give 43; the loose markers carry no label and are left
// out.
int SimScene::LabeledMarkerCount() const {
    int n = 0;
    for (const SkeletonDef& sk : model_.skeletons) {
        n += static_cast<int>(sk.segments.size());
    }
    return n + kPropMarkers * static_cast<int>(model_.rigidBodies.size());
}

void SimScene::Timecode(int64_t index, uint32_t& timecode, uint32_t& subframe) const {
    // Whole timecode frames elapsed, and the stream frames since the last one.
    double seconds = static_cast<double>(index) / options_.rate;
    // The small tolerances keep rounding from moving an exact boundary to the wrong side. At 120
    // frames a second, index 103 is 25.75 timecode frames in, so tcFrames is 25, whose first
    // stream frame is 100, and the subframe is 3.
    int64_t tcFrames = static_cast<int64_t>(std::floor(seconds * kTimecodeRate + 1e-9));
    int64_t firstOfTc = static_cast<int64_t>(
        std::ceil(static_cast<double>(tcFrames) * options_.rate / kTimecodeRate - 1e-9));
    // The added 3600 seconds make the clock begin at one o'clock; the hours wrap at 24.
    int64_t totalSeconds = tcFrames / kTimecodeRate + 3600;
    uint32_t hours = static_cast<uint32_t>((totalSeconds / 3600) % 24);
    uint32_t minutes = static_cast<uint32_t>((totalSeconds / 60) % 60);
    uint32_t secs = static_cast<uint32_t>(totalSeconds % 60);
    uint32_t frames = static_cast<uint32_t>(tcFrames % kTimecodeRate);
    timecode = (hours << 24) | (minutes << 16) | (secs << 8) | frames;
    subframe = index > firstOfTc ? static_cast<uint32_t>(index - firstOfTc) : 0;
}

void SimScene::Capture(int64_t index, int32_t frameNumber, FrameSample& out) const {
    const App app = options_.app;
    const double t = static_cast<double>(index) / options_.rate;
    const std::vector<SegmentTemplate>& layout = SegmentLayout(app, options_.toes);
    // Ostra's lengths are a thousand times the other application's numbers, here and in the mean
    // error.
    const float markerSize = app == App::Ostra ? 14.0f : 0.014f;
    const float meanError = app == App::Ostra ? 0.3f : 0.0003f;

    // Clears whatever the caller's object held, since everything below appends.
    out = FrameSample();
    out.frameNumber = frameNumber;
    out.markerSets.reserve(model_.markerSets.size());
    int32_t labelId = 1;  // labeled markers are numbered in frame order, props first

    // Kept apart until the props are done, because the walkers' markers come first among the
    // marker sets but last among the labeled markers.
    std::vector<MarkerSetSample> walkerSets;
    for (size_t i = 0; i < model_.skeletons.size(); ++i) {
        WalkPose pose = ComputeWalk(t, static_cast<int>(i));
        SkeletonSample sk;
        sk.id = model_.skeletons[i].id;
        MarkerSetSample set;
        set.name = model_.skeletons[i].name;
        for (size_t s = 0; s < layout.size(); ++s) {
            const SegmentTemplate& tmpl = layout[s];
            const JointPose& joint = pose.joints[tmpl.joint];
            RigidBodySample seg;
            seg.id = model_.skeletons[i].segments[s].id;
            seg.position = ToServerPoint(app, SegmentPoint(joint, tmpl));
            ToServerRotation(app, options_.rotationSense, joint.rotation, seg);
            seg.meanError = meanError;
            sk.segments.push_back(seg);
            set.markers.push_back(seg.position);
        }
        out.skeletons.push_back(sk);
        walkerSets.push_back(set);
    }
    // This has to be a copy: the labeling loop at the end still reads walkerSets.
    out.markerSets = walkerSets;

    for (size_t j = 0; j < model_.rigidBodies.size(); ++j) {
        PropPose pose = ComputeProp(t, static_cast<int>(j));
        RigidBodySample rb;
        rb.id = model_.rigidBodies[j].id;
        rb.position = ToServerPoint(app, pose.position);
        ToServerRotation(app, options_.rotationSense, pose.rotation, rb);
        MarkerSetSample set;
        set.name = model_.rigidBodies[j].name;
        for (const Vec3& offset : kPropMarkerOffsets) {
            // The offset is turned and moved with the prop first, and only the finished point is
            // converted.
            Point m = ToServerPoint(app, pose.position + Rotate(pose.rotation, offset));
            rb.markers.push_back(m);
            rb.markerIds.push_back(static_cast<uint32_t>(labelId));
            rb.markerSizes.push_back(markerSize);
            out.labeledMarkers.push_back({labelId++, m, markerSize});
            set.markers.push_back(m);
        }
        rb.meanError = meanError;
        out.rigidBodies.push_back(rb);
        out.markerSets.push_back(set);
    }
    // Numbering carries on from the props: with one prop, its markers hold labels 1 to 3 and the
    // first walker's first segment gets 4.
    for (const MarkerSetSample& set : walkerSets) {
        for (const Point& m : set.markers) {
            out.labeledMarkers.push_back({labelId++, m, markerSize});
        }
    }

    // Two stray reflections on the floor that belong to nothing.
    for (int k = 0; k < 2; ++k) {
        // The strays sit at x = -2.5 and 2.5 and tremble by at most 0.0005, so they are not
        // perfectly still from frame to frame.
        double wobble = 0.0005 * std::sin(7.0 * t + k);
        out.looseMarkers.push_back(ToServerPoint(app, {-2.5 + 5.0 * k + wobble, 0.005, 2.0}));
    }

    out.latency = 4.5f;
    Timecode(index, out.timecode, out.timecodeSubframe);
}

}  // namespace ostra::sim
