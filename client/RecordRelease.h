// Releasing what the frame records hold.
#pragma once

#include "client/PalluxRecords.h"

namespace ostra::client {

// Releases a skeleton's segment array with the marker arrays of every segment it has room
// for, and leaves the skeleton with no segments.
void ReleaseSkeletonSegments(sSkeletonSample& skeleton);

// Releases every array the frame holds, in every slot, whatever its counts say. The
// pointers are left dangling: clear the record afterwards.
void ReleaseFrameArrays(sFrameOfMocapData& frame);

}  // namespace ostra::client
