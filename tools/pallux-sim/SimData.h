// What the server sends, before encoding: one frame of samples and the model definition, in
// the server's own coordinates (metres for Halden, millimetres for Ostra, Y up).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostra::sim {

struct Point {
    float x = 0, y = 0, z = 0;
};

struct RigidBodySample {
    int32_t id = 0;
    Point position;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    std::vector<Point> markers;
    // Sent from protocol major 2: per marker an identifier and a size, and the mean error.
    std::vector<uint32_t> markerIds;
    std::vector<float> markerSizes;
    float meanError = 0;
};

struct MarkerSetSample {
    std::string name;
    std::vector<Point> markers;
};

struct SkeletonSample {
    int32_t id = 0;
    std::vector<RigidBodySample> segments;
};

struct LabeledMarkerSample {
    int32_t id = 0;
    Point position;
    float size = 0;
};

struct FrameSample {
    int32_t frameNumber = 0;
    std::vector<MarkerSetSample> markerSets;
    std::vector<Point> looseMarkers;
    std::vector<RigidBodySample> rigidBodies;
    std::vector<SkeletonSample> skeletons;
    std::vector<LabeledMarkerSample> labeledMarkers;
    float latency = 0;  // first trailer field
    uint32_t timecode = 0;
    uint32_t timecodeSubframe = 0;
};

struct RigidBodyDef {
    std::string name;
    int32_t id = 0;
    int32_t parentId = -1;  // the protocol's second identifier
    Point offset;           // from the parent
};

struct MarkerSetDef {
    std::string name;
    std::vector<std::string> markerNames;
};

struct SkeletonDef {
    std::string name;
    int32_t id = 0;
    std::vector<RigidBodyDef> segments;
};

struct ModelDef {
    std::vector<MarkerSetDef> markerSets;
    std::vector<RigidBodyDef> rigidBodies;
    std::vector<SkeletonDef> skeletons;
};

}  // namespace ostra::sim
