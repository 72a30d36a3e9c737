/*
 * Allocates and frees marker blocks; callers hold a pointer just past the header, where the
 * capacity and the link to an adopted block lie.
 */
#include "client/MarkerBlock.h"

#include <cstdlib>

namespace ostra::client {

namespace marker_block {
// Only ever read, as zero markers.
EmptyStorage emptyStorage;

MarkerData* Make(size_t capacity) {
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + BlockBytes(capacity)));
    if (header == nullptr) {
        return nullptr;
    }
    header->capacity = static_cast<uint32_t>(capacity);
    header->unused = 0;
    header->adopted = nullptr;
    return reinterpret_cast<MarkerData*>(header + 1);
}

void Adopt(MarkerData* block, MarkerData* earlier) {
    // Overwrites the link without freeing, so `block` must hold no adopted block here.
    HeaderOf(block)->adopted = earlier;
}

void ReleaseAdopted(MarkerData* block) {
    Header* header = HeaderOf(block);
    if (header->adopted != nullptr) {
        std::free(HeaderOf(header->adopted));
        // Cleared so that a later Release does not free it twice.
        header->adopted = nullptr;
    }
}

void Release(MarkerData* block) {
    if (block != nullptr && block != Empty()) {
        // Must come first, as the link lies in the memory freed next.
        ReleaseAdopted(block);
        std::free(HeaderOf(block));
    }
}

}  // namespace marker_block

}  // namespace ostra::client
