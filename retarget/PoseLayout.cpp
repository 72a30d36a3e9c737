/*
 * Packs a frame's skeletons and rigid bodies into one array of records. Positions follow from the
 * full capacity and limit only cuts what is written, so a short buffer holds the beginning of the
 * same layout.
 */
#include "retarget/PoseLayout.h"

#include <algorithm>
#include <cstring>

namespace ostra::retarget {

namespace {

// Copies the records of [first, first + n) that lie below limit.
void CopyBelow(sRigidBodySample* out, int first, const sRigidBodySample* from, int n, int limit) {
    const int k = std::min(n, limit - first);
    if (k > 0 && from) {
        std::memcpy(out + first, from, static_cast<size_t>(k) * sizeof(sRigidBodySample));
    }
}

}  // namespace

int PlaceFrameRecords(int isHalden, const sFrameOfMocapData& frame, sRigidBodySample* out,
                      int limit) {
    limit = std::clamp(limit, 0, kPoseTableCapacity);
    const int stride = PoseStride(isHalden);
    const int skeletons = std::clamp(frame.skeletonCount, 0, kMaxSkeletons);
    const int bodies = std::clamp(frame.rigidBodyCount, 0, kMaxRigidBodies);

    int total = 0;
    for (int i = 0; i < skeletons; ++i) {
        // For Ostra, 38 blocks end at 988 and a 39th would end at 1014, so it is dropped.
        if ((i + 1) * stride > kPoseTableCapacity) {
            break;
        }
        const sSkeletonSample& skeleton = frame.skeletons[i];
        CopyBelow(out, total, skeleton.rigidBodies, std::clamp(skeleton.rigidBodyCount, 0, stride),
                  limit);
        // Advances by the whole stride even for 24 segments, keeping the next Ostra skeleton at a
        // multiple of 26.
        total += stride;
    }
    const int placed = std::min(kPoseTableCapacity - total, bodies);
    CopyBelow(out, total, frame.rigidBodies, placed, limit);
    return std::min(total + placed, limit);
}

}  // namespace ostra::retarget
