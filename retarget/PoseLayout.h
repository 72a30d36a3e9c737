// The live layout of a frame's records, one layout for the pose table and for a stored frame of
// a recording, so that a figure's index addresses the same record in the preview and in the key
// pass: skeleton i in the block of entries from i * stride (21 for Halden, 26 for Ostra), then
// the frame's rigid bodies, one entry each, right after the last block. The layout ends at 1000
// entries: a skeleton whose block would end past them is dropped with all later ones, and so
// are the rigid bodies past them.
#pragma once

#include "client/PalluxRecords.h"

namespace ostra::retarget {

constexpr int kPoseTableCapacity = 1000;
constexpr int kHaldenStride = 21;
constexpr int kOstraStride = 26;

// Entries a skeleton's block takes; any nonzero isHalden (a ServerType) counts as Halden.
constexpr int PoseStride(int isHalden) {
    return isHalden ? kHaldenStride : kOstraStride;
}

// Writes the entries of the frame's layout that lie below `limit` (at most 1000) to out and
// answers how many entries of out the layout covers, at most limit. Entries of a block beyond
// its skeleton's segments are not written. Counts outside the frame record's capacities and
// missing segment arrays copy nothing for that part.
int PlaceFrameRecords(int isHalden, const sFrameOfMocapData& frame, sRigidBodySample* out,
                      int limit);

}  // namespace ostra::retarget
