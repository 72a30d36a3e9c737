/*
 * Turns the motion of a take into BVH or CSV text and hands it piece by piece to a sink. For BVH,
 * one skeleton, its units and its rotation sense are settled first, its segments are put into a
 * parent-first joint list, and the frames holding all of them are kept; the hierarchy and every
 * motion line then follow that same list. CSV needs neither units nor sense, as it passes the
 * server's numbers on and leaves cells blank where a pose is absent. Both thin out the frames with
 * EveryNth and take their time step from FramePeriod. The refusals come before the first piece
 * reaches the sink.
 */
#include "tools/pallux-take/TakeExport.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace ostra::take {
namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;
constexpr double kCentimetresPerMetre = 100.0;
// Frame numbers that drop by more than this start a new count: the server restarted.
constexpr int32_t kRestartDrop = 100;

#if defined(__GNUC__)
// Lets the compiler check the arguments against the format string, which it cannot otherwise do
// for a variadic function of our own.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
// Cuts its result at 511 characters. The callers here pass numbers only; names of any length are
// joined as strings instead.
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A joint name as BVH readers split it: one word without braces. Other characters are kept.
std::string BvhName(const SegmentModel& s) {
    // A nameless segment still needs a word after ROOT or JOINT, so id 7 becomes "segment_7".
    if (s.name.empty()) {
        return "segment_" + std::to_string(s.id);
    }
    std::string name = s.name;
    for (char& c : name) {
        // Compared as unsigned, or the bytes of UTF-8 letters could be negative, pass for control
        // characters and be replaced. "Left Arm" becomes "Left_Arm".
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7f || c == '{' || c == '}') {
            c = '_';
        }
    }
    return name;
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled: a"b is written as "a""b".
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// A quaternion in double precision, the identity by default.
struct Q {
    double x = 0, y = 0, z = 0, w = 1;
};

// The product a * b turns by b first and then by a.
Q Multiply(const Q& a, const Q& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// The inverse rotation, but only for a unit quaternion; WorldRotation normalises before anything
// is conjugated.
Q Conjugate(const Q& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// The rotation that turns the segment from its rest pose into the world, whatever the sense:
// a left-hand server's quaternion turns the other way.
Q WorldRotation(const Pose& p, Sense sense) {
    Q q{p.qx, p.qy, p.qz, p.qw};
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A quaternion of length zero has no direction and is left as it is, which avoids a division
    // by zero; EulerZXY then gives zero angles for it.
    if (n > 0) {
        q = {q.x / n, q.y / n, q.z / n, q.w / n};
    }
    return sense == Sense::LeftHand ? Conjugate(q) : q;
}

// Angles (degrees) of R = Rz(z) Rx(x) Ry(y), the order of the channels "Zrotation Xrotation
// Yrotation" read left to right.
void EulerZXY(const Q& q, double& z, double& x, double& y) {
    // The elements rRC (row, column) of the rotation matrix that the angles need. Multiplied out,
    // Rz Rx Ry has r21 = sin x, r01 = -sin z cos x, r11 = cos z cos x, r20 = -cos x sin y and r22
    // = cos x cos y, so each atan2 below divides out the common cos x.
    const double r01 = 2 * (q.x * q.y - q.z * q.w);
    const double r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const double r21 = 2 * (q.y * q.z + q.x * q.w);
    const double r20 = 2 * (q.x * q.z - q.y * q.w);
    const double r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    // Rounding can carry r21 just past 1 or -1, where asin would give NaN.
    const double s = std::fmax(-1.0, std::fmin(1.0, r21));
    x = std::asin(s);
    if (std::fabs(s) < 0.9999999) {
        z = std::atan2(-r01, r11);
        y = std::atan2(-r20, r22);
    } else {  // gimbal lock: the turn about y is folded into z
        // With x at 90 degrees, r10 and r00 are the sine and cosine of z + y (of z - y at -90), so
        // only that one angle can be known. Turns of z = 30 and y = 20 come out as z = 50 and y =
        // 0, the same rotation.
        const double r10 = 2 * (q.x * q.y + q.z * q.w);
        const double r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        z = std::atan2(r10, r00);
        y = 0;
    }
    z *= kDegrees;
    x *= kDegrees;
    y *= kDegrees;
}

// What both formats share: the chosen units and sense, the frames to write.
struct Plan {
    double scale = 1;  // to centimetres
    Sense sense = Sense::Unknown;
    double period = 0.01;
    // Points into the TakeMotion being exported, which must outlive the plan.
    std::vector<const MotionFrame*> frames;
};

bool ChooseUnits(const TakeMotion& m, const ExportChoice& c, Plan& plan, std::string& error) {
    // An application named by the caller wins over the one found in the take.
    const ServerApp app = c.app != ServerApp::Unknown ? c.app : m.app;
    if (app == ServerApp::Unknown) {
        error = "the take's server \"" + m.appName +
                "\" is neither Halden nor Ostra, so its units cannot be told (--app halden|ostra "
                "names them)";
        return false;
    }
    // A server unit of 0.001 m, for example, gives a scale of 0.1.
    plan.scale = MetresPerUnit(app) * kCentimetresPerMetre;
    return true;
}

bool ChooseSense(const TakeMotion& m, const ExportChoice& c, Plan& plan, std::string& error) {
    // As with the units, the caller's choice comes before the measured one. Going on with an
    // unknown sense could turn every joint the wrong way, so it is refused.
    plan.sense = c.sense != Sense::Unknown ? c.sense : m.sense;
    if (plan.sense == Sense::Unknown) {
        error = "the take's rotation sense cannot be told. " + m.senseReport +
                " --rotation-sense right-hand|left-hand names it.";
        return false;
    }
    return true;
}

// On success `out` points into m.skeletons. Without a name in the choice, a take with exactly one
// skeleton needs none; several are refused with their names listed.
bool ChooseSkeleton(const TakeMotion& m, const ExportChoice& c, const SkeletonModel*& out,
                    std::string& error) {
    out = nullptr;
    std::string names;
    // Runs through all skeletons even after a match, as it also gathers the names for the error
    // messages.
    for (const SkeletonModel& s : m.skeletons) {
        names += (names.empty() ? "" : ", ") + s.name;
        if (!c.skeleton.empty() && s.name == c.skeleton) {
            out = &s;
        }
    }
    if (m.skeletons.empty()) {
        error = "the take's model definitions hold no skeleton";
        return false;
    }
    if (!c.skeleton.empty() && out == nullptr) {
        error = "the take holds no skeleton named \"" + c.skeleton + "\" (it holds " + names + ")";
        return false;
    }
    if (c.skeleton.empty()) {
        if (m.skeletons.size() > 1) {
            error = "the take holds " + std::to_string(m.skeletons.size()) + " skeletons (" +
                    names + "): --skeleton NAME chooses one";
            return false;
        }
        out = &m.skeletons[0];
    }
    return true;
}

// Null when the frame has no such skeleton: ExportBvh drops that frame, ExportCsv leaves its cells
// blank.
const PoseSet* FindSet(const MotionFrame& f, int32_t id) {
    for (const PoseSet& s : f.skeletons) {
        if (s.id == id) {
            return &s;
        }
    }
    return nullptr;
}

const Pose* FindPose(const std::vector<Pose>& poses, int32_t id) {
    for (const Pose& p : poses) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

// Every n-th stored frame; a datagram stored twice (the same number again) counts once.
std::vector<const MotionFrame*> EveryNth(const std::vector<const MotionFrame*>& frames, int n) {
    std::vector<const MotionFrame*> out;
    const MotionFrame* last = nullptr;
    int k = 0;
    for (const MotionFrame* f : frames) {
        // Compares with the previous frame only, so equal numbers further apart both stay. With n
        // = 2, the numbers 10, 11, 11, 12, 13 give 10 and 12; counting the repeat would shift the
        // choice to 10, 11 and 13.
        if (last != nullptr && f->number == last->number) {
            continue;
        }
        last = f;
        if (k++ % n == 0) {
            out.push_back(f);
        }
    }
    return out;
}

// The skeleton's segments in hierarchy order: parents before children, as BVH writes them.
struct Joint {
    const SegmentModel* segment;
    int parent;  // index into the joint list; -1 for the root
    std::vector<int> children;
};

// Fills `joints` from the root down, depth first. Refuses repeated ids, anything but one root, and
// loops; a skeleton without segments fails as having no root, so success means at least one joint.
bool BuildHierarchy(const SkeletonModel& sk, std::vector<Joint>& joints, std::string& error) {
    std::map<int32_t, size_t> byId;
    for (size_t i = 0; i < sk.segments.size(); ++i) {
        if (!byId.emplace(sk.segments[i].id, i).second) {
            error = "skeleton \"" + sk.name + "\" has two segments of id " +
                    std::to_string(sk.segments[i].id);
            return false;
        }
    }
    std::vector<std::vector<size_t>> children(sk.segments.size());
    std::vector<size_t> roots;
    for (size_t i = 0; i < sk.segments.size(); ++i) {
        auto up = byId.find(sk.segments[i].parentId);
        // A segment is a root when its parent's id is not among the skeleton's own segments,
        // whatever value that id has.
        if (up == byId.end()) {
            roots.push_back(i);
        } else {
            children[up->second].push_back(i);
        }
    }
    if (roots.size() != 1) {
        error = "skeleton \"" + sk.name + "\" has " + std::to_string(roots.size()) +
                " segments without a parent in it; BVH needs exactly one root";
        return false;
    }
    joints.clear();
    std::vector<std::pair<size_t, int>> stack{{roots[0], -1}};
    while (!stack.empty()) {
        auto [segment, parent] = stack.back();
        stack.pop_back();
        const int index = static_cast<int>(joints.size());
        joints.push_back({&sk.segments[segment], parent, {}});
        if (parent >= 0) {
            joints[static_cast<size_t>(parent)].children.push_back(index);
        }
        // Pushed in reverse, so that the first child is popped first. The list then has the order
        // in which WriteJoint recurses, and the motion values, written in list order, land on the
        // right channels.
        for (auto c = children[segment].rbegin(); c != children[segment].rend(); ++c) {
            stack.push_back({*c, index});
        }
    }
    // If B and C name each other as parent beside a root A, only A is reached: one joint against
    // three segments.
    if (joints.size() != sk.segments.size()) {  // a loop of parents never reaches the root
        error = "skeleton \"" + sk.name + "\" has segments whose parents never reach its root";
        return false;
    }
    return true;
}

// Appends joint i and, through recursion, everything below it. The order of the CHANNELS must
// match the values ExportBvh writes: position first for the root, then Z, X, Y angles.
void WriteJoint(const std::vector<Joint>& joints, int i, double scale, int depth,
                std::string& text) {
    const Joint& j = joints[static_cast<size_t>(i)];
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    const SegmentModel& s = *j.segment;
    text += pad + (j.parent < 0 ? "ROOT " : "JOINT ") + BvhName(s) + "\n" + pad + "{\n";
    if (j.parent < 0) {
        // The root's rest place is where the motion puts it; its offset stays zero.
        text += pad + "  OFFSET 0.000000 0.000000 0.000000\n";
        text += pad + "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n";
    } else {
        text += pad + Format("  OFFSET %.6f %.6f %.6f\n", s.x * scale, s.y * scale, s.z * scale);
        text += pad + "  CHANNELS 3 Zrotation Xrotation Yrotation\n";
    }
    for (int c : j.children) {
        WriteJoint(joints, c, scale, depth + 1, text);
    }
    if (j.children.empty()) {
        // A tip along the segment's own offset, so a reader gives the last bone a length.
        double x = s.x * scale * 0.5, y = s.y * scale * 0.5, z = s.z * scale * 0.5;
        if (j.parent < 0 || std::sqrt(x * x + y * y + z * z) < 0.1) {
            x = 0, y = 2.0, z = 0;
        }
        text += pad + "  End Site\n" + pad + "  {\n" + pad +
                Format("    OFFSET %.6f %.6f %.6f\n", x, y, z) + pad + "  }\n";
    }
    text += pad + "}\n";
}

}  // namespace

double FramePeriod(const TakeMotion& motion) {
    double micros = 0, numbers = 0;
    for (size_t i = 1; i < motion.frames.size(); ++i) {
        const MotionFrame& a = motion.frames[i - 1];
        const MotionFrame& b = motion.frames[i];
        // Repeats, late frames and restarts do not raise the number and are left out. Gaps count
        // in full: numbers 10, 11, 13 arriving at 0, 10000 and 30000 microseconds give 30000 / 3,
        // or 0.01 s per number.
        if (b.number > a.number && b.micros >= a.micros) {
            micros += static_cast<double>(b.micros - a.micros);
            numbers += static_cast<double>(b.number) - a.number;
        }
    }
    return numbers > 0 && micros > 0 ? micros / numbers / 1e6 : 0.01;
}

bool ExportBvh(const TakeMotion& m, const ExportChoice& c, const TextSink& out,
               std::string& error) {
    Plan plan;
    const SkeletonModel* sk = nullptr;
    std::vector<Joint> joints;
    // The order matters: BuildHierarchy needs the skeleton that ChooseSkeleton has found, and ||
    // stops at the first failure, whose error is the one reported.
    if (!ChooseSkeleton(m, c, sk, error) || !ChooseUnits(m, c, plan, error) ||
        !ChooseSense(m, c, plan, error) || !BuildHierarchy(*sk, joints, error)) {
        return false;
    }
    if (m.modelsChange) {
        error = "the take's model definitions change part-way; one BVH file holds one hierarchy";
        return false;
    }
    // Frames that hold every segment of the skeleton.
    std::vector<const MotionFrame*> whole;
    // A motion line needs a value for every channel, so a frame lacking even one segment is left
    // out. This check is also what allows the results of FindSet and FindPose to be used without a
    // null test further down.
    for (const MotionFrame& f : m.frames) {
        const PoseSet* set = FindSet(f, sk->id);
        bool all = set != nullptr;
        for (size_t k = 0; all && k < joints.size(); ++k) {
            all = FindPose(set->segments, joints[k].segment->id) != nullptr;
        }
        if (all) {
            whole.push_back(&f);
        }
    }
    // Thinned after the incomplete frames are gone, so N counts complete frames only.
    plan.frames = EveryNth(whole, c.every);
    if (plan.frames.empty()) {
        error = "no frame of the take holds every segment of skeleton \"" + sk->name + "\"";
        return false;
    }
    plan.period = FramePeriod(m);

    std::string text = "HIERARCHY\n";
    WriteJoint(joints, 0, plan.scale, 0, text);
    text += "MOTION\n";
    // BVH has a single step for all rows: at 0.01 s per frame and every fifth frame, the frame
    // time is 0.05.
    text += Format("Frames: %llu\nFrame Time: %.7f\n",
                   static_cast<unsigned long long>(plan.frames.size()), plan.period * c.every);
    out(text);
    std::vector<Q> world(joints.size());
    for (const MotionFrame* f : plan.frames) {
        const PoseSet& set = *FindSet(*f, sk->id);
        std::string line;
        for (size_t k = 0; k < joints.size(); ++k) {
            const Pose& p = *FindPose(set.segments, joints[k].segment->id);
            world[k] = WorldRotation(p, plan.sense);
            // The server's rotations are in the world, while BVH wants each relative to its
            // parent, so the parent's is undone first. A parent turned 90 degrees about z and a
            // child turned 120 leave 30 for the child. The parent's entry in `world` is already
            // this frame's, as parents come earlier in the list.
            const Q local =
                joints[k].parent < 0
                    ? world[k]
                    : Multiply(Conjugate(world[static_cast<size_t>(joints[k].parent)]), world[k]);
            if (joints[k].parent < 0) {
                line +=
                    Format("%.6f %.6f %.6f ", p.x * plan.scale, p.y * plan.scale, p.z * plan.scale);
            }
            double z, x, y;
            EulerZXY(local, z, x, y);
            line += Format("%.6f %.6f %.6f ", z, x, y);
        }
        // Replaces the trailing space; the line is never empty, since there is always a root.
        line.back() = '\n';
        out(line);
    }
    return true;
}

bool ExportCsv(const TakeMotion& m, const ExportChoice& c, const TextSink& out,
               std::string& error) {
    std::vector<const SkeletonModel*> skeletons;
    if (!c.skeleton.empty()) {
        const SkeletonModel* sk = nullptr;
        if (!ChooseSkeleton(m, c, sk, error)) {
            return false;
        }
        skeletons.push_back(sk);
    } else {
        for (const SkeletonModel& s : m.skeletons) {
            skeletons.push_back(&s);
        }
    }
    static const char* const kFields[] = {"x", "y", "z", "qx", "qy", "qz", "qw"};
    std::string text = "frame,time";
    for (const SkeletonModel* sk : skeletons) {
        for (const SegmentModel& s : sk->segments) {
            for (const char* field : kFields) {
                text += "," + CsvField(sk->name + "/" + s.name + "." + field);
            }
        }
    }
    // Choosing a skeleton leaves the rigid bodies out. The rows below must run through skeletons,
    // segments and bodies in the same order as this header.
    const bool bodies = c.skeleton.empty();
    if (bodies) {
        for (const BodyModel& b : m.bodies) {
            for (const char* field : kFields) {
                text += "," + CsvField(b.name + "." + field);
            }
        }
    }
    text += "\n";
    out(text);

    std::vector<const MotionFrame*> all;
    for (const MotionFrame& f : m.frames) {
        all.push_back(&f);
    }
    const std::vector<const MotionFrame*> frames = EveryNth(all, c.every);
    const double period = FramePeriod(m);
    // Stream time in frame numbers from the first row. When the server counts again (the
    // numbers drop by more than kRestartDrop) the time goes on one step after the latest row.
    double origin = -static_cast<double>(frames.front()->number);
    // The highest step so far, not the last one, so that a late frame does not pull back the point
    // from which a restart goes on.
    double latestStep = 0;
    int32_t latestNumber = frames.front()->number;
    auto cells = [&](const Pose* p) {
        if (p == nullptr) {
            // One comma for each of the seven fields, which keeps the later columns in place.
            return std::string(",,,,,,,");
        }
        // Nine significant digits are enough to read a 32-bit float back exactly.
        return Format(",%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g", p->x, p->y, p->z, p->qx, p->qy, p->qz,
                      p->qw);
    };
    for (const MotionFrame* f : frames) {
        if (f->number < latestNumber - kRestartDrop) {
            // With every = 1 and the numbers 500, 501, 3, 4, the first two rows are steps 0 and 1.
            // At 3 the origin becomes 1 + 1 - 3 = -1, so the rows go on with steps 2 and 3. A
            // frame only slightly late, such as 501 after 502, keeps the origin and gets its own
            // earlier time.
            origin = latestStep + c.every - f->number;
            latestNumber = f->number;
        }
        latestNumber = std::max(latestNumber, f->number);
        const double step = origin + f->number;
        latestStep = std::max(latestStep, step);
        std::string line = Format("%d,%.6f", f->number, step * period);
        for (const SkeletonModel* sk : skeletons) {
            const PoseSet* set = FindSet(*f, sk->id);
            for (const SegmentModel& s : sk->segments) {
                line += cells(set != nullptr ? FindPose(set->segments, s.id) : nullptr);
            }
        }
        if (bodies) {
            for (const BodyModel& b : m.bodies) {
                line += cells(FindPose(f->bodies, b.id));
            }
        }
        out(line + "\n");
    }
    return true;
}

// The text stays empty on failure, because the other overload calls its sink only after its checks
// have passed. The lambda converts to a TextSink and not to a string, so this does not call
// itself.
bool ExportBvh(const TakeMotion& m, const ExportChoice& c, std::string& text, std::string& error) {
    text.clear();
    return ExportBvh(
        m, c, [&](const std::string& part) { text += part; }, error);
}

bool ExportCsv(const TakeMotion& m, const ExportChoice& c, std::string& text, std::string& error) {
    text.clear();
    return ExportCsv(
        m, c, [&](const std::string& part) { text += part; }, error);
}

}  // namespace ostra::take
