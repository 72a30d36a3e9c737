// The records that C sees (PalluxCRecords.h) against the C++ records: every record and every
// member at the same offset with the same size, and the same capacities. A build for another
// word size or platform checks its own layout.
#include <stdint.h>
#include <cstddef>

#include "client/PalluxRecords.h"

namespace cview {
#include "client/PalluxCRecords.h"
}  // namespace cview

// Both names are reached from one argument: ::R is the C++ record, cview::R the C one. Equal size
// and alignment say nothing about the order of members (two swapped ints would pass), so each
// record also needs its field checks.
#define OSTRA_SAME_RECORD(R)                                                            \
    static_assert(sizeof(::R) == sizeof(cview::R) && alignof(::R) == alignof(cview::R), \
                  #R ": C and C++ differ in size")
// Size is compared besides the offset because a last member can change width inside the tail
// padding without moving anything. Types are not compared: an int in place of a float passes, both
// being 4 bytes wide. A member added to a record needs a line of its own below.
#define OSTRA_SAME_FIELD(R, F)                                                              \
    static_assert(                                                                          \
        offsetof(::R, F) == offsetof(cview::R, F) && sizeof(::R::F) == sizeof(cview::R::F), \
        #R "." #F ": C and C++ differ in offset or size")

static_assert(kMaxMarkerSets == cview::kMaxMarkerSets, "kMaxMarkerSets");
static_assert(kMaxRigidBodies == cview::kMaxRigidBodies, "kMaxRigidBodies");
static_assert(kMaxSkeletons == cview::kMaxSkeletons, "kMaxSkeletons");
static_assert(kMaxLabeledMarkers == cview::kMaxLabeledMarkers, "kMaxLabeledMarkers");
// No record holds an array of this length, since the per-marker arrays are pointers. A difference
// would show in no size or offset, so this line alone catches it.
static_assert(kMaxMarkersPerRigidBody == cview::kMaxMarkersPerRigidBody, "kMaxMarkersPerRigidBody");
static_assert(kMaxDescriptions == cview::kMaxDescriptions, "kMaxDescriptions");
static_assert(kMaxSkeletonRigidBodies == cview::kMaxSkeletonRigidBodies, "kMaxSkeletonRigidBodies");
static_assert(kMaxNameLength == cview::kMaxNameLength, "kMaxNameLength");
// These values reach C through sDescriptionEntry.type, a plain int. If they differed, every layout
// check would still pass while C read def as the wrong record. The int{} conversions avoid
// comparing two unrelated enum types.
static_assert(int{DESC_MARKER_SET} == int{cview::DESC_MARKER_SET} &&
                  int{DESC_RIGID_BODY} == int{cview::DESC_RIGID_BODY} &&
                  int{DESC_SKELETON} == int{cview::DESC_SKELETON},
              "description types");
// The records only point to marker positions, so their own sizes do not show the step from one
// marker to the next. This line ties it down: three floats, 12 bytes.
static_assert(sizeof(MarkerData) == sizeof(cview::MarkerData), "MarkerData");

OSTRA_SAME_RECORD(sRigidBodySample);
OSTRA_SAME_FIELD(sRigidBodySample, id);
OSTRA_SAME_FIELD(sRigidBodySample, x);
OSTRA_SAME_FIELD(sRigidBodySample, y);
OSTRA_SAME_FIELD(sRigidBodySample, z);
OSTRA_SAME_FIELD(sRigidBodySample, qx);
OSTRA_SAME_FIELD(sRigidBodySample, qy);
OSTRA_SAME_FIELD(sRigidBodySample, qz);
OSTRA_SAME_FIELD(sRigidBodySample, qw);
OSTRA_SAME_FIELD(sRigidBodySample, markerCount);
OSTRA_SAME_FIELD(sRigidBodySample, markerPositions);
OSTRA_SAME_FIELD(sRigidBodySample, markerValuesA);
OSTRA_SAME_FIELD(sRigidBodySample, markerValuesB);
// With 8-byte pointers this member starts at 64 and the record takes 72 bytes. A further 4-byte
// member would fit in the tail padding and leave the size check satisfied.
OSTRA_SAME_FIELD(sRigidBodySample, extraValue);

OSTRA_SAME_RECORD(sMarkerSetSample);
OSTRA_SAME_FIELD(sMarkerSetSample, name);
OSTRA_SAME_FIELD(sMarkerSetSample, markerCount);
OSTRA_SAME_FIELD(sMarkerSetSample, markers);

OSTRA_SAME_RECORD(sSkeletonSample);
OSTRA_SAME_FIELD(sSkeletonSample, id);
OSTRA_SAME_FIELD(sSkeletonSample, rigidBodyCount);
OSTRA_SAME_FIELD(sSkeletonSample, rigidBodies);

OSTRA_SAME_RECORD(sLabeledMarkerSample);
OSTRA_SAME_FIELD(sLabeledMarkerSample, id);
OSTRA_SAME_FIELD(sLabeledMarkerSample, x);
OSTRA_SAME_FIELD(sLabeledMarkerSample, y);
OSTRA_SAME_FIELD(sLabeledMarkerSample, z);
OSTRA_SAME_FIELD(sLabeledMarkerSample, extraValue);

// The frame holds its main arrays in place, so later offsets build on earlier capacities and
// record sizes. With 8-byte pointers rigidBodies alone takes 1000 x 72 = 72000 bytes, and one
// field more in sRigidBodySample can shift all that follows.
OSTRA_SAME_RECORD(sFrameOfMocapData);
OSTRA_SAME_FIELD(sFrameOfMocapData, frameNumber);
OSTRA_SAME_FIELD(sFrameOfMocapData, markerSetCount);
OSTRA_SAME_FIELD(sFrameOfMocapData, markerSets);
OSTRA_SAME_FIELD(sFrameOfMocapData, looseMarkerCount);
OSTRA_SAME_FIELD(sFrameOfMocapData, looseMarkers);
OSTRA_SAME_FIELD(sFrameOfMocapData, rigidBodyCount);
OSTRA_SAME_FIELD(sFrameOfMocapData, rigidBodies);
OSTRA_SAME_FIELD(sFrameOfMocapData, skeletonCount);
OSTRA_SAME_FIELD(sFrameOfMocapData, skeletons);
OSTRA_SAME_FIELD(sFrameOfMocapData, labeledMarkerCount);
OSTRA_SAME_FIELD(sFrameOfMocapData, labeledMarkers);
OSTRA_SAME_FIELD(sFrameOfMocapData, trailerValue);
OSTRA_SAME_FIELD(sFrameOfMocapData, timecode);
OSTRA_SAME_FIELD(sFrameOfMocapData, timecodeSubframe);

OSTRA_SAME_RECORD(sMarkerSetDef);
OSTRA_SAME_FIELD(sMarkerSetDef, name);
OSTRA_SAME_FIELD(sMarkerSetDef, markerCount);
OSTRA_SAME_FIELD(sMarkerSetDef, markerNames);

OSTRA_SAME_RECORD(sRigidBodyDef);
OSTRA_SAME_FIELD(sRigidBodyDef, name);
OSTRA_SAME_FIELD(sRigidBodyDef, id);
OSTRA_SAME_FIELD(sRigidBodyDef, secondId);
OSTRA_SAME_FIELD(sRigidBodyDef, x);
OSTRA_SAME_FIELD(sRigidBodyDef, y);
OSTRA_SAME_FIELD(sRigidBodyDef, z);

// The segments are embedded, not pointed to: 200 definitions of 276 bytes (256 + 4 + 4 + 12) make
// 55200 bytes.
OSTRA_SAME_RECORD(sSkeletonDef);
OSTRA_SAME_FIELD(sSkeletonDef, name);
OSTRA_SAME_FIELD(sSkeletonDef, id);
OSTRA_SAME_FIELD(sSkeletonDef, rigidBodyCount);
OSTRA_SAME_FIELD(sSkeletonDef, rigidBodies);

OSTRA_SAME_RECORD(sDescriptionEntry);
OSTRA_SAME_FIELD(sDescriptionEntry, type);
// Covers the pointer only; what it points to is covered by the three definition records checked
// above.
OSTRA_SAME_FIELD(sDescriptionEntry, def);

OSTRA_SAME_RECORD(sDataDescriptions);
OSTRA_SAME_FIELD(sDataDescriptions, descriptionCount);
OSTRA_SAME_FIELD(sDataDescriptions, entries);

// Carries the 525 bytes asserted for the C++ record (1 + 256 + 4 + 256 + 4 + 4) over to C.
OSTRA_SAME_RECORD(sServerDescription);
OSTRA_SAME_FIELD(sServerDescription, connected);
OSTRA_SAME_FIELD(sServerDescription, hostName);
OSTRA_SAME_FIELD(sServerDescription, hostIP);
OSTRA_SAME_FIELD(sServerDescription, hostApp);
OSTRA_SAME_FIELD(sServerDescription, hostVer);
OSTRA_SAME_FIELD(sServerDescription, protocolVer);
