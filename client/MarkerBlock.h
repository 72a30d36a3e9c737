// The marker arrays of one rigid body, held in one block.
//
// A block has room for the most markers a body may carry: the positions first, then the two
// per-marker value arrays at fixed places. A body keeps its block from frame to frame, so
// decoding never makes one anew once a body has it, and positions written alone (servers
// below major 2) never reach the values. The body's markerPositions is the block; its
// markerValuesA and markerValuesB point into it (or are empty) and are never released on
// their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/PalluxRecords.h"

namespace marker_block {

constexpr size_t kPositionsBytes = sizeof(MarkerData) * kMaxMarkersPerRigidBody;
constexpr size_t kValuesBytes = sizeof(uint32_t) * kMaxMarkersPerRigidBody;
// Room past the last array for copies in whole 16-byte steps.
constexpr size_t kSpareBytes = (kValuesBytes + 15) / 16 * 16 - kValuesBytes;
constexpr size_t kBytes = kPositionsBytes + 2 * kValuesBytes + kSpareBytes;

// A new block, or none when memory runs out. Its contents are not set.
MarkerData* Make();

// Storage of the empty block, aligned for every element a block holds.
union EmptyStorage {
    unsigned char bytes[kBytes];
    float align;
};
extern EmptyStorage emptyStorage;

// The one block shared by bodies without markers, which never write to it. Never released.
inline MarkerData* Empty() {
    return reinterpret_cast<MarkerData*>(emptyStorage.bytes);
}

// True for a block of this body's own, which has room for every marker count.
inline bool HasRoom(const MarkerData* block) {
    return block != nullptr && block != Empty();
}

inline uint32_t* ValuesA(MarkerData* block) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(block) + kPositionsBytes);
}

inline uint32_t* ValuesB(MarkerData* block) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(block) + kPositionsBytes +
                                       kValuesBytes);
}

// Releases a block made here; none and the empty block are allowed.
void Release(MarkerData* block);

}  // namespace marker_block
