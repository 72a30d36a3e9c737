// The marker arrays of one rigid body, held in one block.
//
// A block is made for a number of markers, its capacity, and holds the three arrays in the
// order of the wire: positions, then the two per-marker value arrays, each with room for the
// capacity. A body keeps its block from frame to frame while its count fits, and a body's
// count rarely changes, so a block is nearly always full: its arrays then lie exactly as the
// body's bytes do on the wire, one copy fills them, and a frame's blocks take hardly more
// memory than its markers. Positions written alone (servers below major 2) never reach the
// values. The body's markerPositions is the block; its markerValuesA and markerValuesB point
// into it (or into the block it adopted, below, or are empty) and are never released on their
// own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/PalluxRecords.h"

namespace ostra::client {

namespace marker_block {

// Kept just before the positions. `adopted` is the earlier block of a body whose positions
// outgrew it while its values, which a decode below major 2 leaves where they are, still lie
// there: it goes when the block goes, or once the values have moved.
struct alignas(8) Header {
    uint32_t capacity;
    uint32_t unused;
    MarkerData* adopted;
};
static_assert(sizeof(Header) == 16, "every build lays a block out alike");

// The bytes of the three arrays of `count` markers.
constexpr size_t ArraysBytes(size_t count) {
    return (sizeof(MarkerData) + 2 * sizeof(uint32_t)) * count;
}

// The bytes a block for `capacity` markers holds: its arrays, and room after them for reading
// as many values as a body may have from either value array. A decode below major 2 may give
// the body more markers than the block that keeps its values has room for, and a caller may
// read that many values.
constexpr size_t BlockBytes(size_t capacity) {
    return sizeof(MarkerData) * capacity + sizeof(uint32_t) * (capacity + kMaxMarkersPerRigidBody);
}
static_assert(BlockBytes(kMaxMarkersPerRigidBody) == ArraysBytes(kMaxMarkersPerRigidBody),
              "a block for the most markers is just its arrays");

// A new block for `capacity` markers (1 to 10) that has adopted nothing, or none when memory
// runs out. Its arrays are not set.
MarkerData* Make(size_t capacity);

// Storage of the empty block: a header of capacity 0 and, for value pointers that a decode
// below major 2 leaves on it, room to read the values of as many markers as a body may have.
struct EmptyStorage {
    Header header;
    unsigned char bytes[BlockBytes(0)];
};
extern EmptyStorage emptyStorage;

// The one block shared by bodies without markers, which never write to it. Never released.
inline MarkerData* Empty() {
    return reinterpret_cast<MarkerData*>(emptyStorage.bytes);
}

inline Header* HeaderOf(MarkerData* block) {
    return reinterpret_cast<Header*>(block) - 1;
}

// The capacity of a block made here or of the empty block (0).
inline size_t Capacity(const MarkerData* block) {
    return (reinterpret_cast<const Header*>(block) - 1)->capacity;
}

inline uint32_t* ValuesA(MarkerData* block, size_t capacity) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(block) +
                                       sizeof(MarkerData) * capacity);
}

inline uint32_t* ValuesB(MarkerData* block, size_t capacity) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(block) +
                                       (sizeof(MarkerData) + sizeof(uint32_t)) * capacity);
}

// Makes `block` the owner of `earlier` (a block made here, holding no adopted block of its
// own), which then goes with it.
void Adopt(MarkerData* block, MarkerData* earlier);

// Releases the block `block` adopted, if any.
void ReleaseAdopted(MarkerData* block);

// Releases a block made here with the block it adopted; none and the empty block are allowed.
void Release(MarkerData* block);

}  // namespace marker_block

}  // namespace ostra::client
