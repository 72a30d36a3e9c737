// A take read for export: its server, its model definitions and the poses of its stream
// frames, decoded under the protocol version the server announced. Positions and rotations
// stay as the server sent them (its units and axes); what they mean is decided from the
// take's own data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostra::take {

// What the server application is, from the name in its ping reply: it fixes the units.
enum class ServerApp { Unknown, Halden, Ostra };

// How the stream's quaternions turn a segment (ePalluxRotationSense's numbers).
enum class Sense { Unknown = 0, RightHand = 1, LeftHand = 2 };

struct SegmentModel {
    std::string name;
    int32_t id = 0;
    int32_t parentId = 0;       // the parent segment's id; no segment of the skeleton for the root
    float x = 0, y = 0, z = 0;  // offset from the parent's start; the root's rest position
};

struct SkeletonModel {
    std::string name;
    int32_t id = 0;
    std::vector<SegmentModel> segments;  // in the server's order
};

struct BodyModel {
    std::string name;
    int32_t id = 0;
};

struct Pose {
    int32_t id = 0;
    float x = 0, y = 0, z = 0;
    float qx = 0, qy = 0, qz = 0, qw = 1;
};

struct PoseSet {
    int32_t id = 0;
    std::vector<Pose> segments;
};

struct MotionFrame {
    int32_t number = 0;
    uint64_t micros = 0;  // arrival, from the start of the recording
    std::vector<PoseSet> skeletons;
    std::vector<Pose> bodies;
};

struct TakeMotion {
    std::string appName;
    ServerApp app = ServerApp::Unknown;
    int protocolMajor = 0, protocolMinor = 0;
    std::vector<SkeletonModel> skeletons;  // of the first model definitions of the take
    std::vector<BodyModel> bodies;
    bool modelsChange = false;        // a later model definition differs from the first
    std::vector<MotionFrame> frames;  // decoded stream frames, in the take's order
    int64_t undecodable = 0;          // frame datagrams the decoder refused
    Sense sense = Sense::Unknown;
    std::string senseReport;  // frames used and residuals, one line
};

// Reads the take at `path`. A take that pallux-sim --replay refuses (damaged, cut short, no
// identity or stream), or one without model definitions, is refused here too: false with one
// line in `error`, and `motion` holds nothing of it. With `salvage`, as with --salvage there,
// a take cut short gives its whole records.
bool LoadTakeMotion(const std::string& path, bool salvage, TakeMotion& motion, std::string& error);

// "Halden", "Ostra" (case ignored) or Unknown.
ServerApp AppFromName(const std::string& name);

// Metres per unit of the server's positions: 1 for Halden, 0.001 for Ostra.
double MetresPerUnit(ServerApp app);

}  // namespace ostra::take
