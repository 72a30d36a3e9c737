// The records that the streaming client hands to its callers.
//
// Field orders, widths and capacities are part of the exported interface: a caller may pass
// storage of exactly these layouts. Every heap array that a record points to belongs to the
// client engine that filled it; callers only read records and never release anything in them.
#pragma once

#include <cstdint>

// Capacities of the records.
constexpr int kMaxMarkerSets = 200;           // sFrameOfMocapData::markerSets
constexpr int kMaxRigidBodies = 1000;         // sFrameOfMocapData::rigidBodies
constexpr int kMaxSkeletons = 100;            // sFrameOfMocapData::skeletons
constexpr int kMaxLabeledMarkers = 1000;      // sFrameOfMocapData::labeledMarkers
constexpr int kMaxMarkersPerRigidBody = 10;   // sRigidBodySample::markerCount
constexpr int kMaxDescriptions = 200;         // sDataDescriptions::entries
constexpr int kMaxSkeletonRigidBodies = 200;  // sSkeletonDef::rigidBodies
constexpr int kMaxNameLength = 256;           // every fixed name field, NUL included

// One marker position: x, y, z.
typedef float MarkerData[3];

// One free rigid body or one skeleton segment of a frame.
struct sRigidBodySample {
    int id;  // for a skeleton segment the low 16 bits number the segment
    float x, y, z;
    float qx, qy, qz, qw;  // orientation, vector part first, scalar last
    int markerCount;       // 0 to 10
    MarkerData* markerPositions;
    uint32_t* markerValuesA;  // per marker, kept as received (protocol major 2 or more)
    uint32_t* markerValuesB;  // per marker, kept as received (protocol major 2 or more)
    uint32_t extraValue;      // kept as received (protocol major 2 or more)
};

struct sMarkerSetSample {
    char name[kMaxNameLength];
    int markerCount;
    MarkerData* markers;
};

struct sSkeletonSample {
    int id;
    int rigidBodyCount;
    sRigidBodySample* rigidBodies;  // rigidBodyCount segments
};

// 20 bytes, as on the wire.
struct sLabeledMarkerSample {
    int id;
    float x, y, z;
    uint32_t extraValue;  // kept as received
};

// One decoded frame. Fixed capacity; only the marker arrays and the skeletons' segment
// arrays live on the heap.
struct sFrameOfMocapData {
    int frameNumber;
    int markerSetCount;  // 0 to 200
    sMarkerSetSample markerSets[kMaxMarkerSets];
    int looseMarkerCount;
    MarkerData* looseMarkers;
    int rigidBodyCount;  // 0 to 1000
    sRigidBodySample rigidBodies[kMaxRigidBodies];
    int skeletonCount;  // 0 to 100
    sSkeletonSample skeletons[kMaxSkeletons];
    int labeledMarkerCount;  // 0 to 1000
    sLabeledMarkerSample labeledMarkers[kMaxLabeledMarkers];
    uint32_t trailerValue;  // first field of the frame trailer, kept as received
    unsigned int timecode;  // packed hours, minutes, seconds, frames (PalluxHelper::DecodeTimecode)
    unsigned int timecodeSubframe;
};

// Model definitions.
enum {
    DESC_MARKER_SET = 0,
    DESC_RIGID_BODY = 1,
    DESC_SKELETON = 2,
};

struct sMarkerSetDef {
    char name[kMaxNameLength];
    int markerCount;
    char** markerNames;  // markerCount texts inside the descriptions record's payload copy
};

struct sRigidBodyDef {
    char name[kMaxNameLength];  // empty from servers of protocol major below 2
    int id;
    int secondId;   // kept as received
    float x, y, z;  // kept as received
};

struct sSkeletonDef {
    char name[kMaxNameLength];
    int id;
    int rigidBodyCount;
    sRigidBodyDef rigidBodies[kMaxSkeletonRigidBodies];
};

struct sDescriptionEntry {
    int type;   // DESC_MARKER_SET, DESC_RIGID_BODY, DESC_SKELETON or another value
    void* def;  // sMarkerSetDef, sRigidBodyDef or sSkeletonDef by type; null for other types
};

struct sDataDescriptions {
    int descriptionCount;  // at most 200
    sDescriptionEntry entries[kMaxDescriptions];
};

// What a client knows of its server. Single bytes and byte arrays only, without gaps.
struct sServerDescription {
    unsigned char connected;  // 1 once the server has been heard from
    char hostName[kMaxNameLength];
    unsigned char hostIP[4];  // first octet first
    char hostApp[kMaxNameLength];
    unsigned char hostVer[4];      // major, minor, build, revision
    unsigned char protocolVer[4];  // governs decoding
};
static_assert(sizeof(sServerDescription) == 525, "sServerDescription has no gaps");
static_assert(sizeof(sLabeledMarkerSample) == 20, "labeled markers are copied as on the wire");

// Receives each decoded stream frame, on a listener thread of the client.
typedef void (*DataCallbackFunc)(sFrameOfMocapData* frame, void* user);
// Receives one datagram from the server as it arrived: header and payload, `bytes` long.
typedef void (*RawCallbackFunc)(const char* datagram, int bytes, void* user);
