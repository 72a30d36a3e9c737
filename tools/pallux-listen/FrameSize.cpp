/*
 * Works out a frame's length on the wire by adding up its sections from the counts in the decoded
 * record. The protocol version decides which sections are there and how large a rigid body is.
 * Counts are held to what the record's arrays can store, and negative ones add nothing.
 */
#include "tools/pallux-listen/FrameSize.h"

#include <algorithm>
#include <cstring>

namespace ostra::listen {

namespace {

int Clamp(int count, int most) {
    return std::max(0, std::min(count, most));
}

int64_t BodyBytes(const sRigidBodySample& b, bool extras) {
    const int64_t markers = Clamp(b.markerCount, kMaxMarkersPerRigidBody);
    // Three markers make 40 + 60 = 100 bytes with the extras, 36 + 36 = 72 without.
    return extras ? 40 + 20 * markers : 36 + 12 * markers;
}

}  // namespace

int64_t FrameWireBytes(const sFrameOfMocapData& f, int major, int minor) {
    const bool extras = major >= 2;
    // Version 2.0 has the extras but no skeletons, 2.1 adds those, and 3.0 has everything although
    // its minor number is 0.
    const bool skeletons = major > 2 || (major == 2 && minor >= 1);
    const bool labeled = major > 2 || (major == 2 && minor >= 3);
    int64_t bytes = 4 + 4 + 4;  // header, frame number, marker-set count
    for (int i = 0; i < Clamp(f.markerSetCount, kMaxMarkerSets); ++i) {
        // A set named "rig" with two markers takes 3 + 1 + 4 + 24 = 32 bytes; strnlen stays inside
        // the array even if the name has no terminator.
        const sMarkerSetSample& set = f.markerSets[i];
        bytes += static_cast<int64_t>(strnlen(set.name, sizeof set.name)) + 1 + 4 +
                 12 * static_cast<int64_t>(std::max(0, set.markerCount));
    }
    bytes += 4 + 12 * static_cast<int64_t>(std::max(0, f.looseMarkerCount));
    bytes += 4;
    for (int i = 0; i < Clamp(f.rigidBodyCount, kMaxRigidBodies); ++i)
        bytes += BodyBytes(f.rigidBodies[i], extras);
    if (skeletons) {
        bytes += 4;
        for (int i = 0; i < Clamp(f.skeletonCount, kMaxSkeletons); ++i) {
            const sSkeletonSample& s = f.skeletons[i];
            bytes += 8;
            for (int k = 0; k < std::max(0, s.rigidBodyCount) && s.rigidBodies != nullptr; ++k)
                bytes += BodyBytes(s.rigidBodies[k], extras);
        }
    }
    if (labeled)
        bytes += 4 + 20 * static_cast<int64_t>(Clamp(f.labeledMarkerCount, kMaxLabeledMarkers));
    // A frame with all counts at zero comes to 36 bytes before version 2.1 and 44 from 2.3 on.
    return bytes + 16;  // trailer
}

}  // namespace ostra::listen
