/* The client's records as C sees them: the same fields, widths, order and capacities as
 * PalluxRecords.h, which is C++ only. PalluxC.h includes this header in C; C++ uses the C++
 * records themselves, so both languages share one layout (PalluxCLayout.cpp checks it).
 *
 * Every heap array that a record points to belongs to the client that filled it; callers
 * only read records and never release anything in them. */
#pragma once

#include <stdint.h>

/* Capacities of the records. */
enum {
    kMaxMarkerSets = 200,          /* sFrameOfMocapData.markerSets */
    kMaxRigidBodies = 1000,        /* sFrameOfMocapData.rigidBodies */
    kMaxSkeletons = 100,           /* sFrameOfMocapData.skeletons */
    kMaxLabeledMarkers = 1000,     /* sFrameOfMocapData.labeledMarkers */
    kMaxMarkersPerRigidBody = 10,  /* sRigidBodySample.markerCount */
    kMaxDescriptions = 200,        /* sDataDescriptions.entries */
    kMaxSkeletonRigidBodies = 200, /* sSkeletonDef.rigidBodies */
    kMaxNameLength = 256           /* every fixed name field, NUL included */
};

/* One marker position: x, y, z. */
typedef float MarkerData[3];

/* One free rigid body or one skeleton segment of a frame. */
typedef struct sRigidBodySample {
    int id; /* for a skeleton segment the low 16 bits number the segment */
    float x, y, z;
    float qx, qy, qz, qw; /* orientation, vector part first, scalar last */
    int markerCount;      /* 0 to 10 */
    MarkerData* markerPositions;
    uint32_t* markerValuesA; /* per marker, kept as received (protocol major 2 or more) */
    uint32_t* markerValuesB; /* per marker, kept as received (protocol major 2 or more) */
    uint32_t extraValue;     /* kept as received (protocol major 2 or more) */
} sRigidBodySample;

typedef struct sMarkerSetSample {
    char name[kMaxNameLength];
    int markerCount;
    MarkerData* markers;
} sMarkerSetSample;

typedef struct sSkeletonSample {
    int id;
    int rigidBodyCount;
    sRigidBodySample* rigidBodies; /* rigidBodyCount segments */
} sSkeletonSample;

/* 20 bytes, as on the wire. */
typedef struct sLabeledMarkerSample {
    int id;
    float x, y, z;
    uint32_t extraValue; /* kept as received */
} sLabeledMarkerSample;

/* One decoded frame. Fixed capacity; only the marker arrays and the skeletons' segment
 * arrays live on the heap. */
typedef struct sFrameOfMocapData {
    int frameNumber;
    int markerSetCount; /* 0 to 200 */
    sMarkerSetSample markerSets[kMaxMarkerSets];
    int looseMarkerCount;
    MarkerData* looseMarkers;
    int rigidBodyCount; /* 0 to 1000 */
    sRigidBodySample rigidBodies[kMaxRigidBodies];
    int skeletonCount; /* 0 to 100 */
    sSkeletonSample skeletons[kMaxSkeletons];
    int labeledMarkerCount; /* 0 to 1000 */
    sLabeledMarkerSample labeledMarkers[kMaxLabeledMarkers];
    uint32_t trailerValue; /* first field of the frame trailer, kept as received */
    unsigned int timecode; /* packed hours, minutes, seconds, frames */
    unsigned int timecodeSubframe;
} sFrameOfMocapData;

/* Model definitions. */
enum { DESC_MARKER_SET = 0, DESC_RIGID_BODY = 1, DESC_SKELETON = 2 };

typedef struct sMarkerSetDef {
    char name[kMaxNameLength];
    int markerCount;
    char** markerNames; /* markerCount texts inside the descriptions record's payload copy */
} sMarkerSetDef;

typedef struct sRigidBodyDef {
    char name[kMaxNameLength]; /* empty from servers of protocol major below 2 */
    int id;
    int secondId;  /* kept as received */
    float x, y, z; /* kept as received */
} sRigidBodyDef;

typedef struct sSkeletonDef {
    char name[kMaxNameLength];
    int id;
    int rigidBodyCount;
    sRigidBodyDef rigidBodies[kMaxSkeletonRigidBodies];
} sSkeletonDef;

typedef struct sDescriptionEntry {
    int type;  /* DESC_MARKER_SET, DESC_RIGID_BODY, DESC_SKELETON or another value */
    void* def; /* sMarkerSetDef, sRigidBodyDef or sSkeletonDef by type; null for other types */
} sDescriptionEntry;

typedef struct sDataDescriptions {
    int descriptionCount; /* at most 200 */
    sDescriptionEntry entries[kMaxDescriptions];
} sDataDescriptions;

/* What a client knows of its server. Single bytes and byte arrays only, without gaps. */
typedef struct sServerDescription {
    unsigned char connected; /* 1 once the server has been heard from */
    char hostName[kMaxNameLength];
    unsigned char hostIP[4]; /* first octet first */
    char hostApp[kMaxNameLength];
    unsigned char hostVer[4];     /* major, minor, build, revision */
    unsigned char protocolVer[4]; /* governs decoding */
} sServerDescription;
